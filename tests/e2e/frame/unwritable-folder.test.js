// A data folder the program may not write to: a sound store out of reach is
// named as such at start-up, and nothing offers to erase or replace it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp, inPage, callCommand, screenshot, cannedDialog } = require('../harness');
const { ADMIN_PIN, seedAdmin, signIn, settled, waitPage } = require('../frame-helpers');

const SALES = 5;

// Takes the right to write away from "dir": its mode for an ordinary user,
// the immutable flag for root (whom modes do not stop). The reason why not
// where the file system offers neither.
function protect(dir, on) {
  try {
    if (process.getuid() !== 0) fs.chmodSync(dir, on ? 0o500 : 0o700);
    else execFileSync('chattr', [on ? '+i' : '-i', dir], { stdio: 'pipe' });
    return null;
  } catch (e) {
    return `this file system cannot write-protect a folder: ${e.message.split('\n')[0]}`;
  }
}

async function shopWithSales() {
  const app = await startApp();
  try {
    const admin = await seedAdmin(app.driver);
    await signIn(app.driver, admin.id, ADMIN_PIN);
    const r = await inPage(app.driver, `async () => {
      for (let i = 1; i <= ${SALES}; i++) db.sales.push({ id: 's' + i, number: i, at: Date.now(), total: 100 * i });
      db.settings.autoBackup = false;
      save();
      return flushSave();
    }`);
    assert.deepStrictEqual(r, { ok: true });
    await settled(app.driver);
    return app.dataHome;
  } finally {
    await app.stop();
  }
}

const sqlite = (file, sql) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', file, sql], { encoding: 'utf8' }).trim();

test('a data folder without the right to write is named, and no erase is offered', async (t) => {
  const dataHome = await shopWithSales();
  const dir = path.join(dataHome, 'com.tarvo.pdv');
  const file = path.join(dir, 'pdv-tarvo.db');
  const before = sqlite(file, 'SELECT COUNT(*), SUM(total) FROM sales');
  assert.strictEqual(before, `${SALES}|1500`);
  const why = protect(dir, true);
  if (why) {
    console.log(`# skipped: ${why}`);
    t.skip(why);
    return;
  }
  t.after(() => protect(dir, false));

  // The box stays up until the program is stopped.
  const app = await startApp({ dataHome, env: cannedDialog().env });
  t.after(() => app.stop());
  await app.output.waitFor(/pdv-dialog: end/);
  const box = app.output.text.slice(app.output.text.indexOf('pdv-dialog: error box:'));
  assert.ok(box.startsWith(`pdv-dialog: error box: PDV Tarvo — erro ao iniciar\nA pasta de dados ${dir} não permite gravação (`), box);
  assert.match(box, /\)\. Libere a gravação \(ou peça isso a quem cuida do computador\) e abra o PDV novamente\./);
  assert.doesNotMatch(box, /danificad/);

  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('#modal .lf-error')");
  // The page asked the host before this call, and is answered first: what
  // it draws from that answer is on screen once this one is back.
  assert.deepStrictEqual(await callCommand(driver, 'store_state'), { ok: 'unreachable' });
  const offered = await driver.executeScript(
    "return [...document.querySelectorAll('#modal [data-action]')].map((b) => b.dataset.action + ':' + b.textContent);");
  assert.deepStrictEqual(offered, ['retry:Tentar novamente']);
  assert.deepStrictEqual(await callCommand(driver, 'recover_db', { json: null }), { err: 'Banco de dados indisponível.' });
  await screenshot(driver, 'unwritable-folder');
  await app.stop();

  assert.strictEqual(protect(dir, false), null);
  assert.strictEqual(sqlite(file, 'SELECT COUNT(*), SUM(total) FROM sales'), before, 'the store is as it was');
  const aside = fs.readdirSync(dir).concat(fs.existsSync(path.join(dir, 'backups')) ? fs.readdirSync(path.join(dir, 'backups')) : []);
  assert.deepStrictEqual(aside.filter((n) => n.startsWith('banco-ilegivel-')), [], 'nothing was set aside');
});
