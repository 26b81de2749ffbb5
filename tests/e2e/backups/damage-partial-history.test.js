// A big store whose older sales the page does not hold yet: a page of the
// database goes bad under it, and the older sales do not come in time. The
// emergency backup keeps what the screen holds, says that it holds only the
// last days, and the load-failure screen does not offer it in the store's
// place, where it would erase the older history.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { By } = require('selenium-webdriver');
const { startApp, inPage, screenshot } = require('../harness');
const { ADMIN_PIN, HELD_UNTIL_RELEASED, waitPage, pageValue, seedAdmin, signIn, settled, signInRecentOnly } = require('../frame-helpers');
const { dbFile, backupsDir, zeroSalesTable, sellTwo, emergencyFiles } = require('./damage-helpers');

// More older sales than the sign-in brings at once.
const SALES = 13000;
const PRICE = 650;
const CODE = '7891234567895';

// SALES sales over 400 days up to yesterday, one can each, and a register
// opened an hour ago.
const seedScript = (adminId) => `async () => {
  const DAY = 86400000;
  const doc = await loadDb();
  doc.products.push({ id: 'p1', name: 'Cerveja Lata', barcode: '${CODE}', price: ${PRICE}, cost: 300,
    stock: 100000, minStock: 0 });
  const now = Date.now();
  const start = now - 400 * DAY;
  const step = (now - DAY - start) / ${SALES};
  for (let i = 0; i < ${SALES}; i++) {
    doc.sales.push({ id: 's' + i, number: i + 1, at: Math.round(start + i * step), total: ${PRICE},
      items: [{ productId: 'p1', name: 'Cerveja Lata', qty: 1, price: ${PRICE} }],
      payments: [{ method: 'dinheiro', amount: ${PRICE} }] });
  }
  doc.sessions.push({ id: 'open', openedAt: now - 3600000, openedBy: ${JSON.stringify(adminId)}, opening: 0, moves: [] });
  doc.counters.sale = ${SALES};
  await pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
}`;

// The program started, the administrator signed in and the shop of
// seedScript stored.
async function seededShop(t) {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.deepStrictEqual(await inPage(driver, seedScript(admin.id)), { ok: null });
  return { app, driver, admin };
}

test('a damaged store while the older sales have not come: the emergency backup says it holds the last days', async (t) => {
  const { app, driver, admin } = await seededShop(t);
  // Signed in again: the page holds the last 40 days, and the host's
  // answers for the older sales do not come while the test runs.
  const recent = await signInRecentOnly(driver, admin.id, HELD_UNTIL_RELEASED, SALES);
  await settled(driver);
  await inPage(driver, 'async () => { if (healthCache) await healthCache; return true; }');

  zeroSalesTable(dbFile(app.dataHome));
  await sellTwo(driver, CODE);

  // The copy waits 10 s for the older sales, then is written without them.
  const told = await waitPage(driver, `[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)
    .find((x) => x.includes('cópia de emergência guarda o que estava na tela')) || ''`);
  assert.match(told, /com as vendas e movimentações dos últimos 40 dias: .*emergencia-\d+\.json\. As mais antigas estão nos backups automáticos\./);
  await waitPage(driver, "!!document.querySelector('#modal .lf-error')");
  assert.match(await pageValue(driver, "document.querySelector('#modal .lf-error').textContent"),
    /^O banco de dados está danificado e não grava mais: /);
  assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal [data-action=\"emergency\"]')"), false,
    'a copy without the older sales is not offered in the store\'s place');
  await screenshot(driver, 'damage-partial-history');

  // The file holds every sale the screen held, the one just made too.
  const files = emergencyFiles(app.dataHome);
  assert.strictEqual(files.length, 1, files.join());
  assert.ok(told.includes(files[0]), 'the toast names the file');
  const kept = JSON.parse(fs.readFileSync(path.join(backupsDir(app.dataHome), files[0]), 'utf8'));
  assert.strictEqual(kept.sales.length, recent + 1);
  assert.deepStrictEqual(kept.sales.map((s) => s.id), await pageValue(driver, 'db.sales.map((s) => s.id)'));
  const sold = kept.sales[kept.sales.length - 1];
  assert.strictEqual(sold.total, 2 * PRICE);
});

test('"Apagar tudo" while the older sales have not come: the host writes the copy at once, with every sale', async (t) => {
  const { driver, admin } = await seededShop(t);
  // The older sales are held back for far longer than the test waits.
  await signInRecentOnly(driver, admin.id, 600000, SALES);
  await settled(driver);
  await inPage(driver, "async () => { go('settings'); }");
  await waitPage(driver, "view === 'settings' && !!document.querySelector('[data-action=\"eraseAll\"]')");
  await driver.findElement(By.css('[data-action="eraseAll"]')).click();
  await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
  await driver.findElement(By.css('#modal [data-ok]')).click();
  const told = await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)" +
    ".find((x) => x.startsWith('Dados apagados. Cópia guardada em: '))");
  const copy = JSON.parse(fs.readFileSync(told.slice('Dados apagados. Cópia guardada em: '.length), 'utf8'));
  assert.strictEqual(copy.sales.length, SALES, 'the copy holds the older sales the page never held');
});
