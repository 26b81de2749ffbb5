// A list by place that takes older values at its head: after every step it
// answers as a plain array given the same steps does.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const { PlaceList } = loadTested(['ui/app/frame/place-list.js']);

// Each step applied to the list and to its array model.
const STEPS = {
  prepend: (pl, a, vals) => {
    pl.prepend(vals);
    a.unshift(...vals);
  },
  prependEmpty: (pl, a, c) => {
    pl.prependEmpty(c);
    a.unshift(...new Array(c));
  },
  set: (pl, a, [i, v]) => {
    pl.set(i, v);
    a[i] = v;
  },
  setLength: (pl, a, n) => {
    pl.setLength(n);
    a.length = n;
  },
  push: (pl, a, v) => {
    pl.push(v);
    a.push(v);
  },
};

function same(pl, a, tag) {
  assert.equal(pl.length, a.length, `${tag}: length`);
  for (let i = 0; i <= a.length; i++) assert.equal(pl.get(i), a[i], `${tag}: place ${i}`);
  assert.deepEqual([...pl.toArray()], [...a], `${tag}: toArray`);
  for (const v of new Set([...a, 'none'])) assert.equal(pl.lastIndexOf(v), a.lastIndexOf(v), `${tag}: lastIndexOf ${v}`);
  assert.deepEqual([...pl.filter((v) => v !== 'b')], a.filter((v) => v !== 'b'), `${tag}: filter`);
  for (let from = 0; from <= a.length; from++) {
    for (let to = from; to <= a.length; to++) assert.deepEqual([...pl.slice(from, to)], Array.from(a.slice(from, to)), `${tag}: slice ${from}..${to}`);
  }
}

test('a list by place answers as an array given the same steps', () => {
  const cases = [
    ['older slices, then the newest appended', ['c', 'd'],
      [['prepend', ['a', 'b']], ['prepend', ['x']], ['set', [5, 'e']], ['set', [4, 'f']]]],
    ['a place of the older part rewritten', ['c'], [['prepend', ['a', 'b']], ['set', [0, 'z']], ['set', [2, 'y']]]],
    ['cut into the older part, then grown again', ['c', 'd', 'e'],
      [['prepend', ['a', 'b']], ['setLength', 1], ['prepend', ['q']], ['set', [2, 'r']]]],
    ['cut within the part held first', ['c', 'd', 'e'], [['prepend', ['a', 'b']], ['setLength', 3]]],
    ['stretched past its end', ['a'], [['setLength', 3], ['set', [4, 'x']]]],
    ['empty places before the held ones, filled later', [1, 2], [['prependEmpty', 2], ['set', [1, 7]], ['set', [0, 2]]]],
    ['a value repeated across the head', ['b', 'a'], [['prepend', ['a', 'b']], ['prepend', ['b']]]],
    ['empty from the start', [], [['prepend', []], ['prepend', ['a']], ['set', [1, 'b']], ['setLength', 0]]],
    ['appended to while older slices come', ['c'], [['push', 'd'], ['prepend', ['a', 'b']], ['push', 'e'], ['prepend', ['z']]]],
  ];
  for (const [tag, start, steps] of cases) {
    const pl = new PlaceList(start.slice());
    const a = start.slice();
    same(pl, a, `${tag}, at the start`);
    steps.forEach(([op, arg], k) => {
      STEPS[op](pl, a, arg);
      same(pl, a, `${tag}, step ${k + 1} (${op})`);
    });
  }
});
