// Importing into the document and undoing the last import.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadImport, plain } = require('../import-load.js');

const I = loadImport();
const NOW = new Date(2026, 11, 15, 10, 30).getTime();
const NOTE = 'Importação 15/12/2026';

function seed() {
  return I.use({
    products: [
      { id: 'a', name: 'Cerveja Lata', barcode: '789', price: 400, cost: 300, stock: 7, minStock: 2, lot: 'L1' },
      { id: 'b', name: 'Água', barcode: '2000000000015', price: 200, stock: 1 },
      { id: 'k', name: 'Combo', barcode: '555', price: 1000, isKit: true, kit: [{ id: 'a', qty: 2 }] },
    ],
    stockMoves: [{ id: 'old', productId: 'a', qty: 7, type: 'entrada', note: 'Importação 01/12/2026', at: NOW - 1e9 }],
    counters: { sale: 3, barcode: 0 },
  });
}

const SHEET = [
  'nome;codigo;varejo;estoque;marca',
  'Cerveja Lata;789;4,90;10;', // update a
  'Gelo 5kg;;10;25;Frio', // new, stock in, generated code
  'Carvão;;15;;', // new without stock
  'Combo;555;11;4;', // a kit: its price changes, its stock never
].join('\n');

function runImport(doc, updateStock) {
  const r = I.buildImport(I.importParseDelimited(SHEET), doc.products, { updateStock });
  return I.applyImport(r, 'planilha.csv', NOW);
}

test('an import creates and updates products, moves stock and keeps the undo record', () => {
  const doc = seed();
  const rec = runImport(doc, true);
  const a = doc.products.find((p) => p.id === 'a');
  assert.equal(a.price, 490);
  assert.equal(a.stock, 10);
  assert.equal(a.lot, 'L1');
  const gelo = doc.products.find((p) => p.name === 'Gelo 5kg');
  assert.deepEqual(plain(gelo), {
    id: gelo.id, lot: '', expiry: '', category: '', brand: 'Frio', cost: 0, wholesalePrice: 0, wholesaleMin: 0,
    packSize: 1, minStock: 0, name: 'Gelo 5kg', price: 1000, stock: 25,
    // "2000000000015" is taken by "Água": the next number is used.
    barcode: '2000000000022',
  });
  assert.equal(doc.products.find((p) => p.name === 'Carvão').barcode, '2000000000039');
  assert.equal(doc.counters.barcode, 3);
  assert.equal(doc.products.find((p) => p.id === 'k').price, 1100);
  const moves = plain(doc.stockMoves.slice(1).map((m) => [m.productId, m.qty, m.type, m.note]));
  assert.deepEqual(moves, [['a', 3, 'ajuste', NOTE], [gelo.id, 25, 'entrada', NOTE]]);
  assert.deepEqual(plain({ ...rec, created: rec.created.length }), {
    at: NOW, name: 'planilha.csv', created: 2, nNew: 2, nUpd: 2,
    updated: [
      { id: 'a', before: seed().products[0] },
      { id: 'k', before: seed().products[2] },
    ],
  });
  assert.equal(doc.lastImport, rec);
});

test('with the stock option off an existing product keeps its stock', () => {
  const doc = seed();
  runImport(doc, false);
  assert.equal(doc.products.find((p) => p.id === 'a').stock, 7);
  assert.deepEqual(plain(doc.stockMoves.map((m) => m.type)), ['entrada', 'entrada']);
});

test('undo restores what was there and removes only this import\'s moves', () => {
  const doc = seed();
  const before = plain(doc.products);
  const rec = runImport(doc, true);
  doc.products.find((p) => p.id === 'a').promo = { kind: 'price', price: 1 }; // a field the copy lacks
  doc.stockMoves.push({ id: 'm2', productId: 'a', qty: -1, type: 'perda', note: 'Quebrou', at: NOW + 5 });
  doc.sales.push({ id: 's0', at: NOW - 10 }); // a sale before the import does not block
  assert.equal(I.importUndoBlock(rec), '');
  I.revertImport(rec);
  assert.deepEqual(plain(doc.products), before);
  assert.deepEqual(plain(doc.stockMoves.map((m) => m.id)), ['old', 'm2']);
  assert.equal(doc.lastImport, undefined);
});

test('undo is refused once a sale came after the import, and there is nothing without a record', () => {
  const doc = seed();
  const rec = runImport(doc, false);
  doc.sales.push({ id: 's1', at: NOW + 1000 });
  assert.match(I.importUndoBlock(rec), /^Já houve vendas depois dessa importação/);
  assert.equal(I.importUndoBlock(undefined), 'none');
});

test('undo leaves alone an updated product deleted since', () => {
  const doc = seed();
  const rec = runImport(doc, false);
  doc.products = doc.products.filter((p) => p.id !== 'a');
  I.revertImport(rec);
  assert.deepEqual(plain(doc.products.map((p) => p.id)), ['b', 'k']);
  assert.equal(doc.products.find((p) => p.id === 'k').price, 1000);
});
