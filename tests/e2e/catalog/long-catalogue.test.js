// A long catalogue in the real web view: codes scanned at the counter after
// the catalogue changed on its screens, the cart drawn line by line, and the
// products, stock, turnover and inventory tables drawn a page at a time
// with their filters and figures over the whole list.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { seedCatalogue } = require('./seed-catalogue');
const { lastToast, startSignedIn, waitPage, pageValue, click, By } = require('../frame-helpers');

const COUNT = 450;

// Products "Item 000" ... with codes 7890000000000 + i; every fifth one
// below its minimum.
function catalogue() {
  const out = [];
  for (let i = 0; i < COUNT; i++) {
    out.push({ id: `p${i}`, name: `Item ${String(i).padStart(3, '0')}`, barcode: String(7890000000000 + i),
      category: i % 2 ? 'Cervejas' : 'Águas', brand: '', price: 500 + i, cost: 200, stock: i % 5 ? 20 : 1, minStock: 2,
      packSize: 1 });
  }
  return out;
}

async function scan(driver, code) {
  const q = await driver.findElement(By.css('#q'));
  await q.sendKeys(code, Key.ENTER);
}

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const rowIds = (driver, sel) => pageValue(driver, `[...document.querySelectorAll('${sel}')].map((r) => r.dataset.id)`);
// Scrolls the main area to its end and waits for the next page of "sel".
async function scrollForMore(driver, sel, before) {
  await driver.executeScript("const m = document.querySelector('#main'); m.scrollTop = m.scrollHeight;");
  await waitPage(driver, `document.querySelectorAll('${sel}').length > ${before}`);
}

test('long catalogue', async (t) => {
  const { driver, admin } = await startSignedIn(t);
  await seedCatalogue(driver, catalogue(), admin.id);

  await t.test('a code edited or deleted on the products screen is what the counter scans next', async () => {
    await click(driver, '#nav [data-view="products"]');
    await waitPage(driver, "view === 'products' && !!document.querySelector('#prod_filter')");
    await click(driver, '.products-screen tr[data-id="p7"] [data-action="edit"]');
    await waitPage(driver, "!!document.querySelector('#pf_barcode')");
    const field = await driver.findElement(By.css('#pf_barcode'));
    await field.clear();
    await field.sendKeys('5550001112223');
    await click(driver, '#product_form button[type="submit"]');
    await waitPage(driver, "!document.querySelector('#product_form')");
    await click(driver, '.products-screen tr[data-id="p8"] [data-action="remove"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!db.products.some((p) => p.id === 'p8')");

    await click(driver, '#nav [data-view="pdv"]');
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await scan(driver, '5550001112223');
    await scan(driver, '7890000000449');
    assert.deepStrictEqual(await cartItems(driver), [['p7', 1], ['p449', 1]]);
    for (const code of ['7890000000007', '7890000000008']) {
      await scan(driver, code);
      assert.strictEqual((await lastToast(driver))?.[0], 'Produto não encontrado.', code);
    }
    assert.deepStrictEqual(await cartItems(driver), [['p7', 1], ['p449', 1]]);
    await driver.findElement(By.css('#q')).sendKeys(Key.ESCAPE);
  });

  await t.test('the cart keeps the rows it did not change and shows what cartCalc gives', async () => {
    const kept = await inPage(driver, `async () => {
      const first = document.querySelector('.pdv-cart tbody tr');
      addToCart('p449', 1);
      return document.querySelector('.pdv-cart tbody tr') === first;
    }`);
    assert.deepStrictEqual(kept, { ok: true });
    const qty = await driver.findElement(By.css('.pdv-cart input[data-qty="p7"]'));
    await driver.executeScript('arguments[0].select();', qty);
    await qty.sendKeys('3', Key.TAB);
    await click(driver, '.pdv-cart [data-action="removeLine"][data-id="p449"]');
    await scan(driver, '7890000000010');
    const rows = await pageValue(driver, "[...document.querySelectorAll('.pdv-cart tbody tr')].map((r) => " +
      "[r.cells[0].textContent, r.dataset.id, r.querySelector('input').value, r.cells[4].textContent.replace(/\\u00a0/g, ' ')])");
    assert.deepStrictEqual(rows, [['1', 'p7', '3', 'R$ 15,21'], ['2', 'p10', '1', 'R$ 5,10']]);
  });

  await t.test('the products table draws as it scrolls; the filter searches every product', async () => {
    await click(driver, '#nav [data-view="products"]');
    await waitPage(driver, "view === 'products' && document.querySelectorAll('#prod_body tr[data-id]').length > 0");
    const sel = '#prod_body tr[data-id]';
    const first = await rowIds(driver, sel);
    assert.ok(first.length < COUNT - 1, `${first.length} rows at first`);
    assert.deepStrictEqual(first.slice(0, 3), ['p0', 'p1', 'p2']);
    await scrollForMore(driver, sel, first.length);
    const more = await rowIds(driver, sel);
    assert.deepStrictEqual(more.slice(0, first.length), first);
    await driver.findElement(By.css('#prod_filter')).sendKeys('item 44');
    // Names starting with the text first, then those holding it ("Item 044").
    assert.deepStrictEqual(await rowIds(driver, sel), ['p440', 'p441', 'p442', 'p443', 'p444', 'p445', 'p446',
      'p447', 'p448', 'p449', 'p44', 'p144', 'p244', 'p344']);
    await driver.findElement(By.css('#prod_filter')).clear();
    await inPage(driver, "async () => { document.querySelector('#prod_filter').dispatchEvent(new Event('input', { bubbles: true })); }");
  });

  await t.test('the stock figures count every product while its table draws a page at a time', async () => {
    await click(driver, '#nav [data-view="stock"]');
    await waitPage(driver, "view === 'stock' && document.querySelectorAll('#stock_rows tr').length > 0");
    const cards = await pageValue(driver, "[...document.querySelectorAll('.stock-cards .value')].map((e) => e.textContent)");
    const below = await pageValue(driver, "db.products.filter((p) => (Number(p.stock) || 0) <= (Number(p.minStock) || 0)).length");
    assert.deepStrictEqual(cards.slice(0, 2), [String(COUNT - 1), String(below)]);
    assert.ok((await rowIds(driver, '#stock_rows tr')).length < COUNT - 1);
  });

  await t.test('turnover counts every product while its table draws a page at a time', async () => {
    await inPage(driver, "async () => { go('turnover'); }");
    await waitPage(driver, "view === 'turnover' && document.querySelectorAll('#to_rows tr[data-id]').length > 0");
    const sel = '#to_rows tr[data-id]';
    // Nothing sold: every product with stock is stalled, its stock at cost is idle money.
    const want = await pageValue(driver, `(() => { const held = db.products.filter((p) => Number(p.stock) > 0);
      return [String(held.length), brl(held.reduce((t, p) => t + p.stock * p.cost, 0)).replace(/\u00a0/g, ' ')]; })()`);
    const cards = await pageValue(driver, "['stalled', 'idle'].map((k) => document.querySelector(`[data-card=\"${k}\"]`)" +
      ".textContent.replace(/\u00a0/g, ' '))");
    assert.deepStrictEqual(cards, want);
    const first = await rowIds(driver, sel);
    assert.ok(first.length < COUNT - 1, `${first.length} rows at first`);
    await scrollForMore(driver, sel, first.length);
    assert.deepStrictEqual((await rowIds(driver, sel)).slice(0, first.length), first);
  });

  await t.test('inventory: a scanned code far down the list goes to its count; Enter goes on to the next', async () => {
    await inPage(driver, "async () => { go('inventory'); }");
    await click(driver, '.inventory-screen [data-action="start"]');
    await waitPage(driver, "!!document.querySelector('#inv_search')");
    const search = await driver.findElement(By.css('#inv_search'));
    await search.sendKeys('7890000000420', Key.ENTER);
    assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.id'), 'p420');
    await driver.switchTo().activeElement().sendKeys('7', Key.ENTER);
    assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.id'), 'p421');
    await search.sendKeys('item 00');
    assert.deepStrictEqual(await rowIds(driver, '.inv-tbl tbody tr:not(.hidden)'),
      ['p0', 'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p9']);
    await search.sendKeys('9');
    assert.deepStrictEqual(await rowIds(driver, '.inv-tbl tbody tr:not(.hidden)'), ['p9']);
    assert.match(await pageValue(driver, "document.querySelector('.inv-cards').innerText"), /1 de 449/);
    assert.deepStrictEqual(await pageValue(driver, "db.inventory.counts.p420.n"), 7);
  });
});
