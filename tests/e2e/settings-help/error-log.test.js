// The page's own failures reach the host's error log in the real web view,
// and recent_errors reads them back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startApp, callCommand, inPage, STATE_WAIT_MS } = require('../harness');

async function logLines(file, count) {
  for (const end = Date.now() + STATE_WAIT_MS; Date.now() < end;) {
    const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
    const lines = text.split('\n').filter((l) => l !== '');
    if (lines.length >= count) return lines;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`the log did not reach ${count} lines`);
}

test('page failures land in the error log', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const log = path.join(app.dataHome, 'com.tarvo.pdv', 'logs', 'erros.log');

  await inPage(app.driver, `async () => {
    // Each failure is sent by the page's own listener, which runs before
    // this later one: the next failure comes after it.
    const seen = (type) => new Promise((r) => window.addEventListener(type, r, { once: true }));
    function falhaNomeada() { throw new Error('falha de teste'); }
    const thrown = seen('error');
    setTimeout(falhaNomeada, 0);
    await thrown;
    const rejected = seen('unhandledrejection');
    Promise.reject(new Error('promessa rejeitada'));
    await rejected;
    reportError('teste', 'a' + '\\u{1F37A}'.repeat(2500));
  }`);
  const lines = await logLines(log, 3);
  const fields = lines.map((l) => l.split('\t'));
  for (const f of fields) assert.match(f[0], /^[1-9][0-9]*$/, f.join('|').slice(0, 80));
  assert.deepStrictEqual(fields.map((f) => f[1]), ['js', 'promise', 'teste']);
  // The place, then the frames that led there (the line break a space in the log).
  assert.match(fields[0][2], /falha de teste @ \S*:\d+:\d+ .*falhaNomeada@/);
  assert.match(fields[1][2], /^Error: promessa rejeitada /);
  assert.doesNotMatch(lines[1], /\n/);
  assert.strictEqual(Array.from(fields[2][2]).length, 2000, 'cut whole, by character');

  const denied = await callCommand(app.driver, 'recent_errors');
  assert.deepStrictEqual(denied, { err: 'Sessão expirada. Entre novamente.' });
  await callCommand(app.driver, 'bootstrap_admin', { name: 'Dona', pin: '482613' });
  const recent = await callCommand(app.driver, 'recent_errors');
  assert.deepStrictEqual(recent, { ok: lines.slice().reverse() });
});
