// A shop types the PIN as soon as the sign-in list shows, while the host
// still reads the stored rows ahead (on a slow, busy computer that takes
// longer than SQLite waits for a lock): the sign-in's load reads the recent
// part on its own and opens the dashboard before those rows are in, never
// the screen of a store that cannot be opened; the older part comes from
// the rows read ahead.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, inPage, screenshot } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, By } = require('../frame-helpers');

const SALES = 12000;
// Longer than the 5 s the store waits for a lock held by another connection.
const HELD_MS = 9000;

const seedScript = `async () => {
  const DAY = 86400000;
  const doc = await loadDb();
  doc.products.push({ id: 'p1', name: 'Cerveja Lata', price: 650, cost: 300, stock: 100000, minStock: 0 });
  const now = Date.now();
  const start = now - 400 * DAY;
  const step = (now - DAY - start) / ${SALES};
  for (let i = 0; i < ${SALES}; i++) {
    doc.sales.push({ id: 's' + i, number: i + 1, at: Math.round(start + i * step), total: 650,
      items: [{ productId: 'p1', name: 'Cerveja Lata', qty: 1, price: 650 }], payments: [{ method: 'dinheiro', amount: 650 }] });
    doc.stockMoves.push({ id: 'm' + i, productId: 'p1', qty: -1, type: 'venda', at: Math.round(start + i * step), saleId: 's' + i });
  }
  doc.counters.sale = ${SALES};
  await pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
}`;

test('the PIN typed while the stored rows are read ahead reaches the dashboard', async (t) => {
  const seeding = await startApp();
  let app = seeding;
  t.after(() => app.stop());
  const admin = await seedAdmin(seeding.driver);
  await signIn(seeding.driver, admin.id, ADMIN_PIN);
  assert.deepStrictEqual(await inPage(seeding.driver, seedScript), { ok: null });
  await seeding.stop();

  // Started again: the sign-in list starts the read-ahead, which the test
  // holds open once it has read the rows.
  app = await startApp({ dataHome: seeding.dataHome, env: { PDV_TEST_HOLD_READ_AHEAD_MS: String(HELD_MS) } });
  const { driver, output } = app;
  await waitPage(driver, "!!document.querySelector('#login_user')");
  await output.waitFor(/read-ahead held/);
  await driver.executeScript("document.querySelector('#login_user').value = arguments[0];", admin.id);
  const field = await driver.findElement(By.css('#login_pin'));
  await field.sendKeys(ADMIN_PIN);
  await driver.findElement(By.css('.login-box [data-action="enter"]')).click();
  assert.doesNotMatch(output.text, /stored rows read ahead/, 'the PIN went in while the rows were still held');

  await waitPage(driver, "(typeof currentUser !== 'undefined' && !!currentUser && view === 'dash') || !!document.querySelector('#modal .lf-error')");
  await screenshot(driver, 'sign-in-read-ahead');
  assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .lf-error')"), false,
    'a busy store is no store that cannot be opened');
  assert.strictEqual(await pageValue(driver, "view === 'dash' && !loginActive"), true);
  assert.doesNotMatch(output.text, /stored rows read ahead/, 'the dashboard did not wait for the rows held');
  // The page holds the recent part, and the store answers for the rest.
  assert.ok(await pageValue(driver, 'db.sales.length') > 0);
  const older = await inPage(driver, `async () => {
    const recs = await invoke('load_history', { collection: 'sales', from: '0', to: '1', page: PAGE_TOKEN });
    return recs.length;
  }`);
  assert.deepStrictEqual(older, { ok: 1 });
  assert.match(output.text, /stored rows read ahead/);
});
