// Shelf labels: the chosen products, the count per product and the sheet's markup.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog } = require('../catalog-load.js');

test('three labels per product for two products make six, in name order and escaped', () => {
  const C = loadCatalog();
  const products = [
    { name: 'Vodka <1L>', category: 'Destilado', price: 3490 },
    { name: 'Água', category: 'Bebida', price: 300 },
    { name: 'Cerveja', category: 'Cerveja', price: 450 },
  ];
  const chosen = C.labelProducts(products, '');
  assert.deepEqual(chosen.map((p) => p.name), ['Água', 'Cerveja', 'Vodka <1L>']);
  const two = C.labelProducts(products, 'Destilado').concat(C.labelProducts(products, 'Bebida'));
  const html = C.labelsSheetHtml('Adega & Cia', two, 3);
  assert.equal(html.match(/class="lbl"/g).length, 6);
  assert.ok(html.includes('Vodka &lt;1L&gt;'), 'names are escaped');
  assert.ok(html.indexOf('Vodka') < html.indexOf('Água'), 'the order given is kept');
  assert.equal(html.match(/Adega &amp; Cia/g).length, 6);
  assert.equal(html.match(/R\$\u00a034,90/g).length, 3);
});

test('labelCount: at least one, unreadable counts one', () => {
  const C = loadCatalog();
  for (const [text, want] of [['3', 3], ['', 1], ['0', 1], ['-2', 1], ['abc', 1], ['2.7', 2]]) {
    assert.equal(C.labelCount(text), want, text);
  }
});
