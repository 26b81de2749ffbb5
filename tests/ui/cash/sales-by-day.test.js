// The sales index stays exact: after each change the program makes to the
// sales, the dashboard, income statement and cash-session figures equal
// those worked out over the whole list without it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDash, emptyDoc, at, plain } = require('../dash-load.js');
const { loadFinance } = require('../finance-load.js');

function sale(id, when, total, more = {}) {
  return { id, number: Number(id.slice(1)) || 0, at: when, sessionId: 'cx1', total, subtotal: total, discount: 0,
    items: [{ productId: 'p1', name: 'Cerveja', qty: 1, price: total, cost: 100 }],
    payments: [{ method: 'dinheiro', amount: total }], ...more };
}

// Three weeks of sales, a few a day, in time order.
function history() {
  const sales = [];
  for (let d = 1; d <= 21; d++) {
    for (const h of [7, 12, 19, 23]) sales.push(sale(`s${sales.length + 1}`, at(d, h), 1000 + d * 10 + h));
  }
  return sales;
}

const CHANGES = [
  ['a sale rung up now', (db) => db.sales.push(sale('n1', at(21, 23, 30), 2500))],
  ['a sale after midnight, before the business day ends at 06:00', (db) => db.sales.push(sale('n2', at(22, 2), 700))],
  ['a return recorded', (db) => db.sales.push(sale('r1', at(22, 2, 30), -500,
    { ret: { saleId: 'n1', number: 0 }, payments: [{ method: 'dinheiro', amount: -500 }] }))],
  ['a sale canceled', (db) => Object.assign(db.sales.find((s) => s.id === 's80'), {
    canceled: true, canceledAt: at(22, 3), cancelReason: 'erro', canceledBy: 'u1' })],
  ['a sale stored with an older instant', (db) => db.sales.push(sale('n3', at(20, 13), 900, { sessionId: 'cx2' }))],
  ['a record without an instant', (db) => db.sales.push(sale('n4', undefined, 100))],
  ['a backup imported', (db, ctx) => { ctx.db = JSON.parse(JSON.stringify(db)); }],
];

// Each figure with the document as it is, and with a copy of its sales,
// which the index does not serve.
function figures(dash, fin, now) {
  const doc = dash.db;
  const unindexed = { ...doc, sales: doc.sales.slice() };
  fin.db = doc;
  return {
    dash: [plain(dash.dashFigures(doc, now)), plain(dash.dashFigures(unindexed, now))],
    dre: [plain(fin.dreFigures(doc, '2026-12-15', '2026-12-22')), plain(fin.dreFigures(unindexed, '2026-12-15', '2026-12-22'))],
  };
}

test('SalesByDay: every figure equals the one over the whole list after each change', () => {
  const doc = { ...emptyDoc(), sales: history(), sessions: [{ id: 'cx1', openedAt: at(1, 6), opening: 5000 }] };
  const dash = loadDash(doc);
  const fin = loadFinance(doc);
  const now = at(22, 3, 30);
  const check = (label) => {
    const f = figures(dash, fin, now);
    assert.deepEqual(f.dash[0], f.dash[1], `${label}: dashboard`);
    assert.deepEqual(f.dre[0], f.dre[1], `${label}: income statement`);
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
});
