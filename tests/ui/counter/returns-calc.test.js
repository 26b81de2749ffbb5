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
    assert.equal(P.returnAmount(beerSale(changes), qty), want, JSON.stringify([changes, qty]));
  }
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
  assert.deepEqual(plain(P.returnedByLine(sale)), { 0: 2 });
  assert.deepEqual(plain(P.returnRows(sale, false).map((r) => [r.i, r.left])), [[0, 1], [1, 1]]);
  assert.deepEqual(plain(P.returnRows(sale, true).map((r) => [r.i, r.left])), [[0, 1]]);
  doc.sales.push(returnOf(sale, [{ i: 0, qty: 1 }, { i: 1, qty: 1 }], [], -900));
  assert.deepEqual(plain(P.returnRows(sale, false)), []);
  assert.equal(P.cancelBlock(sale), 'Esta venda teve itens devolvidos e não pode mais ser cancelada inteira.');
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
  assert.deepEqual(plain(P.refundRoom(sale)), { dinheiro: 4000, credito: 2000 });
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(sale))), ['dinheiro', 'credito']);
  doc.sales.push(returnOf(sale, [{ i: 0, qty: 3 }], [{ method: 'dinheiro', amount: -3000 }], -3000));
  assert.deepEqual(plain(P.refundRoom(sale)), { dinheiro: 1000, credito: 2000 });
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(sale))), ['credito', 'dinheiro']);
  doc.sales.push(returnOf(sale, [{ i: 1, qty: 1 }], [{ method: 'dinheiro', amount: -1000 }], -1000));
  assert.deepEqual(plain(P.refundMethods(P.refundRoom(sale))), ['credito']);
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
  for (const [sale, want] of cases) assert.equal(P.cancelBlock(sale), want, JSON.stringify(sale));
});
