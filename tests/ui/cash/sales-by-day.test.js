// The sales index stays exact: after each change the program makes to the
// sales, the dashboard, income statement, cash-session, cash flow, yearly
// summary and closings figures equal those worked out over the whole list
// without it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDash, emptyDoc, at, plain } = require('../dash-load.js');
const { loadFinance } = require('../finance-load.js');
const { loadCash } = require('../cash-load.js');

function sale(id, when, total, more = {}) {
  return { id, number: Number(id.slice(1)) || 0, at: when, sessionId: 'cx1', total, subtotal: total, discount: 0,
    items: [{ productId: 'p1', name: 'Cerveja', qty: 1, price: total, cost: 100 }],
    payments: [{ method: 'dinheiro', amount: total }], ...more };
}

const credit = (amount, installments, days) => ({ method: 'credito', amount, installments, feePct: 2.5, days });

// How each hour of the day is paid: cash, credit in three parts five days
// apart, debit the next day, cash with change. The first week went to a
// register closed in the night after it.
const PAID_AT = {
  7: () => ({}),
  12: (total) => ({ payments: [credit(total, 3, 5)] }),
  19: (total) => ({ payments: [{ method: 'debito', amount: total, installments: 1, feePct: 1, days: 1 }] }),
  23: (total) => ({ change: 500, payments: [{ method: 'dinheiro', amount: total + 500 }] }),
};

// Three weeks of sales, a few a day, in time order.
function history() {
  const sales = [];
  for (let d = 1; d <= 21; d++) {
    for (const h of [7, 12, 19, 23]) {
      const total = 1000 + d * 10 + h;
      sales.push(sale(`s${sales.length + 1}`, at(d, h), total, { sessionId: d <= 7 ? 'cx0' : 'cx1', ...PAID_AT[h](total) }));
    }
  }
  return sales;
}

const CHANGES = [
  ['a sale rung up now', (db) => db.sales.push(sale('n1', at(21, 23, 30), 2500))],
  ['a sale after midnight, before the business day ends at 06:00', (db) => db.sales.push(sale('n2', at(22, 2), 700))],
  ['a return recorded', (db) => db.sales.push(sale('r1', at(22, 2, 30), -500,
    { ret: { saleId: 'n1', number: 0 }, payments: [{ method: 'dinheiro', amount: -500 }] }))],
  ['a return paid back on the card', (db) => db.sales.push(sale('r2', at(22, 2, 40), -1100,
    { ret: { saleId: 's82', number: 0 }, payments: [{ method: 'credito', amount: -1100 }] }))],
  ['a bill paid in the night', (db) => db.payables.push({ id: 'b2', description: 'Guia DAS', amount: 3000,
    due: '2026-12-21', paidAt: at(22, 2, 45) })],
  ['a sale canceled', (db) => Object.assign(db.sales.find((s) => s.id === 's80'), {
    canceled: true, canceledAt: at(22, 3), cancelReason: 'erro', canceledBy: 'u1' })],
  ['a card sale canceled while its money is still to come', (db) => Object.assign(db.sales.find((s) => s.id === 's78'), {
    canceled: true, canceledAt: at(22, 3, 5), cancelReason: 'erro', canceledBy: 'u1' })],
  ['a card sale in twelve monthly parts, longer than any before', (db) => db.sales.push(sale('n5', at(22, 3, 10), 12000,
    { payments: [credit(12000, 12, 30)] }))],
  ['a client paying off a tab', (db) => db.receipts.push({ id: 'c1', at: at(22, 3, 15), sessionId: 'cx1', clientId: 'k1',
    method: 'pix', amount: 800 })],
  ['the register closed', (db) => Object.assign(db.sessions[0], { closedAt: at(22, 3, 20), closedBy: 'u1', counted: 90000 })],
  ['a sale at 01:00 on new year\'s day', (db) => db.sales.push(sale('n6', at(32, 1), 4000))],
  ['a sale stored with an older instant', (db) => db.sales.push(sale('n3', at(20, 13), 900, { sessionId: 'cx2' }))],
  ['a record without an instant', (db) => db.sales.push(sale('n4', undefined, 100))],
  ['a backup imported', (db, ctx) => { ctx.db = JSON.parse(JSON.stringify(db)); }],
];

const FLOW_PERIODS = [['2026-12-15', '2026-12-21'], ['2026-12-01', '2026-12-21'], ['2026-12-21', '2026-12-21'],
  ['2027-01-01', '2027-01-31']];
const CLOSING_PERIODS = [['2026-12-01', '2026-12-31'], ['2026-12-07', '2026-12-07'], ['2026-12-21', '2026-12-21']];

// The document as the index never sees it: each read of its sales gives a
// new copy of the list.
function unindexedView(doc) {
  return { ...doc, get sales() { return doc.sales.slice(); } };
}

// The screens that read the document they are given.
function docFigures(dash, fin, doc, now) {
  return {
    dash: plain(dash.dashFigures(doc, now)),
    dre: plain(fin.dreFigures(doc, '2026-12-15', '2026-12-22')),
    ...Object.fromEntries(FLOW_PERIODS.map(([a, b]) => [`cash flow ${a}..${b}`, plain(fin.flowData(doc, a, b, now))])),
    'summary 2026': plain(fin.declData(doc, 2026)),
    'summary 2027': plain(fin.declData(doc, 2027)),
    'summary years': plain(fin.declYears(doc.sales, 2026, 2026)),
  };
}

// The screens that read the program's document.
function globalFigures(cash) {
  return Object.fromEntries(CLOSING_PERIODS.map(([a, b]) => [`closings ${a}..${b}`, plain(cash.closingRows(cash.db.sessions, a, b))]));
}

// Each figure with the document as it is, and as the index never sees it.
function figures(dash, fin, cash, now) {
  const doc = dash.db;
  const view = unindexedView(doc);
  // The index is kept over the program's document, as in the page.
  fin.db = doc;
  const indexed = docFigures(dash, fin, doc, now);
  const unindexed = docFigures(dash, fin, view, now);
  cash.db = doc;
  Object.assign(indexed, globalFigures(cash));
  cash.db = view;
  Object.assign(unindexed, globalFigures(cash));
  cash.db = doc;
  return Object.fromEntries(Object.keys(indexed).map((k) => [k, [indexed[k], unindexed[k]]]));
}

test('SalesByDay: every figure equals the one over the whole list after each change', () => {
  const doc = { ...emptyDoc(), sales: history(), stockMoves: [],
    sessions: [{ id: 'cx1', openedAt: at(8, 6), opening: 5000 },
      { id: 'cx0', openedAt: at(1, 6), opening: 5000, closedAt: at(8, 1), closedBy: 'u1', counted: 20000, openedBy: 'u1' }],
    payables: [{ id: 'b1', description: 'Aluguel', amount: 150000, due: '2026-12-10', paidAt: at(10, 9) }],
    users: [{ id: 'u1', name: 'Ana' }] };
  const dash = loadDash(doc);
  const fin = loadFinance(doc);
  const cash = loadCash(doc);
  const now = at(22, 3, 30);
  const check = (label) => {
    const f = figures(dash, fin, cash, now);
    for (const [name, [indexed, unindexed]] of Object.entries(f)) assert.deepEqual(indexed, unindexed, `${label}: ${name}`);
    const sales = dash.db.sales;
    for (const [a, b] of [[at(22, 6), Infinity], [at(21, 6), at(22, 5, 59)], [at(3, 0), at(3, 0)], [-Infinity, Infinity]]) {
      const want = sales.filter((s) => s && Number(s.at) >= a && Number(s.at) <= b).map((s) => s.id);
      assert.deepEqual(Array.from(dash.salesBetween(sales, a, b), (s) => s.id), want, `${label}: ${a}..${b}`);
    }
    for (const id of ['cx1', 'cx2', 'none']) {
      const want = sales.filter((s) => s.sessionId === id).map((s) => s.id);
      assert.deepEqual(Array.from(dash.salesOfSession(sales, id), (s) => s.id), want, `${label}: session ${id}`);
    }
    assert.deepEqual(plain(dash.sessionSummary(dash.db.sessions[0])).sales.map((s) => s.id),
      sales.filter((s) => s.sessionId === 'cx1' && !s.canceled).map((s) => s.id), `${label}: session summary`);
  };
  check('start');
  for (const [label, change] of CHANGES) {
    change(dash.db, dash);
    check(label);
  }
  // The night sale belongs to the business day that began at 06:00 on the 21st.
  assert.ok(plain(dash.dashFigures(dash.db, now)).sales.some((s) => s.id === 'n2'));
  // The figures compared above are not empty ones.
  const f = figures(dash, fin, cash, now);
  assert.ok(f['cash flow 2027-01-01..2027-01-31'][0].byMethod.credito > 0);
  assert.ok(f['summary 2027'][0].n === 1 && f['summary years'][0].includes(2027));
  assert.deepEqual(f['closings 2026-12-07..2026-12-07'][0].map((r) => r.session.id), ['cx0']);
});

// A document as it comes from a load: the index is built over the whole list
// in one go, in time order or not, with records without an instant between
// and the sales of a session not all together.
test('SalesByDay: an index built over a loaded list finds what a scan of the list finds', () => {
  const cases = [
    ['in time order', [[1, 'cx1'], [2, 'cx1'], [3, 'cx2'], [4, 'cx2']]],
    ['equal instants', [[1, 'cx1'], [2, 'cx1'], [2, 'cx2'], [2, 'cx1'], [3, 'cx2']]],
    ['out of order right after a record without an instant', [[5, 'cx1'], [undefined, 'cx1'], [3, 'cx1'], [6, 'cx2']]],
    ['out of order at the end', [[1, 'cx1'], [2, 'cx2'], [3, 'cx1'], [0, 'cx2']]],
    ['a session coming back after another', [[1, 'cx1'], [2, 'cx2'], [3, 'cx1'], [4, undefined], [5, undefined]]],
  ];
  for (const [label, rows] of cases) {
    const sales = rows.map(([h, sessionId], i) => sale(`s${i + 1}`, h === undefined ? undefined : at(10, h), 100, { sessionId }));
    const dash = loadDash({ ...emptyDoc(), sales });
    const list = dash.db.sales;
    for (const [a, b] of [[at(10, 2), at(10, 3)], [-Infinity, Infinity], [at(10, 0), at(10, 0)], [at(10, 4), Infinity]]) {
      const want = list.filter((s) => Number(s.at) >= a && Number(s.at) <= b).map((s) => s.id);
      assert.deepEqual(Array.from(dash.salesBetween(list, a, b), (s) => s.id), want, `${label}: ${a}..${b}`);
    }
    for (const id of ['cx1', 'cx2', undefined]) {
      const want = list.filter((s) => s.sessionId === id).map((s) => s.id);
      assert.deepEqual(Array.from(dash.salesOfSession(list, id), (s) => s.id), want, `${label}: session ${id}`);
    }
  }
});

// The index as list indexes, comparable between an index kept and one
// built from scratch.
function indexShape(dash, ix) {
  const i = (p) => p + ix.head;
  return {
    length: ix.length,
    at: Array.from({ length: ix.length }, (_, k) => dash.instantAt(ix, k - ix.head)),
    order: ix.order.toArray().map(i),
    untimed: ix.untimed.map(i),
    bySession: [...ix.bySession].map(([id, list]) => [String(id), list.map(i)]).sort((a, b) => (a[0] < b[0] ? -1 : 1)),
  };
}

// A big store's older sales come in slices at the head of the list the
// index was built over: the index takes each slice in, and equals one built
// over the list as it is then; what it finds equals a scan of the list.
test('SalesByDay: the index kept across slices put at the head equals one built from scratch', () => {
  // Older sales: [day, hour, session], before the held ones (days 10 to 12).
  const cases = [
    ['older slices in time order, sessions across the cut', [[[8, 7, 'cx0'], [9, 7, 'cx0'], [9, 20, 'cx1']], [[6, 7, 'cx0'], [7, 7, 'cx0']]]],
    ['older sales stamped as late as held ones or later', [[[9, 7, 'cx0'], [11, 13, 'cx0'], [10, 12, 'cx1'], [9, 9, 'cx0']],
      [[8, 7, 'cx9']]]],
    ['equal instants across the cut, and records without an instant', [[[10, 7, 'cx1'], [undefined, 0, 'cx0']],
      [[undefined, 0, undefined], [10, 7, 'cx1']]]],
    ['a slice of one, then an empty list held', [[[9, 23, 'cx1']]]],
  ];
  for (const [label, slices] of cases) {
    const held = [[10, 7, 'cx1'], [10, 12, 'cx1'], [11, 7, 'cx2'], [11, 23, 'cx2'], [12, 8, 'cx2']];
    let n = 0;
    const make = ([d, h, sessionId]) => sale(`s${++n}`, d === undefined ? undefined : at(d, h), 100 + n, { sessionId });
    const sales = held.map(make);
    const dash = loadDash({ ...emptyDoc(), sales, stockMoves: [] });
    // The page's save state, which the slices also go into, is not under test.
    dash.savedState = null;
    const list = dash.db.sales;
    dash.salesWithMoneyIn(list, [[at(10, 0), at(10, 23)]]);
    const ix = dash.salesIndex(list, false);
    slices.forEach((rows, k) => {
      // A sale rung up meanwhile: before and after the index reads it.
      list.push(make([12, 10 + k, 'cx2']));
      if (k > 0) dash.salesBetween(list, at(12, 0), at(12, 23));
      dash.historyPrepend('sales', rows.map(make));
      const tag = `${label}, slice ${k + 1}`;
      const kept = dash.salesIndex(list, false);
      assert.equal(kept, ix, `${tag}: the index is kept`);
      const fresh = dash.buildSalesIndex(list);
      assert.deepEqual(indexShape(dash, kept), indexShape(dash, fresh), `${tag}: as built from scratch`);
      assert.deepEqual(plain(kept.span), plain(dash.indexSpan(fresh)), `${tag}: money span`);
      for (const [a, b] of [[-Infinity, Infinity], [at(9, 0), at(10, 8)], [at(10, 7), at(10, 7)], [at(11, 0), Infinity]]) {
        const want = list.filter((s) => Number(s.at) >= a && Number(s.at) <= b).map((s) => s.id);
        assert.deepEqual(Array.from(dash.salesBetween(list, a, b), (s) => s.id), want, `${tag}: ${a}..${b}`);
      }
      for (const id of ['cx0', 'cx1', 'cx2', 'cx9', undefined]) {
        const want = list.filter((s) => s.sessionId === id).map((s) => s.id);
        assert.deepEqual(Array.from(dash.salesOfSession(list, id), (s) => s.id), want, `${tag}: session ${id}`);
      }
      assert.deepEqual([...dash.salesYears(list)].sort(), [2026], `${tag}: years`);
    });
  }
});
