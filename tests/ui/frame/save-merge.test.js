// Putting the changes made after a refused document back onto the stored one.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const M = loadTested(['ui/app/frame/save-merge.js']);
const merged = (stored, sent, current) => JSON.parse(JSON.stringify(M.reapplyChanges(stored, sent, current)));

test('ReapplyChanges: the later change survives, the refused one does not', () => {
  const stock = (n) => ({ id: 'p', name: 'Cerveja', stock: n });
  const cases = [
    // [what, stored, sent (refused), current, want]
    ['nothing changed after the refusal',
      { sales: [] }, { sales: [{ id: 'r' }] }, { sales: [{ id: 'r' }] }, { sales: [] }],
    ['a later sale is added, the refused one stays out',
      { sales: [{ id: 'a' }] }, { sales: [{ id: 'a' }, { id: 'r' }] },
      { sales: [{ id: 'a' }, { id: 'r' }, { id: 'b' }] }, { sales: [{ id: 'a' }, { id: 'b' }] }],
    ['stock both sales took: only the later units go',
      { products: [stock(10)] }, { products: [stock(7)] }, { products: [stock(5)] }, { products: [stock(8)] }],
    ['a counter moves by the later step',
      { counters: { sale: 4 } }, { counters: { sale: 5 } }, { counters: { sale: 6 } }, { counters: { sale: 5 } }],
    ['newest-first entries go in front',
      { auditLog: [{ id: 'x' }] }, { auditLog: [{ id: 'r' }, { id: 'x' }] },
      { auditLog: [{ id: 'b' }, { id: 'r' }, { id: 'x' }] }, { auditLog: [{ id: 'b' }, { id: 'x' }] }],
    ['a later edit of a record the refused change made is dropped with it',
      { clients: [] }, { clients: [{ id: 'c', name: 'A' }] }, { clients: [{ id: 'c', name: 'B' }] }, { clients: [] }],
    ['a later deletion is kept',
      { heldSales: [{ id: 'h' }, { id: 'k' }] }, { heldSales: [{ id: 'h' }, { id: 'k' }], sales: [{ id: 'r' }] },
      { heldSales: [{ id: 'k' }], sales: [{ id: 'r' }] }, { heldSales: [{ id: 'k' }] }],
    ['a later settings member is set, the refused one stays out',
      { settings: { a: 1 } }, { settings: { a: 1, limits: { op: 50 } } },
      { settings: { a: 1, limits: { op: 50 }, storeName: 'Bar' } }, { settings: { a: 1, storeName: 'Bar' } }],
    ['a list of names takes the later list',
      { categories: ['a'] }, { categories: ['a'] }, { categories: ['a', 'b'] }, { categories: ['a', 'b'] }],
  ];
  for (const [what, stored, sent, current, want] of cases) {
    assert.deepEqual(merged(stored, sent, current), want, what);
  }
});
