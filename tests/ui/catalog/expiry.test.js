// Expiry: the filters, the day texts and the promotion until the expiry date.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog, plain } = require('../catalog-load.js');

const NOW = new Date(2026, 11, 15, 14, 30).getTime();
const day = (n) => {
  const d = new Date(2026, 11, 15 + n);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

test('expiryRows filters by the window and sorts soonest first', () => {
  const C = loadCatalog();
  const products = [
    { id: 'far', expiry: day(61) }, { id: 'past', expiry: day(-3) }, { id: 'none', expiry: '' },
    { id: 'today', expiry: day(0) }, { id: 'd7', expiry: day(7) }, { id: 'd8', expiry: day(8) },
    { id: 'd30', expiry: day(30) }, { id: 'd60', expiry: day(60) }, { id: 'junk', expiry: '15/12/2026' },
  ];
  const cases = [
    ['todos', ['past', 'today', 'd7', 'd8', 'd30', 'd60', 'far']],
    ['vencidos', ['past']],
    ['7', ['today', 'd7']],
    ['30', ['today', 'd7', 'd8', 'd30']],
    ['60', ['today', 'd7', 'd8', 'd30', 'd60']],
  ];
  for (const [filter, want] of cases) {
    assert.deepEqual(C.expiryRows(products, filter, NOW).map((r) => r.product.id), want, filter);
  }
  assert.deepEqual(C.expiryRows(products, 'todos', NOW).map((r) => r.days), [-3, 0, 7, 8, 30, 60, 61]);
});

test('day texts, classes and the suggested discount', () => {
  const C = loadCatalog();
  const cases = [
    [-3, '3 dia(s) atrás', 'bad', 30], [0, '0 dia(s)', 'warn', 30], [5, '5 dia(s)', 'warn', 30],
    [7, '7 dia(s)', 'warn', 30], [8, '8 dia(s)', 'warn', 20], [15, '15 dia(s)', 'warn', 20],
    [16, '16 dia(s)', 'warn', 10], [30, '30 dia(s)', 'warn', 10], [31, '31 dia(s)', '', 10],
  ];
  for (const [d, text, cls, pct] of cases) {
    assert.equal(C.expiryWhenText(d), text, String(d));
    assert.equal(C.expiryClass(d), cls, String(d));
    assert.equal(C.expirySuggestPct(d), pct, String(d));
  }
  assert.equal(C.dayText('2026-12-20'), '20/12/2026');
});

test('the promotional price and its checks', () => {
  const C = loadCatalog();
  const cases = [
    // [price, typed percent, want price, problem]
    [1000, '30', 700, ''],
    [999, '15', 849, ''],
    [1000, '0', 1000, 'Informe um desconto de 1% a 90%.'],
    [1000, '91', 90, 'Informe um desconto de 1% a 90%.'],
    [1000, 'abc', 1000, 'Informe um desconto de 1% a 90%.'],
    [1000, '90', 100, ''],
    [1, '1', 1, 'O preço promocional precisa ser menor que o atual.'],
  ];
  for (const [price, typed, wantPrice, problem] of cases) {
    const { pct, price: np } = C.expiryPromoPrice(price, typed);
    assert.equal(np, wantPrice, `${price} ${typed}`);
    assert.equal(C.expiryPromoProblem(price, pct, np), problem, `${price} ${typed}`);
  }
});

test('the expiry promotion replaces a bundle and runs until the date', () => {
  const C = loadCatalog();
  const p = { id: 'x', price: 1000, expiry: day(5), promo: { kind: 'bundle', take: 3, pay: 2, active: true } };
  const d = C.daysTo(p.expiry, NOW);
  assert.equal(d, 5);
  const { price } = C.expiryPromoPrice(p.price, String(C.expirySuggestPct(d)));
  p.promo = C.expiryPromo(p, price);
  assert.deepEqual(plain(p.promo), { kind: 'price', price: 700, active: true, days: [], dateTo: day(5) });
  assert.equal(C.promoActive(p, NOW), true);
  assert.equal(C.unitPrice(p, 1, new Date(2026, 11, 20, 23, 0).getTime()), 700);
  assert.equal(C.unitPrice(p, 1, new Date(2026, 11, 21, 9, 0).getTime()), 1000);
});
