// Percentages of money in integer arithmetic: no float step moves a centavo.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadEngines } = require('../engines-stubs.js');

const E = loadEngines();

test('PctOf: halves round upward, exactly', () => {
  const cases = [
    [3000, 1.15, 35], [5000, 1.13, 57], [10000, 3, 300], [1000, 2.5, 25], [10, 5, 1], [9, 5, 0],
    [-250, 1, -2], [-251, 1, -3], [0, 7.5, 0], [12345, 0, 0], [12345, undefined, 0], [12345, 'abc', 0],
    [99999999999, 4.99, 4990000000], [100, '1.15', 1], [1, 50, 1], [7, 1e-7, 0],
  ];
  for (const [cents, pct, want] of cases) assert.equal(E.pctOf(cents, pct), want, `${cents} a ${pct} %`);
  const off = [[1000, 10, 900], [999, 15, 849], [1, 99, 0], [2, 75, 1], [1000, 33.33, 667]];
  for (const [cents, pct, want] of off) assert.equal(E.pctOff(cents, pct), want, `${cents} menos ${pct} %`);
  assert.deepEqual([E.roundDiv(5, 2), E.roundDiv(-5, 2), E.roundDiv(14500, 50), E.roundDiv(1, 0)], [3, -2, 290, 0]);
});

test('PctOf: agrees with exact integer rounding for two-decimal rates', () => {
  let seed = 42;
  const rand = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  for (let i = 0; i < 20000; i++) {
    const cents = rand(2000000) - 100000;
    const hundredths = rand(10001); // 0.00 .. 100.00 %
    const pct = hundredths / 100;
    // cents x hundredths / 10000, halves upward: floor((2 a h + 10000) / 20000).
    const num = 2n * BigInt(cents) * BigInt(hundredths) + 10000n;
    let want = num / 20000n;
    if (num % 20000n !== 0n && num < 0n) want -= 1n;
    assert.equal(E.pctOf(cents, pct), Number(want), `${cents} a ${pct} %`);
  }
});

// The host caps a discount at the same figure (its own table covers the same
// grid): every one-decimal limit from 0,1 % to 100 % on every subtotal from
// 1 to 10.000 centavos.
test('PctOf: the discount cap of every one-decimal limit matches the exact rule', () => {
  for (let tenths = 1; tenths <= 1000; tenths++) {
    const pct = tenths / 10;
    for (let base = 1; base <= 10000; base++) {
      // base x tenths / 1000, halves upward.
      const want = Math.floor((2 * base * tenths + 1000) / 2000);
      const got = E.pctOf(base, pct);
      if (got !== want) assert.fail(`${base} a ${pct} %: ${got} != ${want}`);
    }
  }
});
