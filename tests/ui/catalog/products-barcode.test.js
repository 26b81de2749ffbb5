// Internal barcodes: the EAN-13 check digit, the generator and its uniqueness.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadProducts } = require('../products-load.js');

test('ean13Check follows the EAN-13 rule', () => {
  const C = loadProducts();
  const cases = [
    ['200000000001', '5'],
    ['400638133393', '1'],
    ['590123412345', '7'],
    ['000000000000', '0'],
    ['200000000010', '7'],
  ];
  for (const [data, want] of cases) assert.equal(C.ean13Check(data), want, data);
});

test('genBarcode starts at 2000000000015 and advances the counter', () => {
  const C = loadProducts();
  assert.equal(C.genBarcode(), '2000000000015');
  assert.equal(C.db.counters.barcode, 1);
  assert.equal(C.genBarcode(), '2000000000022');
  assert.equal(C.db.counters.barcode, 2);
});

test('genBarcode skips every code a product already holds', () => {
  const C = loadProducts({ products: [
    { id: 'a', barcode: '2000000000015' },
    { id: 'b', barcode: ' 2000000000022 ' },
    { id: 'c', barcode: '2000000000046' },
  ] });
  assert.equal(C.genBarcode(), '2000000000039');
  assert.equal(C.db.counters.barcode, 3);
  assert.equal(C.genBarcode(), '2000000000053');
  assert.equal(C.db.counters.barcode, 5);
});

test('genBarcode copes with a missing or odd counter', () => {
  const cases = [[undefined, '2000000000015', 1], [{}, '2000000000015', 1], [{ barcode: '41' }, '2000000000428', 42],
    [{ barcode: -3 }, '2000000000015', 1]];
  for (const [counters, code, n] of cases) {
    const C = loadProducts({ counters });
    assert.equal(C.genBarcode(), code, JSON.stringify(counters));
    assert.equal(C.db.counters.barcode, n, JSON.stringify(counters));
  }
});

test('prodBarcodeTaken looks at the other products only', () => {
  const a = { id: 'a', barcode: '789' };
  const C = loadProducts({ products: [a, { id: 'b', barcode: '123' }] });
  assert.equal(C.prodBarcodeTaken('789', null), true);
  assert.equal(C.prodBarcodeTaken('789', a), false);
  assert.equal(C.prodBarcodeTaken('123', a), true);
  assert.equal(C.prodBarcodeTaken('456', null), false);
});
