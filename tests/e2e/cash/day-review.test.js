// One shop day in the real web view, checked against what the host stored
// after every step: products and a stock entry, a held sale moved to a
// table and paid, a kit and a dose, a delivery paid at the door, a return,
// the courier's settlement and the closing of the cash register.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { ADMIN_PIN, By, click, typeInto, dropToasts, pageValue, seedOperator, signIn, startSignedIn, storedDoc,
  waitPage, payCart } = require('../frame-helpers');

const OP_PIN = '135790';
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";

let driver;

async function setValue(sel, v) {
  await driver.executeScript(`const s = document.querySelector(arguments[0]); s.value = arguments[1];
    s.dispatchEvent(new Event('change', { bubbles: true }));`, sel, v);
}

async function openView(key, ready) {
  await click(driver, `#nav [data-view="${key}"]`);
  await waitPage(driver, `view === '${key}' && !!document.querySelector(${JSON.stringify(ready)})`);
}

// Fills the product form with "fields" (field id suffix → typed text) and saves it.
async function newProduct(fields, more) {
  await openView('products', '.products-screen');
  await click(driver, '.products-screen [data-action="add"]');
  await waitPage(driver, "!!document.querySelector('#product_form')");
  for (const [k, v] of Object.entries(fields)) await typeInto(driver, `#pf_${k}`, v);
  if (more) await more();
  await click(driver, '#product_form button[type="submit"]');
  await waitPage(driver, modalHidden);
}

const ids = () => pageValue(driver, 'Object.fromEntries(db.products.map((p) => [p.name, p.id]))');

async function ringUp(query) {
  await driver.findElement(By.css('#q')).sendKeys(query, Key.ENTER);
}

// Pays the cart with "typed" (digits as centavos) in the chosen method, or the preset amount.
async function pay(typed, method) {
  await payCart(driver, typed, method);
  await click(driver, '#modal .receipt-actions [data-close]');
  await waitPage(driver, modalHidden);
}

async function switchTo(id, pin) {
  await inPage(driver, 'async () => { await logout(); }');
  await signIn(driver, id, pin);
}

const errToasts = () => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)");

// What the stored document says, in the figures the day is checked by.
function figures(doc) {
  const stock = Object.fromEntries(doc.products.map((p) => [p.name, p.stock]));
  const byName = Object.fromEntries(doc.products.map((p) => [p.id, p.name]));
  const moves = doc.stockMoves.map((m) => `${byName[m.productId]} ${m.qty > 0 ? '+' : ''}${m.qty} ${m.type}`);
  const session = doc.sessions.find((s) => !s.closedAt) || doc.sessions[doc.sessions.length - 1];
  let expected = session ? session.opening : 0;
  for (const s of doc.sales) {
    if (!session || s.sessionId !== session.id || s.canceled) continue;
    const cash = s.payments.filter((p) => p.method === 'dinheiro').reduce((a, p) => a + p.amount, 0);
    expected += cash - (cash ? s.change || 0 : 0);
  }
  for (const m of (session && session.moves) || []) expected += m.type === 'suprimento' ? m.amount : -m.amount;
  return { stock, moves, numbers: doc.sales.map((s) => s.number), counter: doc.counters.sale, expected };
}

// Checks the stored day: stock of every product, every move (each once),
// sale numbers 1..n without gaps or repeats, the counter and the drawer.
async function checkDay(want) {
  const doc = await storedDoc(driver);
  const f = figures(doc);
  assert.deepStrictEqual(f.stock, want.stock, 'stock');
  assert.deepStrictEqual(f.moves, want.moves, 'stock moves');
  assert.deepStrictEqual(f.numbers, want.numbers.map((_, i) => i + 1), 'sale numbers');
  assert.strictEqual(f.counter, want.numbers.length, 'counters.sale');
  assert.strictEqual(new Set(doc.sales.map((s) => s.id)).size, doc.sales.length, 'sale ids');
  if ('expected' in want) {
    assert.strictEqual(f.expected, want.expected, 'drawer (stored)');
    assert.strictEqual(await pageValue(driver, 'openSession() ? sessionSummary(openSession()).expected : null'),
      want.expected, 'drawer (page)');
  }
  assert.deepStrictEqual(await errToasts(), [], 'no error toast');
  return doc;
}

test('a shop day from the products to the closing', async (t) => {
  const started = await startSignedIn(t, { width: 1280, height: 900 });
  driver = started.driver;
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
  await inPage(driver, `async () => {
    db.settings.tablesCount = 4;
    db.deliverers = [{ id: 'dv1', name: 'Rafa' }];
    save();
    return flushSave();
  }`);
  const stock0 = { 'Cerveja Lata': 48, 'Gelo 5kg': 10, 'Dose de vodka': 0, 'Vodka 1L': 2, 'Combo Cerveja + Gelo': 0 };

  await t.test('the administrator adds the products and a stock entry', async () => {
    await newProduct({ name: 'Cerveja Lata', barcode: '7891000000011', cost: '300', price: '500', stock: '48' });
    await newProduct({ name: 'Gelo 5kg', barcode: '7891000000073', cost: '400', price: '1000', stock: '10' });
    await newProduct({ name: 'Dose de vodka', barcode: '2100000000001', price: '800' });
    const p = await ids();
    await newProduct({ name: 'Vodka 1L', barcode: '7891000000035', cost: '4000', price: '7000', stock: '2' }, async () => {
      await setValue('#pf_doseId', p['Dose de vodka']);
      await typeInto(driver, '#pf_doseCount', '20');
    });
    await newProduct({ name: 'Combo Cerveja + Gelo', barcode: '2100000000002', price: '3500' }, async () => {
      await click(driver, '#pf_isKit');
      await setValue('.prod-kit-row:nth-child(1) .pf-kit-id', p['Cerveja Lata']);
      await driver.executeScript("document.querySelector('.prod-kit-row:nth-child(1) .pf-kit-qty').value = '6';");
      await click(driver, '[data-action="kitAdd"]');
      await setValue('.prod-kit-row:nth-child(2) .pf-kit-id', p['Gelo 5kg']);
    });
    await checkDay({ stock: stock0, moves: [], numbers: [] });
    const doc = await storedDoc(driver);
    const kit = doc.products.find((x) => x.name === 'Combo Cerveja + Gelo');
    assert.deepStrictEqual(kit.kit, [{ id: p['Cerveja Lata'], qty: 6 }, { id: p['Gelo 5kg'], qty: 1 }]);

    await openView('products', '.products-screen');
    await click(driver, `.products-screen tr[data-id="${p['Gelo 5kg']}"] [data-action="entry"]`);
    await waitPage(driver, "!!document.querySelector('#se_qty')");
    await typeInto(driver, '#se_qty', '5');
    await typeInto(driver, '#se_cost', '400');
    await click(driver, '#stock_entry button[type="submit"]');
    await waitPage(driver, modalHidden);
    stock0['Gelo 5kg'] = 15;
    await checkDay({ stock: stock0, moves: ['Gelo 5kg +5 entrada'], numbers: [] });
  });

  const moves = ['Gelo 5kg +5 entrada'];
  await t.test('the operator opens the cash register', async () => {
    await switchTo('op1', OP_PIN);
    await openView('cash', '#cash_float');
    await typeInto(driver, '#cash_float', '10000');
    await click(driver, '[data-action="openCash"]');
    await waitPage(driver, "!!openSession()");
    await checkDay({ stock: stock0, moves, numbers: [], expected: 10000 });
  });

  await t.test('a sale by barcode is held, moved to a table, resumed and paid in cash', async () => {
    await openView('pdv', '#q');
    await ringUp('6*7891000000011');
    await ringUp('7891000000073');
    assert.deepStrictEqual(await pageValue(driver, 'cart.items.map((i) => i.qty)'), [6, 1]);
    await driver.findElement(By.css('#q')).sendKeys(Key.F8);
    await waitPage(driver, "!!document.querySelector('#modal #hs_nick')");
    await driver.findElement(By.css('#hs_nick')).sendKeys('Balcão', Key.ENTER);
    await waitPage(driver, modalHidden);
    let doc = await checkDay({ stock: stock0, moves, numbers: [], expected: 10000 });
    assert.strictEqual(doc.heldSales.length, 1);

    // Table 2 is opened, the held sale taken up and held again on it.
    await openView('tables', '.table-card[data-table="2"]');
    await click(driver, '.table-card[data-table="2"]');
    await waitPage(driver, "view === 'pdv' && cart.table === 2");
    await click(driver, '[data-action="held"]');
    await waitPage(driver, "!!document.querySelector('.pdv-held [data-action=\"heldResume\"]')");
    await click(driver, '.pdv-held [data-action="heldResume"]');
    await waitPage(driver, 'cart.items.length === 2');
    await driver.findElement(By.css('#q')).sendKeys(Key.F8);
    await waitPage(driver, "!!document.querySelector('#modal #hs_table')");
    await setValue('#hs_table', '2');
    await driver.findElement(By.css('#hs_nick')).sendKeys(Key.ENTER);
    await waitPage(driver, modalHidden);
    doc = await checkDay({ stock: stock0, moves, numbers: [], expected: 10000 });
    assert.deepStrictEqual(doc.heldSales.map((h) => [h.table, h.label, h.items.map((i) => i.qty)]),
      [[2, 'Mesa 2 · Balcão', [6, 1]]]);

    await openView('tables', '.table-card[data-table="2"]');
    await click(driver, '.table-card[data-table="2"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-action=\"resume\"]')");
    await click(driver, '#modal [data-action="resume"]');
    await waitPage(driver, "view === 'pdv' && cart.items.length === 2 && cart.table === 2");
    await pay('10000');
    Object.assign(stock0, { 'Cerveja Lata': 42, 'Gelo 5kg': 14 });
    moves.push('Cerveja Lata -6 venda', 'Gelo 5kg -1 venda');
    doc = await checkDay({ stock: stock0, moves, numbers: [1], expected: 14000 });
    const s1 = doc.sales[0];
    assert.deepStrictEqual([s1.total, s1.change, s1.table, doc.heldSales.length], [4000, 6000, 2, 0]);
    assert.deepStrictEqual(s1.payments, [{ method: 'dinheiro', amount: 10000, installments: 1, feePct: 0 }]);
    assert.deepStrictEqual(s1.items.map((i) => [i.name, i.qty, i.price, i.cost]),
      [['Cerveja Lata', 6, 500, 300], ['Gelo 5kg', 1, 1000, 400]]);
  });

  await t.test('a kit and a dose, opening a bottle for the dose', async () => {
    await dropToasts(driver);
    await ringUp('combo');
    await ringUp('2*dose');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "cart.items.length === 2 && cart.items[1].qty === 2");
    Object.assign(stock0, { 'Vodka 1L': 1, 'Dose de vodka': 20 });
    moves.push('Vodka 1L -1 abertura', 'Dose de vodka +20 abertura');
    let doc = await checkDay({ stock: stock0, moves, numbers: [1], expected: 14000 });
    assert.deepStrictEqual(doc.stockMoves.filter((m) => m.type === 'abertura').map((m) => m.cost), [4000, 200]);
    assert.strictEqual(doc.products.find((x) => x.name === 'Dose de vodka').cost, 200);
    await pay();
    Object.assign(stock0, { 'Cerveja Lata': 36, 'Gelo 5kg': 13, 'Dose de vodka': 18 });
    moves.push('Cerveja Lata -6 venda', 'Gelo 5kg -1 venda', 'Dose de vodka -2 venda');
    doc = await checkDay({ stock: stock0, moves, numbers: [1, 2], expected: 19100 });
    const s2 = doc.sales[1];
    assert.deepStrictEqual([s2.total, s2.change, s2.payments.length, s2.payments[0].amount], [5100, 0, 1, 5100]);
    assert.deepStrictEqual(s2.items.map((i) => [i.name, i.qty, i.price, i.cost]),
      [['Combo Cerveja + Gelo', 1, 3500, 2200], ['Dose de vodka', 2, 800, 200]]);
    assert.deepStrictEqual(doc.stockMoves.filter((m) => m.saleId === s2.id).map((m) => m.cost), [300, 400, 200]);
  });

  await t.test('a delivery paid in cash at the door', async () => {
    await ringUp('2*7891000000011');
    await click(driver, '#pdv_delivery');
    await waitPage(driver, "!!document.querySelector('.pdv-delivery #dl_address')");
    await driver.findElement(By.css('#dl_address')).sendKeys('Rua A, 10');
    await setValue('#dl_courier', 'dv1');
    await click(driver, '#dl_cod');
    // Held and taken up again: the screen follows the cart each time.
    await driver.findElement(By.css('#q')).sendKeys(Key.F8);
    await waitPage(driver, "!!document.querySelector('#modal #hs_nick')");
    await driver.findElement(By.css('#hs_nick')).sendKeys('Entrega', Key.ENTER);
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await pageValue(driver, "[cart.delivery, document.querySelector('#pdv_delivery').checked, " +
      "!!document.querySelector('.pdv-delivery'), document.querySelectorAll('.pdv-held [data-action=\"heldResume\"]').length]"),
    [false, false, false, 1]);
    await click(driver, '.pdv-held [data-action="heldResume"]');
    await waitPage(driver, 'cart.items.length === 1');
    assert.deepStrictEqual(await pageValue(driver, "[document.querySelector('#pdv_delivery').checked, " +
      "document.querySelector('#dl_address').value, document.querySelector('#dl_cod').checked, document.querySelector('#dl_courier').value]"),
    [true, 'Rua A, 10', true, 'dv1']);
    await pay('5000');
    Object.assign(stock0, { 'Cerveja Lata': 34 });
    moves.push('Cerveja Lata -2 venda');
    const doc = await checkDay({ stock: stock0, moves, numbers: [1, 2, 3], expected: 20100 });
    const s3 = doc.sales[2];
    assert.deepStrictEqual([s3.total, s3.change, s3.delivery.cod, s3.delivery.deliverer, s3.delivery.status],
      [1000, 4000, true, 'Rafa', 'pendente']);
  });

  await t.test('the administrator returns one item of the first sale', async () => {
    await switchTo(started.admin.id, ADMIN_PIN);
    await openView('reports', '.btn[data-action="ret"]');
    const first = await pageValue(driver, 'db.sales.find((s) => s.number === 1).id');
    await click(driver, `[data-action="ret"][data-id="${first}"]`);
    await waitPage(driver, "!!document.querySelector('#modal .ret-table')");
    const el = await driver.findElement(By.css('.ret-qty[data-line="0"]'));
    await driver.executeScript('arguments[0].select();', el);
    await el.sendKeys('1');
    await typeInto(driver, '#ret_reason', 'Lata amassada');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, modalHidden);
    Object.assign(stock0, { 'Cerveja Lata': 35 });
    moves.push('Cerveja Lata +1 estorno');
    const doc = await checkDay({ stock: stock0, moves, numbers: [1, 2, 3, 4], expected: 19600 });
    const r = doc.sales[3];
    assert.deepStrictEqual([r.total, r.ret.ofNumber, r.sessionId, r.payments], [-500, 1, doc.sessions[0].id,
      [{ method: 'dinheiro', amount: -500, feePct: 0 }]]);
  });

  await t.test('the operator settles the courier and closes the cash register', async () => {
    await switchTo('op1', OP_PIN);
    await openView('deliveries', '.deliveries-screen');
    const id = await pageValue(driver, 'db.sales.find((x) => x.number === 3).id');
    await click(driver, `[data-action="next"][data-id="${id}"]`);
    await waitPage(driver, "db.sales.find((x) => x.number === 3).delivery.status === 'em rota'");
    await click(driver, `[data-action="next"][data-id="${id}"]`);
    await waitPage(driver, "db.sales.find((x) => x.number === 3).delivery.status === 'entregue'");
    await waitPage(driver, "!!document.querySelector('.dlv-cod [data-action=\"settle\"]')");
    await click(driver, '.dlv-cod [data-action="settle"]');
    await waitPage(driver, "!!document.querySelector('#st_ok')");
    await click(driver, '#st_ok');
    await waitPage(driver, modalHidden);
    let doc = await checkDay({ stock: stock0, moves, numbers: [1, 2, 3, 4], expected: 19600 });
    assert.deepStrictEqual([doc.sales[2].delivery.settled.owed, doc.sales[2].delivery.settled.diff], [1000, undefined]);

    await openView('cash', '.cash-screen [data-action="close"]');
    await click(driver, '.cash-screen [data-action="close"]');
    await waitPage(driver, "!!document.querySelector('#cl_counted')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#cl_counted').value"), '196,00');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!!document.querySelector('#modal .rc') && !openSession()");
    const z = await pageValue(driver, "[...document.querySelectorAll('#modal .rc .row, #modal .rc .total')]" +
      ".map((r) => [...r.children].map((c) => c.textContent.replace(/\\u00a0/g, ' ')).join(' = '))");
    assert.deepStrictEqual(z, [z[0], 'Troco inicial = R$ 100,00', 'Dinheiro = R$ 96,00', 'Suprimentos = R$ 0,00',
      'Sangrias = R$ 0,00', 'Nº de vendas = 3', 'Faturamento = R$ 96,00', 'GAVETA = R$ 196,00',
      'Contado = R$ 196,00', 'Diferença = R$ 0,00']);
    doc = await checkDay({ stock: stock0, moves, numbers: [1, 2, 3, 4] });
    const s = doc.sessions[0];
    assert.deepStrictEqual([doc.sessions.length, s.opening, s.counted, s.expectedAtClose, !!s.closedAt, s.openedBy, s.closedBy],
      [1, 10000, 19600, 19600, true, 'op1', 'op1']);
    assert.strictEqual(figures(doc).expected, 19600);
  });
});
