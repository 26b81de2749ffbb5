// What the reports screen offers by role: the sale actions, and the cost
// figures (profit card, promotion profit, product export) only with "custo".
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReports, weekDoc } = require('../reports-load.js');

function withUser(role, acts) {
  const doc = weekDoc();
  if (acts) doc.settings.permissions = { acts: { [role]: acts } };
  return loadReports(doc, { id: 'x', name: 'X', role });
}

const actionsOf = (html) => [...html.matchAll(/data-action="(\w+)"/g)].map((m) => m[1]).join(',');

test('RepSaleActions: return and exchange for who may return; cancel hidden only from a manager without it', () => {
  const cases = [
    ['admin', null, 'view,ret,exch,cancel'],
    ['gerente', null, 'view,ret,exch,cancel'],
    ['gerente', ['custo'], 'view'],
    ['gerente', ['cancelar'], 'view,cancel'],
    // The cancel dialog itself tells an operator that the act is not theirs.
    ['operador', ['devolver', 'cancelar'], 'view,cancel'],
  ];
  for (const [role, acts, want] of cases) {
    const r = withUser(role, acts);
    const sale = r.db.sales.find((s) => s.id === 's1');
    assert.equal(actionsOf(r.repSaleActionsHtml(sale)), want, `${role} ${acts}`);
  }
  const r = withUser('admin');
  assert.equal(actionsOf(r.repSaleActionsHtml(r.db.sales.find((s) => s.id === 'r1'))), 'view', 'a return');
});

test('RepCards: profit and product export only with "custo"; the service card only with service', () => {
  const cases = [['admin', null, true], ['gerente', null, true], ['gerente', ['cancelar'], false]];
  for (const [role, acts, cost] of cases) {
    const r = withUser(role, acts);
    const f = r.reportFigures(r.db, '2026-12-14', '2026-12-15');
    const cards = r.repCardsHtml(f);
    assert.equal(cards.includes('Lucro bruto'), cost, `${role} card`);
    assert.equal(cards.includes('Taxa de serviço (repasse)'), true);
    assert.equal(r.repHeadHtml({ from: '2026-12-14', to: '2026-12-15' }).includes('productsCsv'), cost, `${role} export`);
    const promo = r.repPromoHtml(r.repPromotions(f.sales, f.revenue));
    assert.equal(promo.includes('Lucro'), cost, `${role} promotion profit`);
  }
  const r = withUser('admin');
  assert.equal(r.repCardsHtml(r.reportFigures(r.db, '2026-12-12', '2026-12-13')).includes('Taxa de serviço'), false);
});

test('RepLatest: the latest sales first, equal instants in list order, as sorting them all gives', () => {
  const r = loadReports(weekDoc());
  const list = (ats) => ats.map((at, i) => ({ id: `v${i}`, at }));
  const cases = [
    ['fewer than asked', list([5, 1, 3]), 5],
    ['one more than asked', list([5, 1, 3, 2]), 3],
    ['distinct instants', list([5, 1, 3, 2, 8]), 2],
    ['as many as asked', list([5, 1, 3]), 3],
    ['ties across the cut', list([1, 4, 4, 2, 4, 3, 4]), 2],
    ['ties and an older one after them', list([7, 7, 7, 7, 1, 7]), 3],
    ['out of order', list([3, 9, 1, 8, 2, 8, 10, 0]), 4],
  ];
  for (const [label, sales, n] of cases) {
    const want = sales.slice().sort((a, b) => b.at - a.at).slice(0, n).map((s) => s.id);
    assert.deepEqual(r.repLatest(sales, n).map((s) => s.id), want, label);
  }
});

test('RepSaleByNumber: a number as typed or read, with or without "#"; anything else finds nothing', () => {
  const r = loadReports(weekDoc());
  const sales = [{ id: 'a', number: 5 }, { id: 'b', number: 50 }, { id: 'c', number: 105 }];
  const found = [['5', 'a'], [' 5 ', 'a'], ['#5', 'a'], ['# 50', 'b'], ['005', 'a'], ['105', 'c']];
  for (const [typed, id] of found) assert.equal(r.repSaleByNumber(sales, typed)?.id, id, typed);
  const none = ['', '  ', '6', '5a', '-5', '5.0', '#', '12345678901', null, undefined];
  for (const typed of none) assert.equal(r.repSaleByNumber(sales, typed), null, String(typed));
});

test('RepPeriodSales: every sale of the period, the latest first, ties in list order', () => {
  const r = loadReports(weekDoc());
  const sales = Array.from({ length: 80 }, (_, i) => ({ id: `v${i + 1}`, at: 1000 + Math.floor(i / 2) }));
  const got = r.repPeriodSales(sales).map((s) => s.id);
  assert.equal(got.length, 80);
  assert.deepEqual(got.slice(0, 4), ['v79', 'v80', 'v77', 'v78']);
  assert.deepEqual(got.slice(-2), ['v1', 'v2']);
});
