// Recording returns and cancellations: the return record, stock moves, the
// shared number sequence, audit texts, the cash refund and the refusals.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReturns, emptyDoc, beerSale, NOW } = require('../returns-load.js');
const { plain } = require('../pos-load.js');

function shop(saleExtra = {}, user) {
  const doc = emptyDoc();
  doc.products = [{ id: 'b', name: 'Cerveja', price: 1000, cost: 650, stock: 10 }];
  doc.counters = { sale: 7, barcode: 0 };
  doc.sales = [beerSale({ userId: 'u9', commissionPct: 2, clientId: 'c1', ...saleExtra })];
  return loadReturns(doc, user);
}

test('CanReturn: the administrator, or a manager with the act', () => {
  const cases = [
    ['admin', undefined, true],
    ['gerente', undefined, true],
    ['gerente', ['custo', 'devolver'], true],
    ['gerente', ['custo', 'cancelar'], false],
    ['gerente', [], false],
    ['operador', undefined, false],
    ['operador', ['devolver'], false],
  ];
  for (const [role, acts, want] of cases) {
    const P = shop({}, { id: 'x', role });
    if (acts) P.db.settings.permissions = { acts: { [role]: acts } };
    assert.equal(P.canReturn(), want, JSON.stringify([role, acts]));
  }
  const P = shop({}, null);
  assert.equal(P.canReturn(), false);
});

test('RegisterReturn: one unit back to stock is return #8 with the discount shared out', () => {
  const P = shop({ payments: [{ method: 'credito', amount: 2700, installments: 2, feePct: 3.5 }] });
  const sale = P.db.sales[0];
  assert.equal(P.registerReturn(sale, { 0: 1 }, { reason: ' Quebrada ', method: 'credito', toStock: true, amount: 900 }), true);
  const r = P.db.sales.at(-1);
  assert.deepEqual(plain(r), {
    id: 'id1', number: 8, at: NOW, sessionId: 's1',
    items: [{ productId: 'b', name: 'Cerveja', cost: 600, qty: -1, price: 1000 }],
    subtotal: -900, discount: 0, fee: 0, service: 0, total: -900,
    payments: [{ method: 'credito', amount: -900, feePct: 3.5 }],
    change: 0, delivery: null, clientId: 'c1', userId: 'u9', commissionPct: 2,
    ret: { of: 'v1', ofNumber: 7, reason: 'Quebrada', toStock: true, lines: [{ i: 0, qty: 1 }], by: 'u1' },
  });
  assert.equal(P.retDiscount(r), 100);
  assert.equal(P.db.products[0].stock, 11);
  assert.deepEqual(plain(P.db.stockMoves), [{ id: 'id2', productId: 'b', qty: 1, type: 'estorno', cost: 650,
    note: 'Devolução da venda #7', saleId: 'id1', at: NOW }]);
  assert.deepEqual(P.rec.audits, ['Devolução #8 da venda #7 (R$\u00a09,00): Quebrada']);
  assert.deepEqual(P.rec.toasts, [['Devolução registrada (R$\u00a09,00).', false]]);
  assert.equal(P.rec.flushes, 1);
  assert.equal(P.db.counters.sale, 8);
  assert.equal(P.nextSaleNumber(), 9);
});

test('RegisterReturn: lost goods keep cost 0 and move no stock; a free line refunds nothing', () => {
  const P = shop();
  const sale = P.db.sales[0];
  assert.equal(P.registerReturn(sale, { 1: 1, 0: 2 }, { reason: 'Vencida', method: 'dinheiro', toStock: false, amount: 1800 }), true);
  const r = P.db.sales.at(-1);
  assert.deepEqual(plain(r.items), [
    { productId: 'b', name: 'Cerveja', cost: 0, qty: -2, price: 1000 },
    // The bundle's free unit was a promotion unit and goes back as one.
    { productId: 'b', name: 'Cerveja', cost: 0, qty: -1, price: 0, free: true, promo: true },
  ]);
  assert.deepEqual(plain(r.ret.lines), [{ i: 0, qty: 2 }, { i: 1, qty: 1 }]);
  assert.deepEqual(plain(r.payments), [{ method: 'dinheiro', amount: -1800, feePct: 0 }]);
  assert.equal(P.db.products[0].stock, 10);
  assert.deepEqual(plain(P.db.stockMoves), []);
  assert.deepEqual(P.rec.audits, ['Devolução #8 da venda #7 (R$\u00a018,00, perda): Vencida']);
});

test('RegisterReturn: the exchange keeps the given payments and audits as an exchange', () => {
  const P = shop();
  const sale = P.db.sales[0];
  const payments = [{ method: 'troca', amount: -1500 }, { method: 'dinheiro', amount: -300 }];
  const ok = P.registerReturn(sale, { 0: 2 }, {
    reason: 'Troca: tamanho', toStock: true, amount: 1800, payments, exchange: true, silent: true,
  });
  assert.equal(ok, true);
  const r = P.db.sales.at(-1);
  assert.deepEqual(plain(r.payments), payments);
  assert.equal(r.ret.exchange, true);
  assert.equal(r.total, -1800);
  assert.match(P.rec.audits[0], /^Troca: devolução #8 da venda #7 \(R\$\s18,00\): Troca: tamanho$/);
  assert.deepEqual(P.rec.toasts, []);
});

test('RegisterReturn: refusals change nothing', () => {
  const cases = [
    // [set-up, qty, toast]
    [(P) => { P.db.sessions[0].closedAt = 5; }, { 0: 1 }, 'Abra o caixa para registrar a devolução.'],
    [(P) => { P.db.sales[0].canceled = true; }, { 0: 1 }, 'Esta venda não aceita devolução.'],
    [() => {}, {}, 'Informe a quantidade de pelo menos um item.'],
    [() => {}, { 0: 0, 5: 2 }, 'Informe a quantidade de pelo menos um item.'],
  ];
  for (const [setUp, qty, want] of cases) {
    const P = shop();
    setUp(P);
    const before = JSON.stringify(P.db);
    assert.equal(P.registerReturn(P.db.sales[0], qty, { reason: 'abc', method: 'dinheiro', toStock: true }), false);
    assert.equal(JSON.stringify(P.db), before, want);
    assert.deepEqual(P.rec.toasts, [[want, true]]);
  }
});

test('RegisterReturn: units beyond what is left are refused, not trimmed', () => {
  const P = shop();
  const sale = P.db.sales[0];
  assert.equal(P.registerReturn(sale, { 0: 2 }, { reason: 'abc', method: 'dinheiro', toStock: true }), true);
  const before = JSON.stringify(P.db);
  assert.equal(P.registerReturn(sale, { 0: 2 }, { reason: 'abc', amount: 1800, toStock: true, exchange: true }), false);
  assert.equal(JSON.stringify(P.db), before);
  assert.deepEqual(P.rec.toasts.at(-1), ['Quantidade maior do que resta para devolver nesta venda.', true]);
  assert.equal(P.registerReturn(sale, { 0: 1 }, { reason: 'abc', method: 'dinheiro', toStock: true }), true);
  assert.deepEqual(plain(P.db.sales.slice(1).map((r) => [r.number, r.ret.lines[0].qty, r.total])),
    [[8, 2, -1800], [9, 1, -900]]);
  assert.equal(P.db.products[0].stock, 13);
});

test('CancelSale: stock back, free lines included, and the marks', () => {
  const P = shop();
  const sale = P.db.sales[0];
  assert.equal(P.cancelSale(sale, { reason: ' Cliente desistiu ', refundCash: 0 }), true);
  assert.equal(P.db.products[0].stock, 14);
  assert.deepEqual(plain(P.db.stockMoves.map((m) => [m.qty, m.type, m.note, m.saleId])),
    [[3, 'estorno', 'Cancelamento da venda #7', 'v1'], [1, 'estorno', 'Cancelamento da venda #7', 'v1']]);
  assert.deepEqual([sale.canceled, sale.canceledAt, sale.cancelReason, sale.canceledBy], [true, NOW, 'Cliente desistiu', 'u1']);
  assert.deepEqual(P.rec.audits, ['Cancelou a venda #7: Cliente desistiu']);
  assert.deepEqual(P.rec.toasts, [['Venda #7 cancelada.', false]]);
  assert.deepEqual(plain(P.db.sessions[0].moves || []), []);
  assert.equal(P.rec.flushes, 1);
  assert.equal(P.cancelSale(sale, {}), false);
  assert.deepEqual(P.rec.toasts.at(-1), ['A venda #7 já está cancelada.', true]);
  assert.equal(P.db.products[0].stock, 14);
});

test('CancelSale: a sale of a closed drawer takes its cash from the open one', () => {
  const P = shop({ sessionId: 'old', payments: [{ method: 'dinheiro', amount: 5000 }], change: 2300 });
  P.db.sessions = [{ id: 'old', openedAt: 1, closedAt: 2, moves: [] }, { id: 's2', openedAt: 3 }];
  const sale = P.db.sales[0];
  const refund = P.cancelRefundNow(sale);
  assert.equal(refund, 2700);
  assert.equal(P.cancelSale(sale, { reason: '', refundCash: refund }), true);
  assert.deepEqual(plain(P.db.sessions[1].moves),
    [{ type: 'sangria', amount: 2700, note: 'Estorno da venda #7', at: NOW, by: 'u1' }]);
  assert.deepEqual(plain(P.db.sessions[0].moves), []);
  assert.deepEqual(P.rec.audits, ['Cancelou a venda #7']);
  assert.equal(P.sessionSummary(P.db.sessions[1]).bleed, 2700);
});

test('CancelSale: a cash refund with no drawer open is refused', () => {
  const P = shop({ sessionId: 'old' });
  P.db.sessions = [{ id: 'old', openedAt: 1, closedAt: 2 }];
  const before = JSON.stringify(P.db);
  assert.equal(P.cancelSale(P.db.sales[0], { reason: 'abc', refundCash: 2700 }), false);
  assert.equal(JSON.stringify(P.db), before);
  assert.match(P.rec.toasts[0][0], /^Abra o caixa para registrar a devolução de R\$\s27,00 em dinheiro desta venda\.$/);
});
