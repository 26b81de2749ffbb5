// The cash flow: card money by settlement day, cash net of change, receipts,
// paid bills, open bills by due date, day rows and the export.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFinance, at } = require('../finance-load.js');

const DAY = 86400000;
const plain = (v) => JSON.parse(JSON.stringify(v));

test('FlowData: a 3-instalment credit sale with a 30-day term arrives later, each part with its fee', () => {
  const c = loadFinance();
  const soldAt = at(2026, 3, 2, 10);
  const doc = { sales: [{ id: 'v', at: soldAt, total: 10000, payments: [
    { method: 'credito', amount: 10000, installments: 3, feePct: 3, days: 30 }] }] };
  const onSaleDay = c.flowData(doc, '2026-03-02', '2026-03-02', soldAt + 60000);
  assert.deepEqual([onSaleDay.inflows, onSaleDay.outflows, onSaleDay.rows.length], [0, 0, 0]);
  assert.deepEqual(plain(onSaleDay.card), { d7: 0, d30: 3233, later: 6467, n: 3 });

  const later = c.flowData(doc, '2026-03-01', '2026-06-30', soldAt + 100 * DAY);
  assert.deepEqual(plain(later.byMethod), { credito: 10000 });
  assert.deepEqual([later.inflows, later.fees, later.outflows, later.balance], [10000, 300, 300, 9700]);
  assert.deepEqual(plain(later.rows.map((r) => [r.day, r.inflow, r.outflow, r.acc])), [
    [c.isoDay(soldAt + 30 * DAY), 3333, 100, 3233],
    [c.isoDay(soldAt + 60 * DAY), 3333, 100, 6466],
    [c.isoDay(soldAt + 90 * DAY), 3334, 100, 9700],
  ]);
  assert.equal(later.card.n, 0);
  // Money still to come is sorted by how soon it arrives, whatever the period.
  const soon = c.flowData(doc, '2020-01-01', '2020-01-01', soldAt + 25 * DAY);
  assert.deepEqual(plain(soon.card), { d7: 3233, d30: 0, later: 6467, n: 3 });
  const mid = c.flowData(doc, '2020-01-01', '2020-01-01', soldAt + 45 * DAY);
  assert.deepEqual(plain(mid.card), { d7: 0, d30: 3233, later: 3234, n: 2 });
});

test('FlowData: cash net of change, immediate card fees, receipts and paid bills by day', () => {
  const c = loadFinance();
  const d1 = at(2026, 5, 4, 9);
  const d2 = at(2026, 5, 6, 20);
  const doc = {
    sales: [
      { id: 'a', at: d1, total: 3700, change: 1300, payments: [{ method: 'dinheiro', amount: 5000 }] },
      // Recorded before terms existed: the debit counts on the sale day, its fee as an outflow.
      { id: 'b', at: d2, total: 2000, payments: [{ method: 'debito', amount: 2000, feePct: 2 }] },
      { id: 'x', at: d2, total: 8000, canceled: true, payments: [{ method: 'pix', amount: 8000 }] },
    ],
    receipts: [{ id: 'r', at: d2, method: 'pix', amount: 1500 }],
    payables: [{ id: 'p', amount: 9000, paidAt: d1 + 3600000 }, { id: 'q', amount: 500, paidAt: at(2026, 6, 1) }],
    // Supplies and bleeds never enter the flow.
    sessions: [{ id: 's', opening: 0, moves: [{ type: 'sangria', amount: 9000, at: d1 }] }],
  };
  const f = c.flowData(doc, '2026-05-01', '2026-05-31', at(2026, 6, 10));
  assert.deepEqual(plain(f.byMethod), { dinheiro: 3700, debito: 2000 });
  assert.deepEqual([f.receipts, f.nReceipts, f.paid.n, f.paid.amount, f.fees], [1500, 1, 1, 9000, 40]);
  assert.deepEqual([f.inflows, f.outflows, f.balance, f.days, f.avg], [7200, 9040, -1840, 31, 232]);
  assert.deepEqual(plain(f.rows.map((r) => [r.day, r.inflow, r.outflow, r.balance, r.acc])),
    [['2026-05-04', 3700, 9000, -5300, -5300], ['2026-05-06', 3500, 40, 3460, -1840]]);
  assert.deepEqual(plain(c.flowCsvRows(f.rows)), [['Dia', 'Entradas', 'Saidas', 'SaldoDoDia', 'Acumulado'],
    ['2026-05-04', '37.00', '90.00', '-53.00', '-53.00'], ['2026-05-06', '35.00', '0.40', '34.60', '-18.40']]);
  assert.equal(c.flowData(doc, '2026-05-04', '2026-05-04', 0).days, 1);
});

test('FlowOpenBills: overdue, next 7 days, 8 to 30 days, after 30 days', () => {
  const c = loadFinance();
  const now = at(2026, 1, 10, 15);
  const bill = (due, amount, paidAt = null) => ({ due, amount, paidAt });
  const list = [bill('2026-01-09', 100), bill('2026-01-10', 200), bill('2026-01-17', 300), bill('2026-01-18', 400),
    bill('2026-02-09', 500), bill('2026-02-10', 600), bill('2025-12-01', 999, 5)];
  assert.deepEqual(plain(c.flowOpenBills(list, now)), {
    overdue: { n: 1, amount: 100 }, d7: { n: 2, amount: 500 }, d30: { n: 2, amount: 900 }, later: { n: 1, amount: 600 },
  });
});

test('DefaultFlowPeriod: the first of the month to today', () => {
  const c = loadFinance();
  assert.deepEqual(plain(c.defaultFlowPeriod(at(2026, 12, 15, 1))), { from: '2026-12-01', to: '2026-12-15' });
});

test('FlowData: money given back to a card is an outflow of its own; other refunds stay with their method', () => {
  const c = loadFinance();
  const d = at(2026, 5, 4, 15);
  const doc = { sales: [
    { id: 'v', at: d, total: 10000, payments: [{ method: 'credito', amount: 6000 }, { method: 'pix', amount: 4000 }] },
    { id: 'r1', ret: 'v', at: d + 3600000, total: -2500, payments: [{ method: 'credito', amount: -2500 }] },
    { id: 'r2', ret: 'v', at: d + 7200000, total: -700, payments: [{ method: 'debito', amount: -700 }] },
    { id: 'r3', ret: 'v', at: d + 7200000, total: -1000, payments: [{ method: 'pix', amount: -1000 }] },
  ] };
  const f = c.flowData(doc, '2026-05-04', '2026-05-04', at(2026, 5, 5));
  assert.deepEqual(plain(f.byMethod), { credito: 6000, pix: 3000 });
  assert.deepEqual([f.cardRefunds, f.inflows, f.outflows, f.balance], [3200, 9000, 3200, 5800]);
  assert.deepEqual(plain(f.rows.map((r) => [r.day, r.inflow, r.outflow])), [['2026-05-04', 9000, 3200]]);
});

// The fee of a refund is the card company's fee on what went back: a fee
// returned, netted on the refund's own line, never a negative fee total.
test('FlowData: a refunded card sale\'s fee is netted on the refund, fees never below zero', () => {
  const c = loadFinance();
  const sold = at(2026, 5, 4, 15);
  const back = at(2026, 5, 6, 11);
  const sale = { id: 'v', at: sold, total: 5000, payments: [{ method: 'debito', amount: 5000, feePct: 2 }] };
  const refund = (method, amount, feePct) => ({ id: 'r', ret: { of: 'v' }, at: back, total: -amount,
    payments: [{ method, amount: -amount, ...(feePct === undefined ? {} : { feePct }) }] });
  // [label, refund, day, fees, card refunds, by method, outflows]
  const cases = [
    ['debit refund on its own day', refund('debito', 1500, 2), '2026-05-06', 0, 1500 - 30, {}, 1470],
    ['refund without a stored fee', refund('debito', 1500), '2026-05-06', 0, 1500, {}, 1500],
    ['the sale and its refund in one period', refund('debito', 1500, 2), '2026-05-04..2026-05-06',
      Math.round(5000 * 0.02), 1470, { debito: 5000 }, 100 + 1470],
    ['a Pix refund that carried a fee stays with its method', refund('pix', 1000, 1), '2026-05-06', 0, 0,
      { pix: -1000 + 10 }, 0],
  ];
  for (const [label, r, days, fees, cardRefunds, byMethod, outflows] of cases) {
    const [from, to] = days.includes('..') ? days.split('..') : [days, days];
    const f = c.flowData({ sales: [sale, r] }, from, to, at(2026, 6, 1));
    assert.deepEqual([f.fees, f.cardRefunds, plain(f.byMethod), f.outflows], [fees, cardRefunds, byMethod, outflows], label);
    assert.ok(f.rows.every((row) => row.outflow >= 0), label);
    // The balance is what it was before the netting: the same money.
    const gross = Object.values(byMethod).reduce((t, v) => t + v, 0);
    assert.equal(f.balance, gross - outflows, label);
  }
});
