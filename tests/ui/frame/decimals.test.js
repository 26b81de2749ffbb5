// Typed decimals: the whole text as a number, or the number it begins with;
// a comma is the decimal point either way.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const F = loadTested(['ui/app/frame/format.js']);

test('typedDecimal reads the whole text or nothing', () => {
  const cases = [['1,5', 1.5], [' 2.25 ', 2.25], ['10', 10], ['-3,5', -3.5], ['0', 0],
    ['', NaN], ['   ', NaN], [null, NaN], [undefined, NaN], ['1,5x', NaN], ['1,2,3', NaN], ['abc', NaN]];
  for (const [text, want] of cases) assert.ok(Object.is(F.typedDecimal(text), want), `${text} -> ${F.typedDecimal(text)}`);
});

test('leadingDecimal reads the number the text begins with', () => {
  const cases = [['12,5%', 12.5], ['10 abc', 10], [' 7', 7], ['3.5', 3.5], ['', NaN], ['%', NaN], [null, NaN]];
  for (const [text, want] of cases) assert.ok(Object.is(F.leadingDecimal(text), want), `${text} -> ${F.leadingDecimal(text)}`);
});
