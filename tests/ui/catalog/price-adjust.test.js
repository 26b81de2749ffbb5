// Price adjustment in bulk: the three modes, rounding and the category scope.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog } = require('../catalog-load.js');

test('the new price of each mode', () => {
  const C = loadCatalog();
  const p = { price: 1000, cost: 600 };
  const cases = [
    ['pct', '10', p, 1100], ['pct', '10,5', p, 1105], ['pct', '-5', p, 950], ['pct', '2,5,1', p, 1025],
    ['pct', 'abc', p, 1000], ['pct', '', p, 1000], ['pct', '-150', p, 0],
    ['pct', '0,05', { price: 999 }, 999], ['pct', '0,05', { price: 1000 }, 1001],
    ['pct', '1,15', { price: 3000 }, 3035],
    ['markup', '150', p, 1500], ['markup', '100', { price: 1000 }, 0], ['markup', '100', { price: 900, cost: 0 }, 0],
    ['markup', '100', { price: 5000, isKit: true, kit: [{ id: 'a', qty: 1 }] }, 0],
    ['fixed', '-5,50', p, 450], ['fixed', '2', p, 1200], ['fixed', '-20', p, 0], ['fixed', 'x', p, 1000],
  ];
  for (const [mode, value, prod, want] of cases) {
    assert.equal(C.adjustedPrice(prod, mode, value), want, `${mode} ${value} ${JSON.stringify(prod)}`);
  }
});

test('adjustPlan covers the chosen category, or all', () => {
  const C = loadCatalog();
  const products = [
    { id: 'a', category: 'Cerveja', price: 450 }, { id: 'b', category: 'Vinho', price: 3990 },
    { id: 'c', category: 'Cerveja', price: 650 },
  ];
  assert.deepEqual(C.adjustPlan(products, 'Cerveja', 'pct', '10').map((x) => [x.product.id, x.old, x.next]),
    [['a', 450, 495], ['c', 650, 715]]);
  assert.equal(C.adjustPlan(products, '', 'fixed', '1').length, 3);
  assert.equal(C.adjustPlan(products, 'Destilado', 'fixed', '1').length, 0);
});
