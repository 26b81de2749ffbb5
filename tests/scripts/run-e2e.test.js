// The real-window runner itself: a test that never answers fails within
// its limit, named, with the program's log, and leaves no process behind;
// skipped tests are handed on for the summary of make test.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { alive } = require('../../scripts/test-runs');

const ROOT = path.resolve(__dirname, '..', '..');
const RUN_E2E = path.join(ROOT, 'scripts', 'run-e2e');
const FIXTURES = path.join(ROOT, 'tests', 'fixtures', 'runner');

const dirs = [];
test.after(() => { for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true }); });

// Runs run-e2e on fixture "name" with "env"; {code, out, seconds, dir}.
function runE2e(name, env) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-run-e2e-test-'));
  dirs.push(dir);
  const started = Date.now();
  const child = spawn(process.execPath, [RUN_E2E, path.join(FIXTURES, name)], {
    env: { ...process.env, PDV_STAND_IN_PID: path.join(dir, 'pid'), PDV_SKIPS: path.join(dir, 'skips'), ...env },
  });
  let out = '';
  child.stdout.on('data', (c) => { out += c; });
  child.stderr.on('data', (c) => { out += c; });
  return new Promise((resolve) => child.on('close', (code) => resolve({ code, out, seconds: (Date.now() - started) / 1000, dir })));
}

test('a test that never answers fails within its limit, named, with the program\'s log', async () => {
  const r = await runE2e('never-answers.js', { PDV_E2E_TEST_LIMIT: '2', PDV_E2E_FILE_LIMIT: '8' });
  assert.strictEqual(r.code, 1, r.out);
  assert.match(r.out, /not ok 2 - a driver request that never comes back/);
  assert.match(r.out, /"a driver request that never comes back" did not finish: nothing moved for 2 s/);
  assert.match(r.out, /the programs' log ends:\n[\s\S]*stand-in program: waiting for a request/);
  // What the test left running holds the file; the file's own limit ends it.
  assert.match(r.out, /never-answers\.js did not finish in 8 s; stopped in the test "a driver request that never comes back"/);
  assert.match(r.out, /# run-e2e: FAILED .*never-answers\.js \(did not finish\)/);
  assert.ok(r.seconds < 60, `${r.seconds} s`);
  const pid = Number(fs.readFileSync(path.join(r.dir, 'pid'), 'utf8'));
  assert.strictEqual(alive(pid), false, 'the stand-in program was stopped');
});

test('a file past its own limit is stopped in the test it was in', async () => {
  const r = await runE2e('never-answers.js', { PDV_E2E_TEST_LIMIT: '600', PDV_E2E_FILE_LIMIT: '3' });
  assert.strictEqual(r.code, 1, r.out);
  assert.match(r.out, /did not finish in 3 s; stopped in the test "a driver request that never comes back"/);
  assert.match(r.out, /the programs' log ends:\n[\s\S]*stand-in program: waiting for a request/);
  assert.ok(r.seconds < 60, `${r.seconds} s`);
  const pid = Number(fs.readFileSync(path.join(r.dir, 'pid'), 'utf8'));
  assert.strictEqual(alive(pid), false, 'the stand-in program was stopped');
});

test('skipped tests are named with their reason', async () => {
  const r = await runE2e('skips.js', {});
  assert.strictEqual(r.code, 0, r.out);
  assert.match(r.out, /# run-e2e: 1 files, 0 failed, 1 tests skipped/);
  assert.strictEqual(fs.readFileSync(path.join(r.dir, 'skips'), 'utf8'),
    `${path.join(FIXTURES, 'skips.js')}: needs a small disk — no tmpfs could be mounted here\n`);
});
