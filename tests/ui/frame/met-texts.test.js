// The table of met ids: a repeat is told however many texts it holds, even
// past the number it was made for, and a text never met is not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load.js');

const { MetTexts } = loadScripts(['ui/app/frame/met-texts.js']);

test('a text met before is told, a new one is not, past the room it was made for', () => {
  const cases = [
    ['made for the texts it gets', 5000, 5000],
    ['made for fewer than it gets (it grows)', 10, 5000],
    ['made for none', 0, 300],
  ];
  for (const [tag, room, n] of cases) {
    const met = new MetTexts(room);
    for (let i = 0; i < n; i++) assert.equal(met.add('m' + i), false, `${tag}: m${i} first time`);
    for (let i = 0; i < n; i += 97) assert.equal(met.add('m' + i), true, `${tag}: m${i} again`);
    for (const t of ['', 'dupe', 'dupe#dup205', '__row3', 'ação']) {
      assert.equal(met.add(t), false, `${tag}: "${t}" first time`);
      assert.equal(met.add(t), true, `${tag}: "${t}" again`);
    }
  }
});
