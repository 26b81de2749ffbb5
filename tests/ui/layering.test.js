// The front end's folders borrow from each other only as doc/layout.md
// allows, read from the sources' own scope as the join reads it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { borrowings, cycles } = require('../../scripts/borrowed-names.js');

const SUBSYSTEMS = ['access', 'counter', 'catalog', 'cash', 'backups', 'settings-help'];
// The folders each folder may borrow from: frame/ is the floor, shell/ the
// top; the subsystem folders stand between them.
const MAY_BORROW_FROM = {
  frame: [],
  ...Object.fromEntries(SUBSYSTEMS.map((s) => [s, ['frame', ...SUBSYSTEMS.filter((o) => o !== s)]])),
  shell: ['frame', ...SUBSYSTEMS],
};

test('each folder borrows only from the folders below it', () => {
  const { folders, byFolder } = borrowings();
  assert.deepEqual([...folders].sort(), Object.keys(MAY_BORROW_FROM).sort(), 'the rule names every folder');
  const wrong = [];
  for (const [folder, from] of byFolder) {
    for (const [other, names] of from) {
      if (!MAY_BORROW_FROM[folder].includes(other)) wrong.push(`${folder}/ <- ${other}/: ${[...names].sort().join(', ')}`);
    }
  }
  assert.deepEqual(wrong, []);
});

test('no files of two folders depend on each other in a cycle', () => {
  const { edges } = borrowings();
  const across = cycles(edges).filter((g) => new Set(g.map((f) => f.split('/')[0])).size > 1);
  assert.deepEqual(across, []);
});
