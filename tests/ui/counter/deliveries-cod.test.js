// Cash on delivery: what couriers still owe, grouped for the screen, and the
// settlement with its difference on the first sale only.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDeliveries, plain } = require('../deliveries-load.js');

function codSale(id, at, total, payments, delivery, extra = {}) {
  const paid = payments.reduce((t, p) => t + p.amount, 0);
  return { id, number: at, at, total, payments, change: Math.max(0, paid - total),
    delivery: { address: `Rua ${id}`, status: 'pendente', cod: true, ...delivery }, ...extra };
}
const cash = (amount) => ({ method: 'dinheiro', amount, installments: 1, feePct: 0 });
const pix = (amount) => ({ method: 'pix', amount, installments: 1, feePct: 0 });

test('a courier owes the cash of an unsettled cash-on-delivery sale, net of change', () => {
  const D = loadDeliveries();
  const cases = [
    ['cash 100 for 80', codSale('a', 1, 8000, [cash(10000)], {}), 8000],
    ['cash and pix', codSale('b', 2, 8000, [cash(3000), pix(5000)], {}), 3000],
    ['pix only', codSale('c', 3, 8000, [pix(8000)], {}), 0],
    ['not cash on delivery', codSale('d', 4, 8000, [cash(8000)], { cod: undefined }), 0],
    ['settled', codSale('e', 5, 8000, [cash(8000)], { settled: { at: 1, by: 'u', owed: 8000 } }), 0],
    ['canceled', codSale('f', 6, 8000, [cash(8000)], {}, { canceled: true }), 0],
    ['no delivery', { id: 'g', payments: [cash(100)], change: 0, delivery: null }, 0],
  ];
  for (const [name, sale, want] of cases) assert.equal(D.codOwed(sale), want, name);
  D.db.sales = cases.map((c) => c[1]);
  assert.equal(D.codPendingAll(), 11000);
});

test('goods refused at the door: the courier owes the cash less what its returns paid back in cash', () => {
  const sale = codSale('a', 1, 9600, [cash(10000)], { deliverer: 'Rafa', status: 'entregue' });
  const back = (id, payments) => ({ id, ret: { of: 'a', lines: [] }, payments, total: -1500, items: [] });
  const cases = [
    ['no return', [], 9600],
    ['the refused item refunded in cash', [back('r1', [cash(-1500)])], 8100],
    ['refunded by Pix: the courier still brings the cash', [back('r1', [pix(-1500)])], 9600],
    ['turned into exchange credit', [back('r1', [{ method: 'troca', amount: -1500 }])], 9600],
    ['exchange credit with cash handed back', [back('r1', [{ method: 'troca', amount: -1000 }, cash(-500)])], 9100],
    ['two cash returns', [back('r1', [cash(-1500)]), back('r2', [cash(-8100)])], 0],
    ['more than the cash', [back('r1', [cash(-9000)]), back('r2', [cash(-1500)])], 0],
  ];
  for (const [name, returns, owed] of cases) {
    const D = loadDeliveries({ sales: [sale, ...returns] });
    assert.equal(D.codOwed(sale), owed, name);
    assert.equal(D.codPendingAll(), owed, `${name}: the return itself owes nothing`);
  }
});

test('the cash with couriers is grouped by name, delivered apart from on the way', () => {
  const sales = [
    codSale('a', 1, 5000, [cash(5000)], { deliverer: 'Rafa', status: 'entregue' }),
    codSale('b', 2, 3000, [cash(3000)], { deliverer: 'Rafa', status: 'em rota' }),
    codSale('c', 3, 2000, [cash(2000)], { status: 'entregue' }),
    codSale('d', 4, 1000, [cash(1000)], { deliverer: 'Ávila', status: 'pendente' }),
    codSale('e', 5, 1000, [pix(1000)], { deliverer: 'Zé', status: 'entregue' }),
  ];
  const D = loadDeliveries({ sales });
  const groups = D.codByCourier().map((g) => [g.name, g.todo.map((s) => s.id), g.moving.map((s) => s.id)]);
  assert.deepEqual(plain(groups), [['Ávila', [], ['d']], ['Rafa', ['a'], ['b']], ['Sem entregador', ['c'], []]]);
  assert.deepEqual(D.codToSettle('Rafa').map((s) => s.id).join(), 'a');
  assert.equal(D.codToSettle('Zé').length, 0);
});

test('settling 50 + 30 with 75 received keeps -5 on the first sale only', () => {
  const sales = [
    codSale('new', 20, 3000, [cash(3000)], { deliverer: 'Rafa', status: 'entregue' }),
    codSale('old', 10, 5000, [cash(5000)], { deliverer: 'Rafa', status: 'entregue' }),
  ];
  const D = loadDeliveries({ sales });
  const list = D.codToSettle('Rafa');
  assert.deepEqual(list.map((s) => s.id).join(), 'old,new', 'oldest first');
  const r = D.settleDeliveries(list, 7500, 'u1', 999);
  assert.deepEqual(plain(r), { owed: 8000, got: 7500, diff: -500 });
  assert.deepEqual(plain(sales[1].delivery.settled), { at: 999, by: 'u1', owed: 5000, diff: -500 });
  assert.deepEqual(plain(sales[0].delivery.settled), { at: 999, by: 'u1', owed: 3000 });
  assert.equal(D.codPendingAll(), 0);
  assert.equal(D.settleAuditText('Rafa', 2, r).replace(/\u00a0/g, ' '),
    'Acerto com Rafa: 2 entrega(s), a receber R$ 80,00, recebido R$ 75,00 (diferença -R$ 5,00)');
});

test('an exact settlement records no difference; the dialog line says what is off', () => {
  const sales = [codSale('a', 1, 5000, [cash(10000)], { deliverer: 'Rafa', status: 'entregue' })];
  const D = loadDeliveries({ sales });
  const r = D.settleDeliveries(sales, 5000, 'u1', 1);
  assert.deepEqual(plain(sales[0].delivery.settled), { at: 1, by: 'u1', owed: 5000 });
  assert.equal(D.settleAuditText('Rafa', 1, r).replace(/\u00a0/g, ' '),
    'Acerto com Rafa: 1 entrega(s), a receber R$ 50,00, recebido R$ 50,00');
  const nb = (t) => t.replace(/\u00a0/g, ' ');
  assert.equal(nb(D.settleDiffText(8000, 7500)), 'Faltam R$ 5,00 no acerto.');
  assert.equal(nb(D.settleDiffText(8000, 8100)), 'Sobram R$ 1,00: confira.');
  assert.equal(D.settleDiffText(8000, 8000), '');
});
