// The met ids: a repeat is told however many texts it holds, across its
// Sets, and a text never met is not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const { MetTexts, MET_TEXTS_SETS: sets } = loadTested(['ui/app/frame/met-texts.js']);

test('a text met before is told, a new one is not, in whichever of its Sets it went', () => {
  const cases = [
    ['a few texts, one Set', ['a', 'b'], 300],
    ['more texts than Sets, in every one of them', [], 40 * sets + 5],
    ['made with texts already met', ['dupe', 'x1'], 10],
  ];
  for (const [tag, first, n] of cases) {
    const met = new MetTexts(first);
    for (const t of first) assert.equal(met.add(t), true, `${tag}: "${t}" given at the start`);
    for (let i = 0; i < n; i++) assert.equal(met.add('m' + i), false, `${tag}: m${i} first time`);
    for (let i = 0; i < n; i += 97) assert.equal(met.add('m' + i), true, `${tag}: m${i} again`);
    for (const t of ['', 'dupe#dup205', '__row3', 'ação']) {
      assert.equal(met.add(t), false, `${tag}: "${t}" first time`);
      assert.equal(met.add(t), true, `${tag}: "${t}" again`);
    }
  }
});
