// A long report in the real web view: the tables below the first screenful
// hold their rows before the engine lays them out, and the ABC table, which
// comes with its first page, draws the rest in order as it scrolls.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage } = require('../harness');
const { startSignedIn, waitPage, pageValue, settled } = require('../frame-helpers');

const PRODUCTS = 100;

// One sale today of one unit of each product, the first the dearest, so that
// the ABC order is the products' order.
async function seedLongDay(driver) {
  const r = await inPage(driver, `async () => {
    const items = [];
    for (let i = 0; i < ${PRODUCTS}; i++) {
      const p = { id: 'p' + i, name: 'Produto ' + String(i).padStart(3, '0'), price: 20000 - i * 100, cost: 100,
        stock: 50, minStock: 0 };
      db.products.push(p);
      items.push({ productId: p.id, name: p.name, qty: 1, price: p.price, cost: p.cost });
    }
    const total = items.reduce((t, it) => t + it.price, 0);
    db.sessions.push({ id: 'cx1', openedAt: bizDayStart(Date.now()), openedBy: currentUser.id, opening: 0, moves: [] });
    db.sales.push({ id: 'v1', number: 1, at: bizDayStart(Date.now()) + 1000, sessionId: 'cx1', items, subtotal: total,
      discount: 0, fee: 0, service: 0, change: 0, total, clientId: '', delivery: null, userId: currentUser.id,
      payments: [{ method: 'dinheiro', amount: total }] });
    db.counters.sale = 1;
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

const abcNames = (driver) => pageValue(driver,
  "[...document.querySelectorAll('.rep-abc tbody tr')].map((r) => r.cells[1].textContent)");

test('a long report', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1280, height: 800 });
  await seedLongDay(driver);
  await settled(driver);
  const want = Array.from({ length: PRODUCTS }, (_, i) => `Produto ${String(i).padStart(3, '0')}`);

  await t.test('the tables below the first screenful hold their rows before they are laid out', async () => {
    await inPage(driver, "async () => { go('reports'); }");
    assert.strictEqual(await pageValue(driver, `(() => {
      const wrap = document.querySelector('.rep-abc').closest('.table-wrap');
      return wrap.getBoundingClientRect().top > document.querySelector('#main').getBoundingClientRect().bottom;
    })()`), true, 'the ABC table starts below the view');
    assert.deepStrictEqual(await abcNames(driver), want.slice(0, 40), 'the first page, once');
  });

  await t.test('the ABC table draws its further rows in order as it scrolls', async () => {
    await waitPage(driver, `(() => {
      const main = document.querySelector('#main');
      main.scrollTop += 400;
      return document.querySelectorAll('.rep-abc tbody tr').length === ${PRODUCTS};
    })()`, 20000);
    assert.deepStrictEqual(await abcNames(driver), want);
    assert.strictEqual(await pageValue(driver,
      "document.querySelector('.rep-abc tbody').lastElementChild.cells[4].textContent"), '100%');
  });
});
