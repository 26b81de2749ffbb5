// The front-end sources pass the project's ESLint rules (one global scope,
// every name from another file declared in the file's global list), and the
// join of the served scripts refuses a top-level name declared twice and a
// global list that is not exact.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { ESLint } = require('eslint');
const { ROOT } = require('./load.js');
const { checkGlobalLists } = require('../../scripts/global-lists.js');

// The scripts the page loads as files of their own, beside the joined ones.
const PAGE_SCRIPTS = ['qr.js', 'pix.js', 'helpsearch.js', 'ajuda.js'].map((f) => path.join(ROOT, 'ui', f));

test('ui/app, the served scripts, the tests, the benchmarks and the build scripts lint clean', async () => {
  const eslint = new ESLint({ cwd: ROOT });
  const results = await eslint.lintFiles(['ui/app/**/*.js', 'ui/*.js', 'tests/**/*.js', 'bench/*.js', 'scripts/*.js']);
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
  const m = new RegExp(`set\\(${name}\\n([\\s\\S]*?)\\n\\)`).exec(text);
  assert.ok(m, name);
  return m[1].split('\n').map((l) => l.trim()).filter((l) => l && !l.startsWith('#'))
    .map((f) => path.join(ROOT, 'ui', 'app', f));
}

// A folder removed when test "t" ends, and a writer of files into it.
function scratch(t, prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = (name, text) => {
    const f = path.join(dir, name);
    fs.writeFileSync(f, text);
    return f;
  };
  return { dir, file };
}

test('a top-level name is checked across both served scripts of the page', (t) => {
  const { dir, file } = scratch(t, 'join-');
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

  // The real lists: clean across the page's scripts, and a name of the
  // reader or of a script served on its own (qr.js) declared again in a
  // main-script file fails the main script's join.
  const main = cmakeList('PDV_APP_SOURCES');
  const sheet = cmakeList('PDV_CSVIMPORT_SOURCES');
  assert.ok(main.some((f) => f.endsWith(path.join('shell', 'boot.js'))), 'the whole list is read');
  assert.equal(join(path.join(dir, 'app.js'), main, [...sheet, ...PAGE_SCRIPTS]).status, 0);
  assert.equal(join(path.join(dir, 'csvimport.js'), sheet, [...main, ...PAGE_SCRIPTS]).status, 0);
  const clashes = [
    ['function importParseDelimited() {}\n', /"importParseDelimited" \(já em .*import-text\.js\)/],
    ['function qrEncode() {}\n', /"qrEncode" \(já em .*ui\/qr\.js\)/],
  ];
  for (const [i, [text, message]] of clashes.entries()) {
    const clash = file(`clash${i}.js`, text);
    const r = join(path.join(dir, `app-clash${i}.js`), [...main, clash], [...sheet, ...PAGE_SCRIPTS]);
    assert.equal(r.status, 1, `clash ${i}`);
    assert.match(r.stderr, new RegExp(`clash${i}\\.js: nome global repetido ${message.source}`));
  }
});

test('the join refuses a global list that is not exact, both ways', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'join-lists-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cases = [
    // [source, problem or null]
    ['/* global helper */\nfunction own() { return helper(); }\n', null],
    ['/* global helper, stale */\nfunction own() { return helper(); }\n', /"stale" está na lista global e o arquivo não o usa/],
    ['/* global helper */\nfunction own() { return helper() + missing; }\n',
      /"missing" é usado sem ser declarado nem estar na lista global/],
    ['/* global box:writable */\nfunction own() { box = 1; }\n', null],
    ['function own() { return Math.max(1, Number("2")); }\n', null],
    ['/* global helper */\nfunction own() { const helper = 1; return helper; }\n',
      /"helper" está na lista global e o arquivo não o usa/],
    ['/* global a,\n   b */\nfunction own() { return a; }\n', /part6\.js:2: "b" está na lista global/],
    ['/* global own */\nfunction own() { return own; }\n', /part7\.js:1: "own" está na lista global e o próprio arquivo o declara/],
  ];
  for (const [i, [text, problem]] of cases.entries()) {
    const src = path.join(dir, `part${i}.js`);
    fs.writeFileSync(src, text);
    const r = join(path.join(dir, `out${i}.js`), [src]);
    assert.equal(r.status, problem ? 1 : 0, `case ${i}: ${r.stderr}`);
    if (problem) assert.match(r.stderr, problem, `case ${i}`);
  }
});

test('the lists of the scripts served on their own are exact, and the customer page has no clash', (t) => {
  const customer = [path.join(ROOT, 'ui', 'cliente.js')];
  assert.deepEqual(checkGlobalLists([...PAGE_SCRIPTS, ...customer]), []);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'join-customer-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const r = join(path.join(dir, 'cliente.js'), customer, [path.join(ROOT, 'ui', 'qr.js')]);
  assert.equal(r.status, 0, r.stderr);
});

test('the scripts served as they are fail on a name declared twice among them or in one', (t) => {
  const { dir, file } = scratch(t, 'join-check-');
  const qr = file('qr.js', 'function qrEncode() {}\n');
  const pix = file('pix.js', 'function pixPayload() {}\n');
  const cases = [
    // [files, beside, repeated name or null]
    [[qr, pix], [], null],
    [[qr, file('pix-again.js', 'const qrEncode = 1;\n')], [], 'qrEncode'],
    [[file('qr-twice.js', 'function qrEncode() {}\nfunction qrEncode() {}\n')], [], 'qrEncode'],
    [[file('cliente.js', 'function pixPayload() {}\n')], [pix], 'pixPayload'],
  ];
  for (const [i, [files, beside, repeated]] of cases.entries()) {
    const r = join('--check', files, beside);
    assert.equal(r.status, repeated ? 1 : 0, `case ${i}: ${r.stderr}`);
    if (repeated) assert.match(r.stderr, new RegExp(`nome global repetido "${repeated}"`), `case ${i}`);
  }
  assert.deepEqual(fs.readdirSync(dir).sort(), ['cliente.js', 'pix-again.js', 'pix.js', 'qr-twice.js', 'qr.js'],
    'a check writes nothing');
  assert.equal(join('--check', PAGE_SCRIPTS).status, 0);
});

test('the build joins each served script beside the other', () => {
  const text = fs.readFileSync(path.join(ROOT, 'ui', 'CMakeLists.txt'), 'utf8');
  assert.match(text, /pdv_join_script\(app\.js PDV_APP_BESIDE \$\{PDV_APP_SOURCES\}\)/);
  assert.match(text, /pdv_join_script\(csvimport\.js PDV_CSVIMPORT_BESIDE \$\{PDV_CSVIMPORT_SOURCES\}\)/);
  assert.match(text, /set\(PDV_APP_BESIDE \$\{PDV_CSVIMPORT_SOURCES\} \$\{PDV_PAGE_SCRIPTS\}\)/);
  assert.match(text, /set\(PDV_CSVIMPORT_BESIDE \$\{PDV_APP_SOURCES\} \$\{PDV_PAGE_SCRIPTS\}\)/);
  assert.match(text, /join-app\.js \$\{PDV_UI_DIST\}\/\$\{name\} \$\{ARGN\}\s+-- \$\{\$\{beside\}\}/);
  assert.match(text, /join-app\.js --check \$\{PDV_PAGE_SCRIPTS\}\n/);
  assert.match(text, /join-app\.js --check\s+\S*cliente\.js -- \S*qr\.js\n/);
  assert.match(text, /add_custom_target\(pdv_ui_dist ALL DEPENDS \$\{dist_files\} \$\{PDV_PAGE_SCRIPTS_CHECKED\}\)/);
});
