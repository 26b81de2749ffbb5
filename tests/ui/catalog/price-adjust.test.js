// Price adjustment in bulk: the three modes, rounding and the category scope.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog } = require('../catalog-load.js');

test('the new price of each mode; null where the price stays', () => {
  const C = loadCatalog();
  const p = { price: 1000, cost: 600 };
  const cases = [
    ['pct', '10', p, 1100], ['pct', '10,5', p, 1105], ['pct', '-5', p, 950], ['pct', '2,5,1', p, 1025],
    ['pct', 'abc', p, 1000], ['pct', '', p, 1000], ['pct', '-150', p, null],
    ['pct', '0,05', { price: 999 }, 999], ['pct', '0,05', { price: 1000 }, 1001],
    ['pct', '1,15', { price: 3000 }, 3035],
    ['markup', '150', p, 1500], ['markup', '100', { price: 1000 }, null], ['markup', '100', { price: 900, cost: 0 }, null],
    ['markup', '100', { price: 5000, isKit: true, kit: [{ id: 'a', qty: 1 }] }, null],
    ['fixed', '-5,50', p, 450], ['fixed', '2', p, 1200], ['fixed', '-20', p, null], ['fixed', '-10', p, null], ['fixed', 'x', p, 1000],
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

test('a markup on a kit works on its components; no product is ever priced at 0 or below', () => {
  const C = loadCatalog({ products: [{ id: 'a', cost: 300, price: 500 }, { id: 'b', cost: 0, price: 800 }] });
  const products = [
    { id: 'k', name: 'Combo', isKit: true, price: 2000, kit: [{ id: 'a', qty: 2 }] },
    { id: 'z', name: 'Kit sem custo', isKit: true, price: 1500, kit: [{ id: 'b', qty: 1 }] },
    { id: 'n', name: 'Sem custo', cost: 0, price: 900 },
    { id: 'c', name: 'Lata', cost: 300, price: 450 },
  ];
  const plan = (mode, value) => C.adjustPlan(products, '', mode, value).map((x) => [x.product.id, x.next, x.skip]);
  assert.deepEqual(plan('markup', '50'), [
    ['k', 900, ''], ['z', 1500, 'kit sem custo nos componentes'], ['n', 900, 'sem custo cadastrado'], ['c', 450, ''],
  ]);
  assert.deepEqual(plan('fixed', '-5,50').map((r) => r[2]),
    ['', '', '', 'o preço ficaria em R$ 0,00 ou menos']);
  for (const mode of ['pct', 'markup', 'fixed']) {
    for (const value of ['-100', '-99,99', '-1000', '0', '-4,50']) {
      for (const x of C.adjustPlan(products, '', mode, value)) assert.ok(x.next > 0, `${mode} ${value} ${x.product.id}`);
    }
  }
});
