// A change set the host answers "out of step" goes again as the whole
// document: the sale it carried is told as concluded and stored once, and an
// operator's whole send on a new shop's store, which holds none of the
// members the page fills with defaults, is not taken as a change of the
// settings.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key, By } = require('selenium-webdriver');
const { startApp, inPage, callCommand } = require('../harness');
const { seedAdmin, seedOperator, signIn, ADMIN_PIN, waitPage, settled, payCart } = require('../frame-helpers');
const { dbFile, sql } = require('../backups/damage-helpers');

const CODE = '7891000000007';
const OPERATOR = { id: 'op1', name: 'Bia', role: 'operador' };
const OPERATOR_PIN = '246813';

// The store as a new shop's is: no categories, brands nor the settings a
// later version adds; one product and the register open.
const newShopScript = `async () => {
  const doc = JSON.parse(JSON.stringify(db));
  delete doc.categories;
  delete doc.brands;
  doc.settings = { storeName: doc.settings.storeName };
  doc.products.push({ id: 'p1', name: 'Cerveja Lata', barcode: '${CODE}', price: 650, cost: 300, stock: 100, minStock: 0 });
  doc.sessions.push({ id: 'open', openedAt: Date.now() - 3600000, openedBy: currentUser.id, opening: 0, moves: [] });
  return pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
}`;

// The page takes the store to hold one sale more than it does: the host
// answers the next change set with the sales out of step.
const outOfStepScript = 'savedState.lists.sales.base += 1; return savedState.lists.sales.base';

async function sellOne(driver) {
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  const q = await driver.findElement(By.css('#q'));
  for (const ch of CODE) await q.sendKeys(ch);
  await q.sendKeys(Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
  await payCart(driver);
}

test('a sale whose change set is out of step is stored whole, once, and told as concluded', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedOperator(driver, OPERATOR, OPERATOR_PIN);
  assert.ok('ok' in (await inPage(driver, newShopScript)));
  await callCommand(driver, 'logout');
  await driver.navigate().refresh();

  for (const [who, pin] of [[admin.id, ADMIN_PIN], [OPERATOR.id, OPERATOR_PIN]]) {
    await t.test(`signed in as ${who}`, async () => {
      await signIn(driver, who, pin);
      const logFrom = app.output.text.length;
      const before = Number(sql(dbFile(app.dataHome), 'SELECT count(*) FROM sales'));
      assert.strictEqual(await driver.executeScript(outOfStepScript), 1);
      await sellOne(driver);
      await waitPage(driver, "/Venda concluída/.test(document.querySelector('#modal h2').textContent)");
      assert.strictEqual(await driver.executeScript("return !!document.querySelector('#modal [data-unstored]')"), false);
      await settled(driver);
      const sent = app.output.text.slice(logFrom).match(/invoke save_\w+/g) || [];
      assert.ok(sent.length >= 2, sent.join());
      const id = await driver.executeScript('return db.sales[db.sales.length - 1].id');
      const file = dbFile(app.dataHome);
      assert.strictEqual(Number(sql(file, 'SELECT count(*) FROM sales')), before + 1);
      assert.strictEqual(Number(sql(file, `SELECT count(*) FROM sales WHERE json_extract(data, '$.id') = '${id}'`)), 1);
      const toasts = await driver.executeScript("return [...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)");
      assert.ok(!toasts.some((m) => /Sem permissão|NÃO gravada|Falha ao salvar/.test(m)), toasts.join('|'));
      await driver.findElement(By.css('#modal .receipt-actions [data-close]')).click();
      await callCommand(driver, 'logout');
      await driver.navigate().refresh();
    });
  }
});
