// A web process that dies: the window loads its page again and the error
// log says why; a page that keeps dying is given up with a message in the
// window; an end while the window closes brings nothing back.
// WebKitWebDriver's session dies with the page it drove, so what follows a
// crash is read in the program's log lines and its error log.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startApp, startPlain, inPage } = require('../harness');
const { startSignedIn } = require('../frame-helpers');
const { webProcesses, webProcessOf, endWebProcess: kill } = require('../web-process');

const GIVEN_UP = 'A tela do programa parou de responder várias vezes. Feche e abra o programa de novo.';
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

function count(text, re) {
  return (text.match(new RegExp(re.source, 'g')) || []).length;
}

// The entries of kind "tela" in the error log of "dataHome".
function pageEntries(dataHome) {
  const file = path.join(dataHome, 'com.tarvo.pdv', 'logs', 'erros.log');
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').map((l) => l.split('\t'))
    .filter((f) => f[1] === 'tela').map((f) => f[2]);
}

const RELOADED = 'Janela main: o processo da página travou; a página foi recarregada.';

test('a crashed page boots again in the signed-in session, and the crash is in the error log', async (t) => {
  const { app } = await startSignedIn(t);
  const old = await webProcessOf(app.pid);
  const from = app.output.text.length;
  await kill(app.pid, old, 'SIGSEGV');
  await app.output.waitFor(/page ended: [\s\S]*invoke update_start_notice \(main\)/);
  const after = app.output.text.slice(from);
  assert.ok(after.includes(`pdv-shell: page ended: ${RELOADED}\n`), after);
  // The host's session outlived the page: its boot loads the document
  // instead of stopping at the sign-in list.
  const ended = after.indexOf('page ended');
  assert.ok(after.indexOf('invoke session_user (main)', ended) > ended, after);
  assert.ok(after.indexOf('invoke load_db (main', ended) > ended, after);
  assert.notStrictEqual(await webProcessOf(app.pid), old);
  assert.deepStrictEqual(pageEntries(app.dataHome), [RELOADED]);
});

test('a page that keeps dying is not loaded again and the window says so', async (t) => {
  const app = startPlain();
  t.after(() => { app.child.kill(); return app.exited; });
  await app.output.waitFor(/invoke update_start_notice \(main\)/);
  let pid = 0;
  for (let ends = 1; ends <= 3; ends++) {
    // Each at once after the last: a page that dies while it boots.
    pid = await webProcessOf(app.child.pid, pid);
    await kill(app.child.pid, pid, 'SIGKILL');
    await app.output.waitFor(new RegExp(`(page ended: [^\\n]*\\n[\\s\\S]*){${ends}}`));
  }
  await app.output.waitFor(/page given up main: /);
  assert.ok(app.output.text.includes(`pdv-shell: page given up main: ${GIVEN_UP}\n`), app.output.text);
  assert.deepStrictEqual(pageEntries(app.dataHome), [RELOADED, RELOADED,
    'Janela main: o processo da página travou; a página não foi recarregada: parou 3 vezes em 60 s.']);
  // Nothing starts the page again.
  const from = app.output.text.length;
  await pause(3000);
  assert.deepStrictEqual(webProcesses(app.child.pid), []);
  assert.doesNotMatch(app.output.text.slice(from), /invoke /);
  assert.strictEqual(count(app.output.text, /page ended: /), 3);
});

test('a web process that ends while the window closes brings no page back', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  // A close hook that never ends keeps the window closing until the time limit.
  await inPage(app.driver, 'async () => { await pdvHost.window.onCloseRequested(() => new Promise(() => {})); }');
  await inPage(app.driver, 'async () => { pdvHost.window.close(); }');
  await app.output.waitFor(/close hook main/);
  const from = app.output.text.length;
  await kill(app.pid, await webProcessOf(app.pid), 'SIGKILL');
  await app.output.waitFor(/window destroyed main/);
  const after = app.output.text.slice(from);
  assert.ok(after.includes('page ended: Janela main: o processo da página travou; a página não foi recarregada.\n'),
    after);
  assert.doesNotMatch(after, /invoke /);
});
