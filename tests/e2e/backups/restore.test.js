// The first-access restore carried through: a new computer takes a backup
// chosen in the open-file dialog (canned in test mode), lists its
// operators and lets them in with the PINs they had.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, callCommand, screenshot } = require('../harness');
const { signIn, waitPage, ADMIN_PIN } = require('../frame-helpers');

function backupFile(t, doc) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-restore-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'copia.json');
  fs.writeFileSync(file, JSON.stringify(doc));
  return file;
}

test('a backup restored on first access lets its operators sign in', async (t) => {
  const file = backupFile(t, {
    products: [{ id: 'p1', name: 'Cerveja Lata', price: 650 }], sales: [],
    users: [{ id: 'u1', name: 'Ana', role: 'admin', pin: ADMIN_PIN }],
    settings: { storeName: 'Adega Sul' },
  });
  const app = await startApp({ env: { PDV_TEST_PICK_FILE: file } });
  t.after(() => app.stop());
  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('[data-action=\"restore\"]')");
  await driver.executeScript("document.querySelector('[data-action=\"restore\"]').click();");
  await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
  await driver.executeScript("document.querySelector('#modal [data-ok]').click();");
  const listed = await waitPage(driver,
    "document.querySelector('#login_user') && [...document.querySelectorAll('#login_user option')].map((o) => o.value).join(',')");
  assert.strictEqual(listed, 'u1');
  await screenshot(driver, 'restore-first-access');
  await signIn(driver, 'u1', ADMIN_PIN);
  const name = await driver.executeScript('return db.products[0].name;');
  assert.strictEqual(name, 'Cerveja Lata');
  const again = await callCommand(driver, 'restore_first_run', { json: fs.readFileSync(file, 'utf8') });
  assert.deepStrictEqual(again,
    { err: 'Este computador já tem uma loja cadastrada. Use Ajustes → Backup para restaurar.' });
});
