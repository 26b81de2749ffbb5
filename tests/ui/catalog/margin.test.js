// The margin alert: minimum margin, drop of five points and the suggested price.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog, plain } = require('../catalog-load.js');

test('marginMin reads the setting, capped at 90, else 15', () => {
  const cases = [[undefined, 15], ['', 15], [0, 0], [22.5, 22.5], [90, 90], [95, 90], [-1, 15], ['20', 15],
    [NaN, 15], [null, 15]];
  for (const [v, want] of cases) {
    const C = loadCatalog({ settings: { minMargin: v } });
    assert.equal(C.marginMin(), want, String(v));
  }
});

test('marginAlert: the cases of a 10.00 product', () => {
  const p = (cost) => ({ name: 'Vinho', cost, price: 1000 });
  const cases = [
    // [product, new cost, minMargin, want {margin%, old%, sugg} or null]
    ['cost 6 -> 9: both low and dropped, restores 40 %', p(600), 900, undefined, { m: 10, old: 40, sugg: 1500 }],
    ['cost 6 -> 9 with minimum 0: the drop alone', p(600), 900, 0, { m: 10, old: 40, sugg: 1500 }],
    ['cost 6 -> 8: the drop alone over 15 %', p(600), 800, undefined, { m: 20, old: 40, sugg: 1340 }],
    ['new product at 9.00: below 15 %', null, 900, undefined, { m: 10, old: null, sugg: 1060 }],
    ['new product at 8.00: fine', null, 800, undefined, null],
    ['cost equal to the price', null, 1000, undefined, { m: 0, old: null, sugg: 1180 }],
    ['cost above the price', p(600), 1200, undefined, { m: -20, old: 40, sugg: 2000 }],
    ['cost 0 never alerts', p(600), 0, undefined, null],
    ['drop of four points only', p(600), 640, undefined, null],
    ['a suggestion not above the price is not given', p(10), 90, undefined, { m: 91, old: 99, sugg: 0 }],
    ['drop of exactly five points', p(600), 650, undefined, { m: 35, old: 40, sugg: 1090 }],
    ['minimum 0 and a new product', null, 990, 0, null],
    ['old margin below the minimum: the minimum is the target', p(950), 990, undefined,
      { m: 1, old: 5, sugg: 1170 }],
    ['the target never passes 90 %', p(50), 200, 95, { m: 80, old: 95, sugg: 2000 }],
  ];
  for (const [label, prod, cost, min, want] of cases) {
    const C = loadCatalog({ settings: { minMargin: min } });
    const a = C.marginAlert(prod, cost, 1000);
    if (want === null) {
      assert.equal(a, null, label);
      continue;
    }
    assert.ok(a, label);
    assert.equal(Math.round(a.margin * 100), want.m, label);
    assert.equal(a.old === null ? null : Math.round(a.old * 100), want.old, label);
    assert.equal(a.sugg, want.sugg, label);
    assert.equal(a.price, 1000, label);
    assert.equal(a.newCost, cost, label);
  }
});

test('marginText and the toast line', () => {
  const C = loadCatalog();
  assert.equal(C.marginText(null), '—');
  assert.equal(C.marginText(0.104), '10%');
  assert.equal(C.marginText(-0.2), '-20%');
  assert.deepEqual(plain(C.marginAlert({ cost: 600 }, 900, 1000)),
    { margin: 0.1, old: 0.4, price: 1000, newCost: 900, sugg: 1500 });
});
