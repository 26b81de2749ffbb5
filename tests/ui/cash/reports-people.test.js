// The reports' figures per person: commission per seller (returns
// reversing it, the cash session's opener standing in for a missing
// seller) and the owner's check per operator with its highlight limits.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReports, emptyDoc, weekDoc, sale, pay, at, plain } = require('../reports-load.js');

function periodOf(r, from = '2026-12-14', to = '2026-12-15') {
  return r.reportFigures(r.db, from, to);
}

test('RepSellers: revenue without delivery fee, commission reversed by returns, percents met', () => {
  const r = loadReports(weekDoc());
  const rows = r.repSellers(periodOf(r).sales);
  assert.deepEqual(plain(rows), [
    // s2 at Beto's current 3 %, s3 (no seller: Beto opened its drawer) at its stored 2.5 % without the fee.
    { id: 'u2', count: 2, revenue: 7500, commission: 205, pcts: [2.5, 3] },
    // The return lowers Ana's revenue and commission, never her count.
    { id: 'u1', count: 1, revenue: 2500, commission: 125, pcts: [5] },
  ]);
  assert.equal(r.repCommissionTotal(rows), 330);
});

test('RepSellers: the table and its note', () => {
  const r = loadReports(weekDoc());
  const html = r.repSellersHtml(r.repSellers(periodOf(r).sales)).replace(/\u00a0/g, ' ');
  assert.match(html, /Comissão total do período: R\$ 3,30, sobre o valor das vendas \(sem taxa de serviço e de entrega\)\./);
  assert.match(html, /<td>Beto<\/td><td class="num">2<\/td><td class="num">R\$ 75,00<\/td><td class="num">2,5% \/ 3%<\/td>/);
  const doc = emptyDoc();
  doc.sales = [sale('s', at(14, 10), 1000, [pay('pix', 1000)], { userId: 'gone' })];
  const none = loadReports(doc);
  const html0 = none.repSellersHtml(none.repSellers(periodOf(none).sales));
  assert.match(html0, /Defina o percentual de cada pessoa em Operadores \(Editar\)/);
  assert.match(html0, /<td>—<\/td><td class="num">1<\/td><td class="num">R\$.10,00<\/td><td class="num">—<\/td><td class="num">—<\/td>/);
});

test('RepOperators: sales, returns, cancellations, bleeds and closings to whoever did them', () => {
  const r = loadReports(weekDoc());
  const rows = r.repOperators(periodOf(r), r.db.sessions);
  const pick = (x) => [x.id, x.sales, x.gross, x.discounts, x.discountPct, x.cancels, x.cancelValue, x.cancelPct,
    x.returns, x.returnValue, x.bleed, x.diff, x.closings, x.discountHot, x.cancelHot];
  assert.deepEqual(plain(rows.map(pick)), [
    ['u2', 2, 8000, 500, 6.3, 1, 2000, 33.3, 0, 0, 0, -500, 1, false, true],
    ['u1', 1, 3000, 0, 0, 0, 0, 0, 1, 500, 2000, 0, 0, false, false],
    // The old bleed without "by" and the cancellation without an operator.
    ['', 0, 0, 0, 0, 1, 800, 100, 0, 0, 300, 0, 0, false, true],
  ]);
});

test('RepOperators: last week no longer counts the sale canceled today', () => {
  const r = loadReports(weekDoc());
  const lastWeek = periodOf(r, '2026-12-07', '2026-12-07');
  assert.deepEqual(lastWeek.sales.map((s) => s.id), []);
  assert.deepEqual(lastWeek.canceled.map((s) => s.id), ['c1']);
  const [beto] = r.repOperators(lastWeek, []);
  assert.deepEqual([beto.id, beto.sales, beto.cancels], ['u2', 0, 1]);
});

test('RepOperators: cancellation share 5.0 % is fine, 10.0 % is highlighted; discounts above 10 %', () => {
  const cases = [
    ['1 of 20', 19, 1, 0, 5, false, 0, false],
    ['2 of 20', 18, 2, 0, 10, true, 0, false],
    ['discount 10 %', 1, 0, 1000, 0, false, 10, false],
    ['discount 10.1 %', 1, 0, 1010, 0, false, 10.1, true],
  ];
  for (const [name, nSales, nCancels, discount, cancelPct, cancelHot, discountPct, discountHot] of cases) {
    const doc = emptyDoc();
    for (let i = 0; i < nSales; i++) {
      doc.sales.push(sale(`s${i}`, at(14, 10), 10000 - discount, [pay('pix', 10000 - discount)],
        { userId: 'g', subtotal: 10000, discount }));
    }
    for (let i = 0; i < nCancels; i++) {
      doc.sales.push(sale(`c${i}`, at(14, 11), 500, [pay('pix', 500)], { canceled: true, canceledAt: at(14, 12),
        canceledBy: 'g' }));
    }
    const r = loadReports(doc);
    const [g] = r.repOperators(periodOf(r), []);
    assert.deepEqual([g.cancelPct, g.cancelHot, g.discountPct, g.discountHot],
      [cancelPct, cancelHot, discountPct, discountHot], name);
  }
});

test('RepOperators: a closing without a stored expectation is worked out again; none without a count', () => {
  const doc = emptyDoc();
  doc.sessions = [
    { id: 'a', openedBy: 'g', opening: 1000, moves: [], closedAt: at(14, 22), closedBy: 'g', counted: 1200 },
    { id: 'b', openedBy: 'g', opening: 1000, moves: [], closedAt: at(14, 23), closedBy: 'g' },
    { id: 'c', openedBy: 'g', opening: 1000, moves: [], closedAt: at(16, 7), closedBy: 'g', counted: 0 },
  ];
  const r = loadReports(doc);
  const rows = r.repOperators(periodOf(r), doc.sessions);
  assert.deepEqual(plain(rows.map((x) => [x.id, x.diff, x.closings])), [['g', 200, 1]]);
});

test('RepOperators: the row texts and highlights', () => {
  const r = loadReports(weekDoc());
  const html = r.repOpsHtml(r.repOperators(periodOf(r), r.db.sessions)).replace(/\u00a0/g, ' ');
  const rows = [...html.matchAll(/<tr><td>(.*?)<\/tr>/g)].map((m) => m[1].replace(/<[^>]+>/g, '|'));
  assert.deepEqual(rows, [
    'Beto||2||R$ 5,00 · 6,3%||1 · R$ 20,00||—||—||-R$ 5,00 (1 fech.)|',
    'Ana||1||—||—||1 · R$ 5,00||R$ 20,00||—|',
    '—||—||—||1 · R$ 8,00||—||R$ 3,00||—|',
  ]);
  assert.match(html, /<td class="num bad">1 · R\$ 20,00<\/td>/);
  assert.match(html, /<td class="num bad">-R\$ 5,00 \(1 fech\.\)<\/td>/);
});

test('RepOperators: the cash difference carries its sign, as on the closings screen', () => {
  const r = loadReports(emptyDoc());
  const cases = [[1597, '+R$ 15,97 (2 fech.)', 'ok'], [-1597, '-R$ 15,97 (2 fech.)', 'bad'], [0, 'R$ 0,00 (2 fech.)', '']];
  for (const [diff, text, cls] of cases) {
    const html = r.repOpRowHtml({ id: 'g', diff, closings: 2 }).replace(/\u00a0/g, ' ');
    const last = [...html.matchAll(/<td class="num ?([a-z]*)">([^<]*)<\/td>/g)].pop();
    assert.deepEqual([last[2], last[1]], [text, cls], String(diff));
  }
});
