// Category and brand names: the offered list, add, rename (with merge) and delete.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog, plain } = require('../catalog-load.js');

const products = () => [
  { id: 'a', name: 'Lata', category: 'Cerveja', brand: 'Norte' },
  { id: 'b', name: 'Long neck', category: 'Cerveja', brand: '' },
  { id: 'c', name: 'Vodka', category: 'Destilado', brand: 'Água Viva' },
  { id: 'd', name: 'Gelo', category: '  ', brand: 'Norte' },
];

test('the offered names join the list and the products, without repeats, in pt-BR order', () => {
  const C = loadCatalog({ products: products(), categories: ['Vinho', 'Cerveja', '', 'Água'], brands: ['Zeta'] });
  assert.deepEqual(plain(C.catList()), ['Água', 'Cerveja', 'Destilado', 'Vinho']);
  assert.deepEqual(plain(C.brandList()), ['Água Viva', 'Norte', 'Zeta']);
  assert.equal(C.namesInUse(C.db, 'categories', 'Cerveja'), 2);
  assert.equal(C.namesInUse(C.db, 'categories', 'cerveja'), 0);
});

test('a document without the lists still offers the products\' names', () => {
  const C = loadCatalog({ products: products() });
  delete C.db.categories;
  assert.deepEqual(plain(C.catList()), ['Cerveja', 'Destilado']);
  assert.deepEqual(plain(C.namesAdd(C.db, 'categories', ' Vinho ')), { name: 'Vinho' });
  assert.deepEqual(plain(C.db.categories), ['Vinho']);
});

test('adding: blank refused, a name already offered is not added twice', () => {
  const C = loadCatalog({ products: products(), categories: ['Vinho'] });
  assert.deepEqual(plain(C.namesAdd(C.db, 'categories', '   ')), { error: 'Informe o nome.' });
  C.namesAdd(C.db, 'categories', 'Cerveja');
  C.namesAdd(C.db, 'categories', 'Vinho');
  assert.deepEqual(plain(C.db.categories), ['Vinho']);
  C.namesAdd(C.db, 'brands', 'Sul');
  assert.deepEqual(plain(C.db.brands), ['Sul']);
});

test('renaming moves every product; deleting is refused while they carry the name', () => {
  const C = loadCatalog({ products: products(), categories: ['Cerveja', 'Vinho'] });
  assert.deepEqual(plain(C.namesRename(C.db, 'categories', 'Cerveja', ' Cervejas ')), { name: 'Cervejas', changed: true });
  assert.deepEqual(C.db.products.map((p) => p.category), ['Cervejas', 'Cervejas', 'Destilado', '  ']);
  assert.deepEqual(plain(C.db.categories), ['Cervejas', 'Vinho']);
  assert.deepEqual(plain(C.namesRemove(C.db, 'categories', 'Cervejas')), { error: 'Há produtos nessa categoria.' });
  assert.deepEqual(plain(C.db.categories), ['Cervejas', 'Vinho']);
  assert.deepEqual(plain(C.namesRemove(C.db, 'categories', 'Vinho')), {});
  assert.deepEqual(plain(C.db.categories), ['Cervejas']);
  assert.deepEqual(plain(C.namesRemove(C.db, 'brands', 'Norte')), { error: 'Há produtos com essa marca.' });
});

test('a renamed category carries its promotions and a running inventory; a brand rename touches neither', () => {
  const C = loadCatalog({ products: products(), categories: ['Cerveja', 'Vinho'],
    settings: { categoryPromos: [{ id: 'c1', category: 'Cerveja', pct: 10 }, { id: 'c2', category: 'Vinho', pct: 5 }] },
    inventory: { category: 'Cerveja', counts: {} } });
  C.namesRename(C.db, 'categories', 'Cerveja', 'Cervejas');
  assert.deepEqual(C.db.settings.categoryPromos.map((cp) => cp.category), ['Cervejas', 'Vinho']);
  assert.equal(C.db.inventory.category, 'Cervejas');
  C.namesRename(C.db, 'brands', 'Norte', 'Cervejas');
  assert.deepEqual(C.db.settings.categoryPromos.map((cp) => cp.category), ['Cervejas', 'Vinho']);
  const plainDoc = loadCatalog({ products: products(), categories: ['Cerveja'] });
  assert.deepEqual(plain(plainDoc.namesRename(plainDoc.db, 'categories', 'Cerveja', 'Gelada')),
    { name: 'Gelada', changed: true }, 'no settings or inventory: nothing else to carry');
});

test('renaming onto an existing name merges the two', () => {
  const C = loadCatalog({ products: products(), categories: ['Cerveja', 'Destilado', 'Cerveja'] });
  C.namesRename(C.db, 'categories', 'Destilado', 'Cerveja');
  assert.deepEqual(plain(C.db.categories), ['Cerveja']);
  assert.deepEqual(plain(C.catList()), ['Cerveja']);
  assert.equal(C.namesInUse(C.db, 'categories', 'Cerveja'), 3);
  assert.deepEqual(plain(C.namesRename(C.db, 'categories', 'Cerveja', '')), { error: 'Informe o nome.' });
  assert.deepEqual(plain(C.namesRename(C.db, 'categories', 'Cerveja', 'Cerveja')), { name: 'Cerveja', changed: false });
});
