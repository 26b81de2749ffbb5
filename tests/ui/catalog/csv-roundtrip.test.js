// A product list exported and imported again comes back as it was: the
// import takes back the apostrophe the export puts in front of a formula,
// and keeps every apostrophe that belongs to the text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadImport, plain } = require('../import-load.js');

// The text of produtos.csv as the export hands it to the host.
async function exportedText(I, products) {
  I.use({ products });
  let content = null;
  I.invoke = async (name, args) => {
    content = args.content;
    return '/dados/exports/produtos.csv';
  };
  I.toast = () => {};
  await I.exportProductsCsv();
  return content;
}

test('export then import keeps names, codes and categories unchanged', async () => {
  // [name, barcode, category]
  const cases = [
    ['=HYPERLINK("http://x";"clique")', '=1+1', '@Destilados'],
    ['+55 Loja', '+7', '-Gelo'],
    ['-menos', '-789', 'Cervejas'],
    ['@marca', '@1', '=SOMA(A1:A3)'],
    ["'Apóstrofo do nome", "'0123", "'Vinhos"],
    ["'=já tinha apóstrofo", "'=2", "''+dois"],
    ["''-dois apóstrofos", "'-5", "'@x"],
    ['-5', '-12.5', '+3,5'],
    ["D'Ávila; \"forte\"", '7891000000017', 'Uísque'],
    ['=', '-', '@'],
  ];
  const products = cases.map(([name, barcode, category], i) => ({
    id: `p${i}`, name, barcode, category, cost: 100, price: 450 + i, stock: i, minStock: 0,
  }));
  const I = loadImport();
  const text = await exportedText(I, products);
  assert.ok(text.includes("'=HYPERLINK"), 'the export still defuses formulas');
  const r = I.buildImport(I.importParseDelimited(text), []);
  assert.deepEqual(plain(r.errors), []);
  assert.equal(r.items.length, cases.length);
  for (const [i, [name, barcode, category]] of cases.entries()) {
    const p = r.items[i].product;
    assert.deepEqual([p.name, p.barcode, p.category], [name, barcode, category], `row ${i}`);
    assert.equal(p.price, 450 + i, `row ${i} price`);
  }
});

test('only the guard comes off: apostrophes the export could not have added stay', () => {
  const I = loadImport();
  const cases = [
    ["'=x", '=x'], ["''=x", "'=x"], ["'''@x", "''@x"], ["'-abc", '-abc'],
    ["'-5", "'-5"], ["'+3,5", "'+3,5"], ["'Sup", "'Sup"], ["''Sup", "''Sup"], ["'", "'"], ['', ''],
    ['=x', '=x'], ["x'=y", "x'=y"],
  ];
  for (const [cell, want] of cases) assert.equal(I.csvUnguardText(cell), want, cell);
  // Every text goes through the guard and back unchanged.
  for (const [cell] of cases) assert.equal(I.csvUnguardText(I.csvSafeText(cell)), cell, cell);
});

// The shop's own list, exported and imported unchanged, with or without the
// stock option: nothing refused, nothing changed, no stock move.
test('the products export imported unchanged changes nothing and refuses nothing', async () => {
  const products = [
    { id: 'a', name: 'Cerveja Lata', barcode: '7891000000014', category: 'Cerveja', brand: 'Marca', cost: 270,
      price: 450, wholesalePrice: 380, wholesaleMin: 12, packSize: 12, stock: -7, minStock: 24, lot: 'L1',
      expiry: '2027-01-31' },
    { id: 'b', name: 'Gelo 5kg', barcode: '200000000001', category: '', brand: '', cost: 0, price: 1299,
      wholesalePrice: 0, wholesaleMin: 0, packSize: 1, stock: 0, minStock: 0, lot: '', expiry: '' },
    { id: 'c', name: 'Vinho Tinto', barcode: '7891000000035', category: 'Vinho', brand: '', cost: 123456,
      price: 234567, wholesalePrice: 0, wholesaleMin: 0, packSize: 6, stock: 1234, minStock: 2, lot: '', expiry: '' },
  ];
  for (const updateStock of [false, true]) {
    const I = loadImport();
    const text = await exportedText(I, JSON.parse(JSON.stringify(products)));
    const r = I.buildImport(I.importParseDelimited(text), I.db.products, { updateStock });
    assert.equal(r.error, undefined);
    assert.deepEqual(plain(r.errors), [], `updateStock ${updateStock}`);
    assert.deepEqual(plain(r.items.map((i) => i.status)), ['atualiza', 'atualiza', 'atualiza']);
    I.db.stockMoves = [];
    I.applyImport(r, 'produtos.csv');
    assert.deepEqual(plain(I.db.products), products, `updateStock ${updateStock}`);
    assert.deepEqual(plain(I.db.stockMoves), []);
  }
});
