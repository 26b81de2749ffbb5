// Turnover and coverage: units sold in the period, per day, coverage and status.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog, plain } = require('../catalog-load.js');

const NOW = new Date(2026, 11, 15, 12).getTime();
const ago = (days) => NOW - days * 86400000;
const sale = (daysAgo, items, extra = {}) => ({ at: ago(daysAgo), items, ...extra });

function figures(products, sales, days = 30) {
  const C = loadCatalog({ products, sales });
  const f = C.turnoverFigures(C.db, days, NOW);
  return { f, C, rows: Object.fromEntries(f.rows.map((r) => [r.product.id, r])) };
}

test('45 sold in 30 days: 1.50 a day; 20 in stock cover 13 d, 9 cover 6 d and call for restocking', () => {
  const sales = [sale(1, [{ productId: 'a', qty: 40 }]), sale(29, [{ productId: 'a', qty: 5 }, { productId: 'b', qty: 45 }])];
  const { rows, C } = figures([{ id: 'a', name: 'A', stock: 20 }, { id: 'b', name: 'B', stock: 9 }], sales);
  assert.equal(rows.a.sold, 45);
  assert.equal(C.turnoverPerDayText(rows.a.perDay), '1,50');
  assert.equal(C.turnoverCoverageText(rows.a.coverage), '13 d');
  assert.equal(rows.a.status, 'ok');
  assert.equal(rows.b.coverage, 6);
  assert.equal(rows.b.status, 'repõe logo');
});

test('what counts as sold: period, cancellations, returns, kits and doses', () => {
  const sales = [
    sale(2, [{ productId: 'a', qty: 10 }]),
    sale(3, [{ productId: 'a', qty: 7 }], { canceled: true }),
    sale(1, [{ productId: 'a', qty: -2 }], { ret: { of: 'x' } }),
    sale(31, [{ productId: 'a', qty: 50 }]),
    sale(1, [{ productId: 'kit', qty: 3 }]),
    sale(1, [{ productId: 'd', qty: 15 }]),
  ];
  const products = [
    { id: 'a', name: 'A', stock: 4 }, { id: 'c', name: 'C', stock: 5 },
    { id: 'kit', name: 'Kit', isKit: true, kit: [{ id: 'c', qty: 2 }] },
    { id: 'g', name: 'Garrafa', stock: 2, dose: { productId: 'd', count: 10 } }, { id: 'd', name: 'Dose', stock: 0 },
  ];
  const { rows, f } = figures(products, sales);
  assert.equal(rows.a.sold, 8);
  assert.equal(rows.c.sold, 6, 'a kit sale counts for its components');
  assert.equal(rows.g.sold, 1.5, 'doses count as a share of their bottle');
  assert.equal(rows.kit, undefined, 'kits are not listed');
  assert.equal(rows.d, undefined, 'a product sold by the dose is not listed');
  const longer = figures(products, sales, 60);
  assert.equal(longer.rows.a.sold, 58);
  assert.deepEqual(f.rows.map((r) => r.product.id), ['a', 'c', 'g']);
});

test('stalled stock: status, count and capital at cost; coverage without sales', () => {
  const products = [
    { id: 's1', name: 'Parado 1', stock: 10, cost: 250 },
    { id: 's2', name: 'Parado 2', stock: 3, cost: 1000 },
    { id: 'z', name: 'Zerado', stock: 0, cost: 500 },
    { id: 'n', name: 'Negativo', stock: -2, cost: 500 },
    { id: 'v', name: 'Vende', stock: 100, cost: 100 },
  ];
  const { rows, f, C } = figures(products, [sale(5, [{ productId: 'v', qty: 3 }])]);
  assert.equal(rows.s1.status, 'encalhe');
  assert.equal(C.turnoverCoverageText(rows.s1.coverage), '—');
  assert.equal(C.turnoverPerDayText(rows.s1.perDay), '—');
  assert.equal(rows.z.coverage, 0);
  assert.equal(rows.n.coverage, 0);
  assert.equal(rows.v.coverage, 1000);
  assert.equal(f.stalled, 2);
  assert.equal(f.idle, 10 * 250 + 3 * 1000);
  assert.deepEqual(plain(f.rows.map((r) => r.product.id)), ['v', 'n', 's1', 's2', 'z']);
});

test('equal sales are listed by name as the shop reads them, also after a rename', () => {
  const products = [{ id: 'b', name: 'Bala', stock: 1 }, { id: 'u', name: 'Água', stock: 1 },
    { id: 'x', name: 'abacaxi', stock: 1 }, { id: 'g', name: 'Ágil', stock: 1 }, { id: 'v', name: 'Vende', stock: 9 }];
  const { f, C } = figures(products, [sale(1, [{ productId: 'v', qty: 3 }])]);
  assert.deepEqual(f.rows.map((r) => r.product.name), ['Vende', 'abacaxi', 'Ágil', 'Água', 'Bala']);
  C.db.products[0].name = 'Açaí';
  const again = C.turnoverFigures(C.db, 30, NOW);
  assert.deepEqual(again.rows.map((r) => r.product.name), ['Vende', 'abacaxi', 'Açaí', 'Ágil', 'Água']);
});
