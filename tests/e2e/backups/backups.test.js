// Backups in the real program: the save bridge's automatic backup lands in
// the data folder, and the first-access restore reads a file chosen in the
// open-file dialog (canned in test mode).
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, callCommand, inPage } = require('../harness');
const { seedAdmin, signIn, settled, waitPage, ADMIN_PIN } = require('../frame-helpers');

function autoFolder(dataHome) {
  return path.join(dataHome, 'com.tarvo.pdv', 'backups', 'auto');
}

test('a save after a change writes an automatic backup of what was stored', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver, dataHome } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  await settled(driver);
  const saved = await inPage(driver, `async () => {
    db.products.push({ id: 'p-e2e', name: 'Cerveja Lata', price: 650 });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(saved, { ok: true });
  await waitPage(driver, 'lastBackupAt > 0');
  const files = fs.readdirSync(autoFolder(dataHome)).filter((f) => !f.endsWith('.meta'));
  assert.strictEqual(files.length, 1, files.join(', '));
  assert.match(files[0], /^auto-\d{13}\.json$/);
  assert.ok(fs.existsSync(path.join(autoFolder(dataHome), `${files[0]}.meta`)), 'its sidecar');
  const backup = JSON.parse(fs.readFileSync(path.join(autoFolder(dataHome), files[0]), 'utf8'));
  assert.strictEqual(backup.products[0].name, 'Cerveja Lata');
  assert.match(backup.users[0].pinHash, /^\$argon2id\$/);
  assert.strictEqual(backup.users[0].pin, undefined);

  const listed = await callCommand(driver, 'list_backups');
  assert.deepStrictEqual(listed.ok.map((e) => [e.name, e.sales]), [[`auto/${files[0]}`, 0]]);
});

test('a new computer picks a backup file before anyone exists', async (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-pick-'));
  const file = path.join(dir, 'copia.json');
  fs.writeFileSync(file, JSON.stringify({
    products: [{ id: 'p1' }, { id: 'p2' }], sales: [],
    users: [{ id: 'u1', name: 'Ana', role: 'admin' }], settings: { storeName: 'Adega Sul' },
  }));
  const app = await startApp({ env: { PDV_TEST_PICK_FILE: file } });
  t.after(() => app.stop());
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('[data-action=\"restore\"]')");
  await driver.executeScript("document.querySelector('[data-action=\"restore\"]').click();");
  // The first-access text stays in the dialog until the answer comes.
  const question = await waitPage(driver, "[...document.querySelectorAll('#modal p')]" +
    ".map((p) => p.textContent).find((t) => t.startsWith('Restaurar a loja')) || ''");
  assert.strictEqual(question,
    'Restaurar a loja "Adega Sul" com 2 produto(s), 0 venda(s) e 1 operador(es)? Este backup não tem soma de ' +
    'verificação (é de uma versão anterior ou veio de outro lugar): não dá para conferir se o conteúdo está íntegro.');
  await driver.executeScript("document.querySelector('#modal [data-close]').click();");
});
