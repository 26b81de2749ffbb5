// Tabs and barcodes in the real web view: the forms of one barcode number
// read by a barcode reader find one product, a tab holds its stock from the
// counter and comes back whole, and a tab being served survives the program
// being killed.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { Key } = require('selenium-webdriver');
const { startApp } = require('../harness');
const { waitPage, pageValue, startSignedIn, seedShop, signIn, storedDoc, settled, payCart, dropToasts, click, ADMIN_PIN,
  By } = require('../frame-helpers');

const PRODUCTS = [
  // Stored as EAN-13 with the leading 0 of its UPC-A.
  { id: 'imp', name: 'Cerveja Importada', barcode: '0012345678905', price: 1500, stock: 10, minStock: 0 },
  // Stored as the 12-digit UPC-A.
  { id: 'upc', name: 'Whisky Americano', barcode: '082184090466', price: 12000, stock: 4, minStock: 0 },
  // One more leading digit than its EAN-13: another product (a case).
  { id: 'fardo', name: 'Fardo Importada', barcode: '10012345678902', price: 8000, stock: 3, minStock: 0 },
  { id: 'beer', name: 'Cerveja Pilsen', barcode: '7891234567895', price: 800, stock: 2, minStock: 0 },
  { id: 'ice', name: 'Gelo 5kg', barcode: '7890000000011', price: 1000, stock: 20, minStock: 0 },
];
const TAB = { id: 'tab3', at: Date.now() - 40 * 60000, userId: '', nick: 'Rita', table: 3, label: 'Mesa 3 · Rita',
  items: [{ id: 'beer', qty: 5 }], discountRaw: '', clientId: '', delivery: false, address: '', feeRaw: '',
  zoneId: '', delivererId: '', dphone: '', district: '', service: false, cod: false };

const SHOP = { products: PRODUCTS, settings: { tablesCount: 6 }, heldSales: [TAB] };

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const errors = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)");

// A barcode reader: real key events into the focused search field, 3 to 8
// ms apart, then Enter.
// Returns once the page has seen the Enter let go: the code it ends has
// been handled by then.
async function scan(driver, code) {
  // A refused code stays selected in the field, and the next one replaces it.
  const ends = await driver.executeScript(`const q = document.querySelector('#q'); if (document.activeElement !== q) q.focus();
    if (!window.__enterUps) {
      window.__enterUps = { n: 0 };
      document.addEventListener('keyup', (e) => { if (e.key === 'Enter') window.__enterUps.n++; }, true);
    }
    return window.__enterUps.n;`);
  let a = driver.actions();
  [...code].forEach((ch, i) => { a = a.keyDown(ch).keyUp(ch).pause(3 + (i % 6)); });
  await a.keyDown(Key.ENTER).keyUp(Key.ENTER).perform();
  await waitPage(driver, `window.__enterUps.n > ${ends}`);
}

async function openView(driver, key, ready) {
  await driver.findElement(By.css(`#nav [data-view="${key}"]`)).click();
  await waitPage(driver, `view === '${key}' && !!document.querySelector(${JSON.stringify(ready)})`);
}

const storedTabs = (doc) => doc.heldSales.map((h) => [h.id, h.table || 0, h.items.map((i) => [i.id, i.qty]),
  h.inService === true]);
const stockOf = (doc) => Object.fromEntries(doc.products.map((p) => [p.id, p.stock]));

// The program started for the test, found among this machine's processes by
// its own data folder.
function programPid(dataHome) {
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0')[0];
      const env = fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (cmd.endsWith('pdv-tarvo-test') && env.includes(`XDG_DATA_HOME=${dataHome}`)) return Number(pid);
    } catch (e) {
      // A process that ended meanwhile, or one of another user.
    }
  }
  throw new Error(`no program for ${dataHome}`);
}

test('tabs, stock held by tabs and barcode forms', async (t) => {
  const { app, driver, admin } = await startSignedIn(t);
  await seedShop(driver, admin.id, SHOP);
  await openView(driver, 'pdv', '#q');

  await t.test('the UPC-A, EAN-13 and GTIN-14 forms of one number find its product, and no other', async () => {
    for (const code of ['012345678905', '0012345678905', '00012345678905', '82184090466'.padStart(13, '0'),
      '00082184090466', '082184090466']) await scan(driver, code);
    assert.deepStrictEqual(await errors(driver), []);
    assert.deepStrictEqual(await cartItems(driver), [['imp', 3], ['upc', 3]]);
    // A leading digit that is not a zero names another number.
    await scan(driver, '20012345678905');
    assert.deepStrictEqual(await errors(driver), ['Produto não encontrado.']);
    await scan(driver, '10012345678902');
    assert.deepStrictEqual(await cartItems(driver), [['imp', 3], ['upc', 3], ['fardo', 1]]);
    await dropToasts(driver);
    await payCart(driver);
    await click(driver, '#modal [data-close]');
    const doc = await storedDoc(driver);
    assert.deepStrictEqual(doc.sales.at(-1).items.map((i) => [i.productId, i.qty]), [['imp', 3], ['upc', 3], ['fardo', 1]]);
    assert.strictEqual(doc.sales.at(-1).total, 3 * 1500 + 3 * 12000 + 8000);
    const stock = stockOf(doc);
    assert.deepStrictEqual([stock.imp, stock.upc, stock.fardo], [10 - 3, 4 - 3, 3 - 1]);
  });

  await t.test('the counter cannot sell the beers a tab holds', async () => {
    await dropToasts(driver);
    await scan(driver, '7891234567895');
    assert.deepStrictEqual(await cartItems(driver), []);
    // 2 in stock, 5 on table 3.
    assert.deepStrictEqual(await errors(driver), ['Estoque insuficiente de "Cerveja Pilsen" (disponível: -3).']);
  });

  await t.test('table 3 taken up: nothing dropped, the tab stays stored in service', async () => {
    await dropToasts(driver);
    await openView(driver, 'tables', '.tables-map');
    await click(driver, '.table-card[data-table="3"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-action=\"resume\"]')");
    await click(driver, '#modal [data-action="resume"]');
    await waitPage(driver, "view === 'pdv' && cart.items.length > 0");
    assert.deepStrictEqual(await cartItems(driver), [['beer', 5]]);
    assert.deepStrictEqual(await pageValue(driver, "document.querySelector('.pdv-cart tr[data-id=\"beer\"] .badge.bad')" +
      '.textContent'), 'faltam 3 no estoque');
    assert.deepStrictEqual(await errors(driver),
      ['Estoque insuficiente para a comanda: faltam 3× Cerveja Pilsen. Os itens continuam na conta.']);
    // One more beer is refused without cutting the line; a round of ice goes on.
    await click(driver, '.pdv-cart [data-action="qtyUp"][data-id="beer"]');
    await scan(driver, '7890000000011');
    await scan(driver, '7890000000011');
    assert.deepStrictEqual(await cartItems(driver), [['beer', 5], ['ice', 2]]);
    const doc = await storedDoc(driver);
    assert.deepStrictEqual(storedTabs(doc), [['tab3', 3, [['beer', 5], ['ice', 2]], true]]);
    assert.deepStrictEqual([stockOf(doc).beer, stockOf(doc).ice], [2, 20], 'a tab takes no stock until paid');
  });

  await t.test('killed while the tab is served: after the restart the tab is there and pays whole', async () => {
    await settled(driver);
    process.kill(programPid(app.dataHome), 'SIGKILL');
    // The first driver is left to the end of the test, which stops it.
    const again = await startApp({ dataHome: app.dataHome });
    t.after(() => again.stop());
    const d = again.driver;
    await signIn(d, admin.id, ADMIN_PIN);
    await openView(d, 'tables', '.tables-map');
    assert.deepStrictEqual(await pageValue(d, "document.querySelector('.table-card[data-table=\"3\"]').classList[1]"),
      'held');
    await click(d, '.table-card[data-table="3"]');
    await waitPage(d, "!!document.querySelector('#modal [data-action=\"resume\"]')");
    await click(d, '#modal [data-action="resume"]');
    await waitPage(d, "view === 'pdv' && cart.items.length > 0");
    assert.deepStrictEqual(await cartItems(d), [['beer', 5], ['ice', 2]]);
    await payCart(d);
    const doc = await storedDoc(d);
    const sale = doc.sales.at(-1);
    assert.deepStrictEqual(sale.items.map((i) => [i.productId, i.qty]), [['beer', 5], ['ice', 2]]);
    assert.strictEqual(sale.total, 5 * 800 + 2 * 1000);
    assert.deepStrictEqual(doc.heldSales, [], 'paid: the tab is gone');
    assert.deepStrictEqual([stockOf(doc).beer, stockOf(doc).ice], [2 - 5, 20 - 2]);
  });
});
