// The search field's quantity prefix, the product ranking and the name marks.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPos, emptyDoc, plain } = require('../pos-load.js');

test('ParseQuery: 1 to 3 digits and *, x, X or × give the quantity', () => {
  const P = loadPos();
  const cases = [
    ['6*cerveja', 6, 'cerveja'],
    ['6x cerveja', 6, 'cerveja'],
    ['6 × cerveja', 6, 'cerveja'],
    ['6 X cerveja', 6, 'cerveja'],
    ['  12 * gelo  ', 12, 'gelo'],
    ['0*gelo', 1, 'gelo'],
    ['999*a', 999, 'a'],
    ['1234*x', 1, '1234*x'],
    ['6*', 6, ''],
    ['cerveja', 1, 'cerveja'],
    ['  7891234567890 ', 1, '7891234567890'],
    ['', 1, ''],
  ];
  for (const [text, qty, term] of cases) assert.deepEqual(plain(P.parseQuery(text)), { qty, term }, text);
});

function catalog() {
  const doc = emptyDoc();
  doc.products = [
    { id: 'a', name: 'Cerveja Artesanal', barcode: '111', category: 'Cervejas', brand: 'Serra' },
    { id: 'b', name: 'Água com gás', barcode: '7890', category: 'Águas', brand: '' },
    { id: 'c', name: 'Refrigerante', barcode: '789', category: 'Refri', brand: 'Cola' },
    { id: 'd', name: 'Gelo (saco)', barcode: '17891', category: '', brand: '' },
    { id: 'e', name: 'Vinho Tinto', barcode: '', category: 'Vinhos', brand: 'Serra' },
    { id: 'f', name: 'Licor de cereja', barcode: '222', category: 'Licores', brand: '' },
  ];
  return loadPos(doc);
}

test('SearchProducts ranks codes, name starts, word starts, names, then category or brand', () => {
  const P = catalog();
  const cases = [
    ['789', ['c', 'b', 'd']],
    ['cerveja a', ['a']],
    ['ce ar', ['a']],
    ['agua', ['b']],
    ['serra', ['a', 'e']],
    ['cer', ['a', 'f']],
    ['saco', ['d']],
    ['eja', ['a', 'f']],
    ['zzz', []],
    ['  ', ['b', 'a', 'd', 'f', 'c', 'e']],
  ];
  for (const [term, want] of cases) {
    assert.deepEqual(plain(P.searchProducts(term).map((p) => p.id)), want, term);
  }
});

test('SearchScore gives each rank its figure', () => {
  const P = catalog();
  const score = (id, term) => {
    const raw = term.trim();
    const t = P.norm(raw);
    return P.searchScore(P.db.products.find((p) => p.id === id), raw, t, t.split(/\s+/), /^\d+$/.test(raw));
  };
  const cases = [
    ['c', '789', 1000], ['b', '789', 600], ['d', '789', 500], ['a', 'cerveja a', 400],
    ['a', 'ce ar', 300], ['a', 'eja', 200], ['e', 'serra', 100], ['e', 'cerveja', 0],
  ];
  for (const [id, term, want] of cases) assert.equal(score(id, term), want, `${id} ${term}`);
});

test('HighlightName marks each token without accents or case', () => {
  const P = loadPos();
  const cases = [
    ['Água com Gás', 'agua gas', '<mark>Água</mark> com <mark>Gás</mark>'],
    ['Cerveja', 'ER', 'C<mark>er</mark>veja'],
    ['Cerveja', 'ce ve', '<mark>Ce</mark>r<mark>ve</mark>ja'],
    ['Cerveja', '', 'Cerveja'],
    ['Cerveja 350', '350', 'Cerveja 350'],
    ['<b>Vinho</b>', 'vinho', '&lt;b&gt;<mark>Vinho</mark>&lt;/b&gt;'],
    ['Cerveja 🍺', 'cer', 'Cerveja 🍺'],
    ['소주 Jinro', 'jin', '소주 Jinro'],
  ];
  for (const [name, term, want] of cases) assert.equal(P.highlightName(name, term), want, `${name} / ${term}`);
});
