// The reports' base figures of a period: which sales count, revenue and
// cost net of returns, the previous period, methods with split payments and
// exchange credit, best sellers with kits, the ABC classes at their
// boundaries, the canceled list and low stock with kits and doses.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReports, emptyDoc, weekDoc, sale, pay, item, at, plain } = require('../reports-load.js');

test('ReportFigures: two days of sales, a return and cancellations', () => {
  const r = loadReports(weekDoc());
  const f = r.reportFigures(r.db, '2026-12-14', '2026-12-15');
  assert.deepEqual([f.start, f.end], [at(14, 6), at(16, 6) - 1]);
  // Canceled sales are out, the return is in and lowers every sum, but is no sale.
  assert.deepEqual(f.sales.map((s) => s.id), ['s1', 's2', 's3', 'r1']);
  assert.deepEqual([f.count, f.revenue, f.cost, f.ticket], [3, 10500, 6700, 3500]);
  assert.deepEqual([f.previous, f.change], [6000, 75]);
  assert.deepEqual([f.service, f.hasService], [350, true]);
  // Cash net of change, the split sale under both of its methods.
  assert.deepEqual(plain(f.methods), [{ method: 'dinheiro', value: 7000 }, { method: 'pix', value: 2000 },
    { method: 'credito', value: 1850 }]);
  // The returned can and the free one are not "sold" revenue; the kit is a product of its own.
  assert.deepEqual(plain(f.best), [
    { productId: 'p1', name: 'Cerveja lata', units: 8, revenue: 3500 },
    { productId: 'k1', name: 'Kit churrasco', units: 2, revenue: 3000 },
    { productId: 'p2', name: 'Vodka 1L', units: 1, revenue: 4000 },
  ]);
  assert.deepEqual(plain(f.abc.map((x) => [x.productId, x.cls])), [['p2', 'A'], ['p1', 'A'], ['k1', 'C']]);
  // The sale of last week canceled on Tuesday is listed; the latest cancellation first.
  assert.deepEqual(f.canceled.map((s) => s.id), ['c1', 'c2']);
  assert.equal(f.canceledTotal, 2800);
});

test('ReportFigures: the period runs from 06:00 of the first day to 06:00 after the last', () => {
  const doc = emptyDoc();
  const cases = [
    ['before', at(14, 5, 59, 59, 999), false],
    ['first instant', at(14, 6), true],
    ['night of the 15th', at(15, 3), true],
    ['last instant', at(16, 5, 59, 59, 999), true],
    ['after', at(16, 6), false],
  ];
  doc.sales = cases.map(([id, when]) => sale(id, when, 100, [pay('pix', 100)]));
  const r = loadReports(doc);
  const got = r.reportFigures(r.db, '2026-12-14', '2026-12-15').sales.map((s) => s.id);
  for (const [id, , inside] of cases) assert.equal(got.includes(id), inside, id);
});

test('ReportFigures: the previous period is a stretch of the same length just before', () => {
  const doc = emptyDoc();
  doc.sales = [
    sale('d6', at(7, 5, 59), 7000, [pay('pix', 7000)]),
    sale('d7', at(7, 6), 700, [pay('pix', 700)]),
    sale('d13', at(13, 6), 1300, [pay('pix', 1300)]),
    sale('x13', at(13, 12), 9999, [pay('pix', 9999)], { canceled: true }),
    sale('d13b', at(14, 5, 59, 59, 999), 200, [pay('pix', 200)], { service: 100, total: 300 }),
    sale('d14', at(14, 9), 3000, [pay('pix', 3000)]),
    sale('d20', at(20, 9), 1000, [pay('pix', 1000)]),
  ];
  const r = loadReports(doc);
  const cases = [
    // A day compares with the whole day before, without its service charge.
    ['2026-12-14', '2026-12-14', 1500, 100],
    // Seven days with the seven before them.
    ['2026-12-14', '2026-12-20', 2200, 82],
    // No base, no change.
    ['2026-12-06', '2026-12-06', 0, null],
  ];
  for (const [from, to, previous, change] of cases) {
    const f = r.reportFigures(r.db, from, to);
    assert.deepEqual([f.previous, f.change], [previous, change], `${from}..${to}`);
  }
});

test('ReportFigures: a previous period that only gave money back gives no change', () => {
  const doc = emptyDoc();
  doc.sales = [sale('r', at(13, 10), -500, [pay('dinheiro', -500)], { ret: { of: 'x' } }),
    sale('s', at(14, 10), 1000, [pay('dinheiro', 1000)])];
  const r = loadReports(doc);
  const f = r.reportFigures(r.db, '2026-12-14', '2026-12-14');
  assert.deepEqual([f.previous, f.change, f.ticket, f.hasService], [-500, null, 1000, false]);
});

test('ReportFigures: exchange credit is left out only when it cancels out', () => {
  const back = sale('e1', at(14, 10), -3000, [pay('troca', -3000)], { ret: { of: 'x', exchange: true } });
  const fresh = sale('e2', at(14, 10, 1), 4000, [pay('troca', 3000), pay('dinheiro', 1000)]);
  const cases = [
    ['both in the period', [back, fresh], [['dinheiro', 1000]]],
    ['only the return', [back], [['troca', -3000]]],
  ];
  for (const [name, sales, want] of cases) {
    const doc = emptyDoc();
    doc.sales = sales;
    const r = loadReports(doc);
    const got = plain(r.reportFigures(r.db, '2026-12-14', '2026-12-14').methods.map((m) => [m.method, m.value]));
    assert.deepEqual(got, want, name);
  }
});

test('RepAbc: classes at 80 % and 95 %, a lone product is C, products without revenue last in C', () => {
  const cases = [
    ['70/20/10', [7000, 2000, 1000], ['A', 'B', 'C', 'C']],
    ['exactly 80 and 95', [8000, 1500, 500], ['A', 'B', 'C', 'C']],
    ['past 80 is already B', [7999, 1501, 500], ['A', 'B', 'C', 'C']],
    ['one product', [1000], ['C', 'C']],
    ['two halves', [500, 500], ['A', 'C', 'C']],
    ['a free gift', [1000, 0], ['C', 'C', 'C']],
    ['nothing sold', [0], ['C', 'C']],
  ];
  const r = loadReports();
  for (const [name, revenues, want] of cases) {
    const rows = revenues.map((revenue, i) => ({ productId: `p${i}`, name: `P${i}`, units: 1, revenue }));
    rows.push({ productId: 'gone', name: 'Devolvido', units: -1, revenue: -300 });
    const abc = r.repAbc(rows);
    assert.deepEqual(abc.map((x) => x.cls), want, name);
    assert.equal(abc[abc.length - 1].productId, 'gone', name);
    const sold = revenues.some((v) => v > 0);
    for (const x of abc) assert.ok(x.share <= 1, `${name}: ${x.productId} share ${x.share}`);
    assert.equal(abc[abc.length - 1].share, sold ? 1 : 0, name);
  }
});

test('RepAbc: highest revenue first, ties in first-seen order', () => {
  const r = loadReports();
  const abc = r.repAbc([{ productId: 'a', revenue: 100 }, { productId: 'b', revenue: 300 },
    { productId: 'c', revenue: 100 }]);
  assert.deepEqual(abc.map((x) => x.productId), ['b', 'a', 'c']);
});

test('ReportFigures: the ten best sellers by units, a fully returned product not among them', () => {
  const doc = emptyDoc();
  const items = Array.from({ length: 12 }, (_, i) => item(`p${i}`, `P${i}`, 12 - i, 100, 50));
  doc.sales = [sale('s1', at(14, 10), 0, [], { items }),
    sale('s2', at(14, 11), 500, [], { items: [item('z', 'Z', 1, 500, 0)] }),
    sale('r2', at(14, 12), -500, [], { ret: { of: 's2' }, items: [item('z', 'Z', -1, 500, 0)] })];
  const r = loadReports(doc);
  const best = r.reportFigures(r.db, '2026-12-14', '2026-12-14').best;
  assert.deepEqual(plain(best.map((b) => b.productId)), ['p0', 'p1', 'p2', 'p3', 'p4', 'p5', 'p6', 'p7', 'p8', 'p9']);
});

test('RepLowStock: kits by their scarcest part, doses by the closed bottles, least available first', () => {
  const doc = emptyDoc();
  doc.products = [
    { id: 'c1', name: 'Carvão', stock: 3, minStock: 0 },
    { id: 'k1', name: 'Kit churrasco', isKit: true, kit: [{ id: 'c1', qty: 2 }], minStock: 2 },
    { id: 'd1', name: 'Dose de cachaça', stock: 0, minStock: 2 },
    { id: 'b1', name: 'Cachaça 1L', stock: 1, minStock: 0, dose: { productId: 'd1', count: 10 } },
    { id: 'p3', name: 'Gelo', stock: -1, minStock: 0 },
    { id: 'p4', name: 'Água', stock: 4, minStock: 5 },
  ];
  const r = loadReports(doc);
  assert.deepEqual(r.repLowStock(doc.products).map((p) => p.id), ['p3', 'k1', 'p4']);
});
