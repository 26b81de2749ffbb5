// One shop day mixing change, split payments, a return, an exchange, cash on
// delivery, a bill paid from the drawer, a supply and a cancellation: every
// module that reports the day's money must agree with the drawer.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = [
  'ui/app/frame/money.js', 'ui/app/cash/register-session.js', 'ui/app/cash/closings.js',
  'ui/app/cash/reports-figures.js', 'ui/app/cash/finance-dre.js', 'ui/app/cash/finance-flow.js',
  'ui/app/counter/deliveries-cod.js',
  // The closing's blindness, asked as the dashboard asks it.
  'ui/app/access/permissions.js',
];
// Names on paths these tests never take.
const UNREACHED = [
  'db', 'currentUser', 'readStoredDb', 'invoke', 'PAGE_TOKEN', 'errText', 'changeSetOut', 'savedState',
  'prependStored', 'isSaveRefusal', 'saveInFlight', 'saveDirty', 'persistNow', 'recoverAfterDenied', 'reportError',
  'toast',
];

// Local instant on Monday 14 December 2026.
function at(h, m = 0) {
  return new Date(2026, 11, 14, h, m).getTime();
}
const NOW = at(21);
const DAY = '2026-12-14';

const plain = (v) => JSON.parse(JSON.stringify(v));
const pay = (method, amount, more = {}) => ({ method, amount, ...more });
function sale(id, h, total, payments, more = {}) {
  return { id, number: Number(id.replace(/\D/g, '')) || 0, at: at(h), sessionId: 'cx', items: [],
    subtotal: total, discount: 0, fee: 0, service: 0, total, payments, change: 0, delivery: null, ...more };
}

function dayDoc() {
  return {
    users: [], clients: [], products: [], stockMoves: [], settings: { storeName: 'Adega' },
    sessions: [{ id: 'cx', openedAt: at(8), opening: 10000, moves: [
      { type: 'suprimento', amount: 5000, note: 'Troco', at: at(9) }] }],
    receipts: [{ id: 'rc1', sessionId: 'cx', method: 'dinheiro', amount: 700, at: at(16) }],
    payables: [{ id: 'b1', description: 'Gelo', amount: 2500, due: DAY, paidAt: null }],
    sales: [
      // Cash with change.
      sale('s1', 10, 3700, [pay('dinheiro', 5000)], { change: 1300,
        items: [{ productId: 'p1', name: 'Vinho', qty: 2, price: 1850, cost: 1000 }] }),
      // Split cash and Pix with change, and a service charge.
      sale('s2', 11, 4500, [pay('dinheiro', 3000), pay('pix', 2000)], { change: 500, service: 500 }),
      // Cash on delivery, still with the courier.
      sale('s3', 12, 2000, [pay('dinheiro', 2000)], { delivery: { cod: true, deliverer: 'Rui', status: 'entregue' } }),
      // Credit in 3 with a fee, paid by the card company later.
      sale('s4', 13, 10000, [pay('credito', 10000, { installments: 3, feePct: 3, days: 30 })]),
      // Return of part of s1, refunded in cash.
      sale('r5', 14, -1000, [pay('dinheiro', -1000)], { ret: { of: 's1', lines: [] },
        items: [{ productId: 'p1', name: 'Vinho', qty: -1, price: 1000, cost: 1000 }] }),
      // Exchange: 1,500 of credit against 1,200 of new goods, 300 back in cash.
      sale('r6', 15, -1500, [pay('troca', -1200), pay('dinheiro', -300)], { ret: { of: 's2', exchange: true } }),
      sale('s7', 15, 1200, [pay('troca', 1200)], { exch: { of: 's2', back: 300 } }),
      // Cancelled within the session: counts nowhere.
      sale('s8', 17, 800, [pay('dinheiro', 800)], { canceled: true, canceledAt: at(17, 5) }),
    ],
  };
}

function load(doc) {
  const ctx = loadTested(FILES, { Intl }, { unreached: UNREACHED });
  ctx.db = doc;
  ctx.currentUser = { id: 'u1', name: 'Ana', role: 'admin' };
  return ctx;
}

// Cash net of change and refunds: 3700 + 2500 + 2000 - 1000 - 300.
const CASH_SALES = 6900;
// Revenue without the service charge (500) nor the cancelled sale.
const NET_REVENUE = 18400;

test('the drawer, the dashboard, the reports and the finance screens agree on one day', () => {
  const doc = dayDoc();
  const ctx = load(doc);
  const s = doc.sessions[0];
  const move = ctx.payBill(doc.payables[0], s, true, 'u1', at(18));
  assert.equal(move.amount, 2500);

  const x = ctx.sessionSummary(s);
  assert.equal(x.cashIn, CASH_SALES);
  assert.equal(x.expected, 10000 + CASH_SALES + 700 + 5000 - 2500);
  assert.equal(x.revenue, NET_REVENUE + 500);
  assert.equal(x.nSales, 5);
  assert.deepEqual({ ...x.byMethod }, { dinheiro: CASH_SALES, pix: 2000, credito: 10000 });
  assert.equal(ctx.dashDrawer(doc, ctx.blindClose()), x.expected);

  const d = ctx.dashFigures(doc, NOW);
  assert.equal(d.revenue, NET_REVENUE);
  assert.equal(d.count, x.nSales);
  assert.deepEqual(plain(d.mix).map((r) => [r.method, r.value]), [['credito', 10000], ['dinheiro', CASH_SALES], ['pix', 2000]]);
  assert.deepEqual({ count: d.canceled.count, total: d.canceled.total }, { count: 1, total: 800 });

  const r = ctx.reportFigures(doc, DAY, DAY);
  assert.equal(r.revenue, NET_REVENUE);
  assert.equal(r.count, x.nSales);
  assert.deepEqual(plain(r.methods).map((m) => [m.method, m.value]), Object.entries(x.byMethod).sort((a, b) => b[1] - a[1]));
  assert.equal(r.canceledTotal, d.canceled.total);

  const dre = ctx.dreFigures(doc, DAY, DAY);
  assert.equal(dre.revenue, NET_REVENUE);
  assert.equal(dre.expenses, 2500);
  assert.equal(dre.cmv, 1000);
  assert.equal(d.cost, dre.cmv);
  assert.equal(r.cost, dre.cmv);

  const f = ctx.flowData(doc, DAY, DAY, NOW);
  assert.equal(f.byMethod.dinheiro, CASH_SALES);
  assert.equal(f.byMethod.troca || 0, 0);
  assert.equal(f.receipts, 700);
  assert.equal(f.paid.amount, 2500);
  assert.equal(f.card.d30 + f.card.later + f.card.d7, 10000 - 300);

  const closed = ctx.closingRow({ ...s, closedAt: at(22), counted: x.expected, expectedAtClose: x.expected });
  assert.equal(closed.diff, 0);
  assert.equal(closed.summary.revenue, x.revenue);
});

test('cash on delivery owed by the courier is the cash of the sale, and settles to 0', () => {
  const doc = dayDoc();
  const ctx = load(doc);
  assert.equal(ctx.codPendingAll(), 2000);
  const r = ctx.settleDeliveries(ctx.codToSettle('Rui'), 2000, 'u1', at(19));
  assert.deepEqual({ ...r }, { owed: 2000, got: 2000, diff: 0 });
  assert.equal(ctx.codPendingAll(), 0);
  assert.equal(ctx.sessionSummary(doc.sessions[0]).cashIn, CASH_SALES);
});

test('a return with a shared-out discount rounds the half centavo upward', () => {
  const doc = dayDoc();
  const ctx = load(doc);
  // 4 x 2,50 with 0,70 off: one unit back is 250 x 930 / 1000 = 232.5.
  const s = { items: [{ productId: 'p', name: 'Água', qty: 4, price: 250, cost: 100 }],
    subtotal: 1000, discount: 70, total: 930 };
  const cases = [[{ 0: 1 }, 233], [{ 0: 2 }, 465], [{ 0: 4 }, 930]];
  for (const [qty, want] of cases) assert.equal(ctx.returnAmount(doc.sales, s, qty), want, JSON.stringify(qty));
});

test('cancelling a sale of a closed drawer refunds only cash that reached a drawer', () => {
  const ctx = load(dayDoc());
  const cod = (settled) => ({ cod: true, deliverer: 'Rui', status: 'entregue', ...(settled ? { settled: { owed: 2000 } } : {}) });
  const cases = [
    ['at the counter, change off', { sessionId: 'old', payments: [pay('dinheiro', 5000)], change: 1300, delivery: null }, 3700],
    ['cash on delivery still with the courier', { sessionId: 'old', payments: [pay('dinheiro', 2000)], delivery: cod(false) }, 0],
    ['cash on delivery settled', { sessionId: 'old', payments: [pay('dinheiro', 2000)], delivery: cod(true) }, 2000],
    ['a sale of the open drawer', { sessionId: 'cx', payments: [pay('dinheiro', 2000)], delivery: null }, 0],
  ];
  for (const [name, s, want] of cases) assert.equal(ctx.cancelRefund(s, 'cx'), want, name);
});
