// Kit lines from the form, the products a kit or a dose may be chosen from, and the
// dose set-up with its refusals.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadProducts } = require('../products-load.js');

const plain = (v) => JSON.parse(JSON.stringify(v));

function catalogue() {
  const vodka = { id: 'vodka', name: 'Vodka 1L', stock: 3, dose: { productId: 'dose', count: 20 } };
  const dose = { id: 'dose', name: 'Dose de vodka', stock: 0, dose: null };
  const gelo = { id: 'gelo', name: 'Gelo', stock: 5 };
  const combo = { id: 'combo', name: 'Combo', isKit: true, kit: [{ id: 'vodka', qty: 1 }, { id: 'gelo', qty: 2 }] };
  const empty = { id: 'empty', name: 'Água', isKit: true, kit: [] };
  return { vodka, dose, gelo, combo, empty, C: loadProducts({ products: [vodka, dose, gelo, combo, empty] }) };
}

test('prodKitLines keeps the rows with a product, quantity at least 1', () => {
  const { C } = catalogue();
  assert.deepEqual(plain(C.prodKitLines([{ id: 'a', qty: '2' }, { id: '', qty: '5' }, { id: 'b', qty: '' },
    { id: 'c', qty: '0' }, { id: 'd', qty: '2.7' }, { id: 'e', qty: '-3' }])), [
    { id: 'a', qty: 2 }, { id: 'b', qty: 1 }, { id: 'c', qty: 1 }, { id: 'd', qty: 2 }, { id: 'e', qty: 1 }]);
  assert.deepEqual(plain(C.prodKitLines(undefined)), []);
});

test('pickMatches: products that are not kits, the edited one left out, a read code first', () => {
  const { C, vodka } = catalogue();
  vodka.barcode = '012345678905';
  C.productsChanged();
  const ids = (term, skip) => plain(C.pickMatches(term, skip).map((p) => p.id));
  assert.deepEqual(ids('combo', ''), [], 'a kit is never offered');
  assert.deepEqual(ids('vodka', '').sort(), ['dose', 'vodka']);
  assert.deepEqual(ids('gelo', ''), ['gelo']);
  assert.deepEqual(ids('gelo', 'gelo'), [], 'nor the product edited');
  assert.deepEqual(ids('12345678905', ''), ['vodka'], 'a code with its zeros dropped names its product');
  assert.deepEqual(ids('   ', ''), []);
});

test('prodDoseFromForm stores the package set-up', () => {
  const { C, gelo } = catalogue();
  assert.deepEqual(plain(C.prodDoseFromForm(false, 'dose', '20', gelo)), { dose: { productId: 'dose', count: 20 } });
  assert.deepEqual(plain(C.prodDoseFromForm(false, 'gelo', '10', null)), { dose: { productId: 'gelo', count: 10 } });
  assert.deepEqual(plain(C.prodDoseFromForm(false, '', '20', gelo)), { dose: null });
  assert.deepEqual(plain(C.prodDoseFromForm(true, 'dose', '20', gelo)), { dose: null });
  assert.deepEqual(plain(C.prodDoseFromForm(true, 'dose', '', gelo)), { dose: null });
});

test('prodDoseFromForm refuses a missing count and a product that opens into this one', () => {
  const { C, gelo, dose } = catalogue();
  for (const count of ['', '0', 'vinte', '-2']) {
    assert.deepEqual(plain(C.prodDoseFromForm(false, 'dose', count, gelo)),
      { error: { field: 'doseCount', msg: 'Informe quantas doses rende cada garrafa.' } }, count);
  }
  assert.deepEqual(plain(C.prodDoseFromForm(false, 'vodka', '20', dose)),
    { error: { field: 'doseId', msg: 'Esse produto já gera doses desta garrafa: escolha outro.' } });
});
