// Calendar dates: the document's YYYY-MM-DD of a local instant, and the
// DD/MM/YYYY every screen shows of it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const D = loadTested(['ui/app/frame/dates.js']);

test('isoDay is the local calendar date, padded', () => {
  const cases = [
    [new Date(2026, 11, 31, 23, 59), '2026-12-31'],
    [new Date(2026, 0, 5, 0, 0), '2026-01-05'],
    [new Date(2026, 0, 5, 0, 0).getTime(), '2026-01-05'],
  ];
  for (const [at, want] of cases) assert.equal(D.isoDay(at), want, String(at));
});

test('dayText shows a stored date day first; nothing shows nothing', () => {
  const cases = [['2026-12-31', '31/12/2026'], ['2027-02-01', '01/02/2027'], ['', ''], [null, ''], [undefined, '']];
  for (const [iso, want] of cases) assert.equal(D.dayText(iso), want, String(iso));
});
