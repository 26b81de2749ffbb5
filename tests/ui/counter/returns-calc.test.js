// Return figures: units left, the refund room per method, the paid price of
// returned units, a return's unrefunded discount and the cancel refund.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReturns, emptyDoc, beerSale } = require('../returns-load.js');
const { plain } = require('../pos-load.js');

function returnOf(sale, lines, payments, total) {
  return { id: `r${lines.map((l) => l.i).join('')}`, ret: { of: sale.id, lines }, payments, total, items: [] };
}

test('ReturnAmount: the paid price, the discount shared out in proportion', () => {
  const cases = [
    // [sale changes, line index -> units, centavos]
    [{}, { 0: 1 }, 900],
    [{}, { 0: 3 }, 2700],
    [{}, { 1: 1 }, 0],
    [{}, { 0: 1, 1: 1 }, 900],
    [{}, {}, 0],
    [{ discount: 0 }, { 0: 2 }, 2000],
    [{ discount: 5000 }, { 0: 1 }, 0],
    [{ subtotal: 0, discount: 100 }, { 0: 1 }, 1000],
    [{ subtotal: 3000, discount: 1 }, { 0: 1 }, 1000],
    [{ subtotal: 3000, discount: 2 }, { 0: 1 }, 999],
    [{ fee: 800, service: 300 }, { 0: 1 }, 900],
  ];
  for (const [changes, qty, want] of cases) {
    const P = loadReturns();
    assert.equal(P.returnAmount([], beerSale(changes), qty), want, JSON.stringify([changes, qty]));
  }
});

test('ReturnAmount: the returns of a sale add up to what its goods were paid, never more', () => {
  const tenOff = { items: [{ productId: 'b', name: 'Cerveja', cost: 600, qty: 3, price: 1000 }], subtotal: 3000,
    discount: 1000, total: 2000, payments: [{ method: 'dinheiro', amount: 2000 }] };
  const cents = { items: [{ productId: 'c', name: 'Bala', cost: 0, qty: 100, price: 1 }], subtotal: 100,
    discount: 50, total: 50, payments: [{ method: 'dinheiro', amount: 50 }] };
  const units = (n, i = 0) => Array.from({ length: n }, () => ({ [i]: 1 }));
  const cases = [
    // [name, sale changes, returns one after another (line -> units), paid price of the goods]
    ['3 x 10,00 with 10,00 off, one at a time', tenOff, units(3), 2000],
    ['the same, two and then one', tenOff, [{ 0: 2 }, { 0: 1 }], 2000],
    ['the same, one and then two', tenOff, [{ 0: 1 }, { 0: 2 }], 2000],
    ['100 x 0,01 with 0,50 off, one at a time', cents, units(100), 50],
    ['3 x 10,00 with 3,00 off and a free unit', {}, [...units(3), { 1: 1 }], 2700],
    // "Leve 3 pague 2" and 0,02 off: the customer keeps the free unit, so the
    // third paid unit is the last and takes what is left (29,98, not 29,97).
    ['3 x 10,00 with 0,02 off, the free unit kept', { discount: 2, total: 2998,
      payments: [{ method: 'dinheiro', amount: 2998 }] }, units(3), 2998],
    ['fee and service stay out', { fee: 800, service: 300, total: 3800 }, units(3), 2700],
  ];
  for (const [name, changes, steps, paid] of cases) {
    const doc = emptyDoc();
    const sale = beerSale(changes);
    doc.sales = [sale];
    const P = loadReturns(doc);
    const amounts = [];
    steps.forEach((qty, k) => {
      const amount = P.returnAmount(doc.sales, sale, qty);
      assert.ok(amount <= P.refundRoom(doc.sales, sale).dinheiro, `${name}: return ${k + 1} fits what the cash took in`);
      amounts.push(amount);
      const lines = Object.entries(qty).map(([i, n]) => ({ i: Number(i), qty: n }));
      doc.sales.push({ ...returnOf(sale, lines, [{ method: 'dinheiro', amount: -amount }], -amount), id: `r${k}` });
      const sum = amounts.reduce((t, a) => t + a, 0);
      assert.ok(sum <= paid, `${name}: ${sum} after return ${k + 1}`);
    });
    assert.equal(amounts.reduce((t, a) => t + a, 0), paid, `${name}: ${amounts.join(' + ')}`);
  }
  const doc = emptyDoc();
  const sale = beerSale(tenOff);
  doc.sales = [sale];
  const P = loadReturns(doc);
  assert.equal(P.returnAmount(doc.sales, sale, { 0: 1 }), 667, 'a return that leaves units keeps the proportional price');
});

test('RetDiscount: what the return did not refund of the sale discount', () => {
  const P = loadReturns();
  const r = { items: [{ qty: -1, price: 1000 }, { qty: -1, price: 0 }], total: -900 };
  assert.equal(P.retGross(r), -1000);
  assert.equal(P.retDiscount(r), 100);
  assert.equal(P.retDiscount({ items: [{ qty: -2, price: 500 }], total: -1000 }), 0);
});

test('ReturnRows: lines with units left; the exchange leaves free lines out', () => {
  const doc = emptyDoc();
  const sale = beerSale();
  doc.sales = [sale, returnOf(sale, [{ i: 0, qty: 2 }], [], -1800), returnOf({ id: 'other' }, [{ i: 0, qty: 1 }], [], -1)];
  const P = loadReturns(doc);
  assert.deepEqual(plain(P.returnedByLine(doc.sales, sale)), { 0: 2 });
  assert.deepEqual(plain(P.returnRows(doc.sales, sale, false).map((r) => [r.i, r.left])), [[0, 1], [1, 1]]);
  assert.deepEqual(plain(P.returnRows(doc.sales, sale, true).map((r) => [r.i, r.left])), [[0, 1]]);
  doc.sales.push(returnOf(sale, [{ i: 0, qty: 1 }, { i: 1, qty: 1 }], [], -900));
  assert.deepEqual(plain(P.returnRows(doc.sales, sale, false)), []);
  assert.equal(P.cancelBlock(doc.sales, sale), 'Esta venda teve itens devolvidos e não pode mais ser cancelada inteira.');
});

test('ReadReturnQty: a whole number clamped to the units left', () => {
  const cases = [['', 0], ['0', 0], ['2', 2], [' 3 ', 3], ['9', 3], ['-1', 0], ['abc', 0], ['2.7', 2], ['1e3', 1]];
  const P = loadReturns();
  for (const [raw, want] of cases) assert.equal(P.readReturnQty(raw, 3), want, raw);
});

test('RefundRoom: cash net of change, less earlier refunds; methods by most room', () => {
  const doc = emptyDoc();
  const sale = beerSale({
    total: 6000, change: 1000,
    payments: [{ method: 'dinheiro', amount: 5000 }, { method: 'credito', amount: 2000, feePct: 3 }],
  });
  doc.sales = [sale];
  const P = loadReturns(doc);
  assert.deepEqual(plain(P.refundRoom(doc.sales, sale)), { dinheiro: 4000, credito: 2000 });
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(doc.sales, sale))), ['dinheiro', 'credito']);
  doc.sales.push(returnOf(sale, [{ i: 0, qty: 3 }], [{ method: 'dinheiro', amount: -3000 }], -3000));
  assert.deepEqual(plain(P.refundRoom(doc.sales, sale)), { dinheiro: 1000, credito: 2000 });
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(doc.sales, sale))), ['credito', 'dinheiro']);
  doc.sales.push(returnOf(sale, [{ i: 1, qty: 1 }], [{ method: 'dinheiro', amount: -1000 }], -1000));
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(doc.sales, sale))), ['credito']);
});

test('RefundRoom: what exchange credit paid goes back in cash, never as credit', () => {
  const credit = (amount) => ({ method: 'troca', amount });
  const cash = (amount) => ({ method: 'dinheiro', amount });
  const doc = emptyDoc();
  const paidWithCredit = beerSale({ id: 'b', total: 2000, subtotal: 2000, discount: 0, change: 0,
    payments: [credit(1500), cash(500)] });
  const source = beerSale({ id: 'a' });
  doc.sales = [paidWithCredit, source, returnOf(source, [{ i: 0, qty: 1 }], [credit(-900)], -900)];
  const P = loadReturns(doc);
  assert.deepEqual(plain(P.refundRoom(doc.sales, paidWithCredit)), { dinheiro: 2000 });
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(doc.sales, paidWithCredit))), ['dinheiro']);
  assert.deepEqual(plain(P.refundRoom(doc.sales, source)), { dinheiro: 1800 }, 'credit already given is not paid again');
  doc.sales.push({ ...returnOf(paidWithCredit, [{ i: 0, qty: 1 }], [cash(-1200)], -1200), id: 'r2' });
  assert.deepEqual(plain(P.refundRoom(doc.sales, paidWithCredit)), { dinheiro: 800 });
});

test('CancelRefund: the cash of a sale of a drawer that is no longer open', () => {
  const cases = [
    // [sale changes, open session id, refund]
    [{}, 's1', 0],
    [{}, 's2', 2700],
    [{}, '', 2700],
    [{ payments: [{ method: 'dinheiro', amount: 5000 }], change: 2300 }, 's2', 2700],
    [{ payments: [{ method: 'pix', amount: 2700 }] }, 's2', 0],
    [{ payments: [{ method: 'dinheiro', amount: 500 }], change: 900 }, 's2', 0],
    // Exchange credit never reached a drawer: it goes back in cash, whichever drawer is open.
    [{ payments: [{ method: 'troca', amount: 1500 }, { method: 'dinheiro', amount: 1200 }] }, 's1', 1500],
    [{ payments: [{ method: 'troca', amount: 1500 }, { method: 'dinheiro', amount: 1200 }] }, 's2', 2700],
    [{ payments: [{ method: 'troca', amount: 2700 }] }, '', 2700],
  ];
  for (const [changes, openId, want] of cases) {
    const P = loadReturns();
    assert.equal(P.cancelRefund(beerSale(changes), openId), want, JSON.stringify([changes, openId]));
  }
});

test('CancelBlock: canceled sales and return records cannot be cancelled', () => {
  const P = loadReturns();
  const cases = [
    [null, 'Esta venda já foi cancelada.'],
    [beerSale({ canceled: true }), 'Esta venda já foi cancelada.'],
    [beerSale({ ret: { of: 'x', lines: [] } }), 'Uma devolução não pode ser cancelada.'],
    [beerSale(), ''],
  ];
  for (const [sale, want] of cases) assert.equal(P.cancelBlock([], sale), want, JSON.stringify(sale));
});
