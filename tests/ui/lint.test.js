// The front-end sources pass the project's ESLint rules (one global scope,
// every name from another file declared in the file's global list), and the
// join of the served scripts refuses a top-level name declared twice.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { ESLint } = require('eslint');
const { ROOT } = require('./load.js');

test('ui/app and the UI tests lint clean', async () => {
  const eslint = new ESLint({ cwd: ROOT });
  const results = await eslint.lintFiles(['ui/app/**/*.js', 'tests/ui/**/*.js']);
  const problems = results.flatMap((r) => r.messages.map((m) => `${r.filePath}:${m.line} ${m.message}`));
  assert.deepEqual(problems, []);
});

// The join of the served scripts, run as the build runs it.
const JOIN = path.join(ROOT, 'scripts', 'join-app.js');

function join(out, sources, beside = []) {
  const args = [JOIN, out, ...sources, ...(beside.length ? ['--', ...beside] : [])];
  return spawnSync(process.execPath, args, { encoding: 'utf8' });
}

// The files of the list "name" in ui/CMakeLists.txt, as paths from the root.
function cmakeList(name) {
  const text = fs.readFileSync(path.join(ROOT, 'ui', 'CMakeLists.txt'), 'utf8');
  const m = new RegExp(`set\\(${name}\\n([^)]*)\\)`).exec(text);
  assert.ok(m, name);
  return m[1].split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'))
    .map((f) => path.join(ROOT, 'ui', 'app', f));
}

test('a top-level name is checked across both served scripts of the page', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'join-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = (name, text) => {
    const f = path.join(dir, name);
    fs.writeFileSync(f, text);
    return f;
  };
  const app = file('app-part.js', 'function shared() {}\nconst own = 1;\n');
  const reader = file('reader-part.js', 'const shared = 2;\nfunction readerOwn() {}\n');
  const apart = file('apart.js', 'function other() {}\n');
  const cases = [
    // [joined, beside, fails]
    [[app], [reader], true],
    [[reader], [app], true],
    [[app, apart], [], false],
    [[apart], [app, reader], false],
    [[app, reader], [], true],
  ];
  for (const [i, [sources, beside, fails]] of cases.entries()) {
    const out = path.join(dir, `out${i}.js`);
    const r = join(out, sources, beside);
    assert.equal(r.status, fails ? 1 : 0, `case ${i}: ${r.stderr}`);
    assert.equal(fs.existsSync(out), !fails, `case ${i}: written only when clean`);
    if (fails) assert.match(r.stderr, /nome global repetido "shared"/, `case ${i}`);
    if (!fails) assert.ok(!fs.readFileSync(out, 'utf8').includes('readerOwn'), `case ${i}: beside is not joined`);
  }

  // The real lists: clean across both, and a name of the reader declared
  // again in a main-script file fails the main script's join.
  const main = cmakeList('PDV_APP_SOURCES');
  const sheet = cmakeList('PDV_CSVIMPORT_SOURCES');
  assert.equal(join(path.join(dir, 'app.js'), main, sheet).status, 0);
  assert.equal(join(path.join(dir, 'csvimport.js'), sheet, main).status, 0);
  const clash = file('clash.js', 'function importParseDelimited() {}\n');
  const r = join(path.join(dir, 'app2.js'), [...main, clash], sheet);
  assert.equal(r.status, 1);
  assert.match(r.stderr, /clash\.js: nome global repetido "importParseDelimited" \(já em .*import-text\.js\)/);
});

test('the build joins each served script beside the other', () => {
  const text = fs.readFileSync(path.join(ROOT, 'ui', 'CMakeLists.txt'), 'utf8');
  assert.match(text, /pdv_join_script\(app\.js PDV_CSVIMPORT_SOURCES \$\{PDV_APP_SOURCES\}\)/);
  assert.match(text, /pdv_join_script\(csvimport\.js PDV_APP_SOURCES \$\{PDV_CSVIMPORT_SOURCES\}\)/);
  assert.match(text, /join-app\.js \$\{PDV_UI_DIST\}\/\$\{name\} \$\{ARGN\}\s+-- \$\{\$\{beside\}\}/);
});
