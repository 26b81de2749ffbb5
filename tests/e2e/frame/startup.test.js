// Start-up: a failed set-up shows its message while the page keeps
// running and ends with code 1; a second launch hands over and ends with 0.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp, startPlain, callCommand, freshDataHome, cannedDialog } = require('../harness');

const TITLE = 'PDV Tarvo — erro ao iniciar';
// A folder that cannot be made is no lock: the box gives no advice to close other programs.
const ADVICE = 'Seus dados não foram alterados.';

// A data home where a file stands in place of the data folder.
function blockedDataHome() {
  const home = freshDataHome();
  fs.writeFileSync(path.join(home, 'com.tarvo.pdv'), 'not a folder');
  return home;
}

test('a set-up failure shows the message and ends with code 1', async () => {
  const dataHome = blockedDataHome();
  const app = startPlain({ dataHome, env: { PDV_TEST_DIALOG_MS: '300' } });
  const code = await app.exited;
  assert.strictEqual(code, 1, app.output.text);
  const folder = path.join(dataHome, 'com.tarvo.pdv');
  const box = `pdv-dialog: error box: ${TITLE}\nNão foi possível criar a pasta de dados (${folder}): `;
  assert.ok(app.output.text.includes(box), app.output.text);
  assert.ok(app.output.text.includes(`\n\n${ADVICE}\npdv-dialog: end`), app.output.text);
});

// Root writes through file modes, so for root the file is made immutable.
function writeProtect(file, on) {
  if (process.getuid() !== 0) return fs.chmodSync(file, on ? 0o400 : 0o600);
  execFileSync('chattr', [on ? '+i' : '-i', file]);
}

test('a write-protected database ends set-up with the start-up error', async (t) => {
  const first = startPlain();
  await first.output.waitFor(/pdv-shell: ready/);
  first.child.kill();
  await first.exited;
  const file = path.join(first.dataHome, 'com.tarvo.pdv', 'pdv-tarvo.db');
  try {
    writeProtect(file, true);
  } catch (e) {
    t.skip(`this file system cannot write-protect a file: ${e.message}`);
    return;
  }
  t.after(() => writeProtect(file, false));
  const app = startPlain({ dataHome: first.dataHome, env: { PDV_TEST_DIALOG_MS: '300' } });
  const code = await app.exited;
  assert.strictEqual(code, 1, app.output.text);
  assert.ok(app.output.text.includes(`pdv-dialog: error box: ${TITLE}\nO arquivo ${file} não permite gravação (`),
    app.output.text);
});

test('after a set-up failure the page keeps running until the box is closed', async (t) => {
  const box = cannedDialog();
  const app = await startApp({ dataHome: blockedDataHome(), env: box.env });
  t.after(() => app.stop());
  await app.output.waitFor(/pdv-dialog: error box/);
  assert.deepStrictEqual(await callCommand(app.driver, 'app_info'),
    { ok: { name: 'PDV Tarvo', version: '0.2.13' } });
  assert.doesNotMatch(app.output.text, /exit 1/);
  box.close();
  await app.output.waitFor(/exit 1/);
});

test('a second launch presents the first window and exits 0 without a window of its own', async (t) => {
  const first = startPlain();
  t.after(() => { first.child.kill(); return first.exited; });
  await first.output.waitFor(/pdv-shell: ready/);
  const second = startPlain({ dataHome: first.dataHome });
  const code = await second.exited;
  assert.strictEqual(code, 0, second.output.text);
  assert.doesNotMatch(second.output.text, /window created/);
  await first.output.waitFor(/second instance: main window presented/);
});

test('without a session bus the program starts alone', async (t) => {
  const env = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' };
  let app = startPlain({ env });
  t.after(() => { app.child.kill(); return app.exited; });
  // The test machine's X server turned a start away once ("cannot open
  // display"), which says nothing of the bus: that start is made again.
  await app.output.waitFor(/pdv-shell: ready|cannot open display/);
  if (!/pdv-shell: ready/.test(app.output.text)) {
    app.child.kill();
    await app.exited;
    app = startPlain({ env, dataHome: app.dataHome });
    await app.output.waitFor(/pdv-shell: ready/);
  }
});
