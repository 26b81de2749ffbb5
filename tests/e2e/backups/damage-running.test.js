// A page of the database going bad under the running program, as a failing
// disk does it: the next sale's save meets the damage, what the screen holds
// goes to an emergency backup, the load-failure screen offers it first, and
// restoring it gives back every sale, read from the stored file after a
// restart.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startApp, inPage, screenshot, freshDataHome } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, settled, click } = require('../frame-helpers');
const { dbFile, backupsDir, sql, zeroSalesTable, sellTwo, emergencyFiles } = require('./damage-helpers');

const SALES = 300;
const PRICE = 650;

// SALES stored sales of known totals, a product to sell and an open register.
async function seedShop(driver, adminId) {
  const r = await inPage(driver, `async () => {
    db.products.push({ id: 'p1', name: 'Cerveja Lata', barcode: '7891234567895', price: ${PRICE}, cost: 300,
      stock: 5000, minStock: 0 });
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 0 });
    for (let i = 1; i <= ${SALES}; i++) {
      db.sales.push({ id: 's' + i, number: i, at: Date.now() - i * 60000, total: ${PRICE} * i,
        items: [{ productId: 'p1', name: 'Cerveja Lata 350 ml gelada', qty: i, price: ${PRICE} }] });
    }
    save();
    if (!(await flushSave())) throw new Error('save failed');
    return true;
  }`);
  assert.deepStrictEqual(r, { ok: true });
}

const salesFigures = (sales) => ({
  count: sales.length,
  total: sales.reduce((s, x) => s + x.total, 0),
  ids: sales.map((s) => s.id).sort(),
});

test('a page of the sales table zeroed under the running program: the emergency backup keeps every sale', async (t) => {
  const dataHome = freshDataHome();
  let app = await startApp({ dataHome });
  t.after(() => app.stop());
  const admin = await seedAdmin(app.driver);
  await signIn(app.driver, admin.id, ADMIN_PIN);
  await seedShop(app.driver, admin.id);
  await settled(app.driver);
  // The automatic backup after that save and the dashboard's health check
  // read the store too: the damage must meet the sale, not one of them.
  await waitPage(app.driver, 'lastBackupAt > 0');
  await inPage(app.driver, 'async () => { if (healthCache) await healthCache; return true; }');

  zeroSalesTable(dbFile(dataHome));
  await sellTwo(app.driver, '7891234567895');

  // The save meets the damage: the page writes what it holds and shows the
  // load-failure screen, with the emergency backup offered first.
  await waitPage(app.driver, "!!document.querySelector('#modal [data-action=\"emergency\"]')");
  const held = salesFigures(await pageValue(app.driver, 'db.sales'));
  assert.strictEqual(held.count, SALES + 1);
  const sold = await pageValue(app.driver, 'db.sales[db.sales.length - 1]');
  assert.strictEqual(sold.total, 2 * PRICE);
  assert.strictEqual(held.total, PRICE * SALES * (SALES + 1) / 2 + 2 * PRICE);
  const shown = await pageValue(app.driver, "document.querySelector('#modal .lf-error').textContent");
  assert.match(shown, /^O banco de dados está danificado e não grava mais: .*\(SQLite 11\)$/);
  assert.match(await pageValue(app.driver, "document.querySelector('#modal .lf-emergency').textContent"),
    /cópia de emergência emergencia-\d+\.json/);
  const told = await pageValue(app.driver,
    "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).join('\\n')");
  assert.match(told, /guardado na cópia de emergência: .*emergencia-\d+\.json/);
  await screenshot(app.driver, 'damage-running-offer');

  const files = emergencyFiles(dataHome);
  assert.strictEqual(files.length, 1, files.join());
  const kept = JSON.parse(fs.readFileSync(path.join(backupsDir(dataHome), files[0]), 'utf8'));
  assert.deepStrictEqual(salesFigures(kept.sales), held);
  assert.ok(kept.users.find((u) => u.id === admin.id).pinHash.startsWith('$argon2'), 'the PIN hashes travel');

  // The backup list shows it first too.
  await click(app.driver, '#modal [data-action="backups"]');
  await waitPage(app.driver, "!!document.querySelector('#modal tbody tr')");
  const firstRow = await app.driver.executeScript(
    "return [...document.querySelector('#modal tbody tr').cells].map((c) => c.textContent);");
  assert.strictEqual(firstRow[1], 'Cópia de emergência');
  assert.strictEqual(firstRow[3], `${SALES + 1} vendas`);
  await click(app.driver, '#modal [data-action="back"]');

  // The confirmation comes once the backup's checksum has been read.
  await click(app.driver, '#modal [data-action="emergency"]');
  await waitPage(app.driver, "!!document.querySelector('#modal [data-ok]')");
  await click(app.driver, '#modal [data-ok]');
  await waitPage(app.driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Banco de dados recuperado.'))");
  await waitPage(app.driver, "!!document.querySelector('#login_user')");
  await app.stop();

  // Read back without the program: every sale the screen held, its totals.
  const file = dbFile(dataHome);
  assert.strictEqual(sql(file, 'PRAGMA integrity_check'), 'ok');
  const stored = sql(file, "SELECT id || '|' || json_extract(data, '$.total') FROM sales").split('\n')
    .map((line) => ({ id: line.split('|')[0], total: Number(line.split('|')[1]) }));
  assert.deepStrictEqual(salesFigures(stored), held);
  assert.strictEqual(stored.find((s) => s.id === sold.id).total, 2 * PRICE);

  // And the program starts on it, the old PIN signing in.
  app = await startApp({ dataHome });
  await signIn(app.driver, admin.id, ADMIN_PIN);
  assert.deepStrictEqual(salesFigures(await pageValue(app.driver, 'db.sales')), held);
  await settled(app.driver);
});
