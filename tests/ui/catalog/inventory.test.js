// The full inventory: scope, counts, the review's figures and applying it.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadStock, plain } = require('../stock-load.js');

const S = loadStock();
const START = new Date(2026, 11, 14, 9, 5).getTime();

function shop(category = '', blind = true) {
  const doc = S.use({ products: [
    { id: 'w', name: 'Whisky', category: 'Destilados', barcode: '789100', stock: 5, cost: 9000 },
    { id: 'b', name: 'Água', category: 'Bebidas', barcode: '789200', stock: 10, cost: 100 },
    { id: 'c', name: 'cachaça', category: 'Destilados', barcode: '7891001', stock: 3, cost: 1500 },
    { id: 'k', name: 'Combo', category: 'Destilados', isKit: true, kit: [{ id: 'w', qty: 1 }] },
    { id: 'd', name: 'Destilados Mix', category: 'destilados', barcode: '', stock: 1, cost: 10 },
  ] });
  assert.equal(S.invStart({ id: 'u1', name: 'Ana' }, category, blind, START), 'Iniciou o inventário');
  return doc;
}
const byId = (doc, id) => doc.products.find((p) => p.id === id);

test('the scope leaves kits out, matches the category exactly and sorts by name', () => {
  const doc = shop();
  assert.deepEqual(plain(doc.inventory), { startedAt: START, by: 'u1', byName: 'Ana', category: '', blind: true, counts: {} });
  assert.deepEqual(S.invScope(doc.inventory).map((p) => p.id), ['b', 'c', 'd', 'w']);
  doc.inventory.category = 'Destilados';
  assert.deepEqual(S.invScope(doc.inventory).map((p) => p.id), ['c', 'w']);
  assert.deepEqual([S.invScopeLabel(doc.inventory), S.invScopeLabel({ category: '' })], ['Destilados', 'Todos os produtos']);
  S.invStart(null, 'Bebidas', false, START);
  assert.deepEqual([doc.inventory.by, doc.inventory.byName, doc.inventory.blind], ['', '', false]);
});

test('a count keeps the stock of its moment and is applied onto the stock of now', () => {
  const doc = shop();
  const w = byId(doc, 'w');
  w.stock = 10;
  assert.equal(S.invSetCount(doc.inventory, w, '12', START + 1000), 12);
  assert.deepEqual(plain(doc.inventory.counts.w), { n: 12, sys: 10, at: START + 1000 });
  w.stock = 7; // three sold while counting
  const done = S.invApply();
  assert.equal(w.stock, 9);
  assert.equal(doc.inventory, null);
  assert.deepEqual(plain(doc.stockMoves.map((m) => [m.productId, m.qty, m.type, m.cost, m.note])),
    [['w', 2, 'ajuste', 9000, 'Inventário 14/12/2026']]);
  assert.deepEqual(plain(done), { n: 1, counted: 1, audit: 'Aplicou o inventário: 1 ajuste(s), 1 contado(s)',
    toast: 'Inventário concluído: 1 ajuste(s) aplicados.' });
});

test('typed counts: cleared, unreadable and negative', () => {
  const doc = shop();
  const b = byId(doc, 'b');
  const cases = [['7', 7], [' ', null], ['abc', 0], ['-4', 0], ['3.9', 3], ['', null]];
  for (const [typed, want] of cases) {
    assert.equal(S.invSetCount(doc.inventory, b, typed, START), want, JSON.stringify(typed));
    assert.equal(doc.inventory.counts.b ? doc.inventory.counts.b.n : null, want, JSON.stringify(typed));
  }
});

test('the review counts apart what was not counted and sums the differences at cost', () => {
  const doc = shop();
  S.invSetCount(doc.inventory, byId(doc, 'w'), '4', START); // -1 × 9000
  S.invSetCount(doc.inventory, byId(doc, 'b'), '13', START); // +3 × 100
  S.invSetCount(doc.inventory, byId(doc, 'c'), '3', START); // equal
  S.invSetCount(doc.inventory, byId(doc, 'd'), '9', START);
  S.invSetCount(doc.inventory, byId(doc, 'd'), '', START); // cleared again
  doc.inventory.counts.gone = { n: 4, sys: 1, at: START }; // a product deleted meanwhile
  const r = S.invReviewData(doc.inventory);
  assert.deepEqual([r.counted, r.equal, r.uncounted, r.surplus, r.shortage], [3, 1, 1, 300, -9000]);
  assert.deepEqual(plain(r.diffs.map((d) => [d.p.id, d.sys, d.n, d.diff, d.value])),
    [['b', 10, 13, 3, 300], ['w', 5, 4, -1, -9000]]);

  const done = S.invApply();
  assert.deepEqual(doc.products.map((p) => [p.id, p.stock]),
    [['w', 4], ['b', 13], ['c', 3], ['k', undefined], ['d', 1]]);
  assert.equal(doc.stockMoves.length, 2);
  assert.equal(done.audit, 'Aplicou o inventário: 2 ajuste(s), 3 contado(s)');
});

test('an inventory without differences just ends', () => {
  const doc = shop('Bebidas');
  S.invSetCount(doc.inventory, byId(doc, 'b'), '10', START);
  const done = S.invApply();
  assert.deepEqual([done.n, done.toast, doc.stockMoves.length, doc.inventory],
    [0, 'Inventário encerrado sem diferenças.', 0, null]);
});

test('search and Enter: barcode first, then the folded name', () => {
  const doc = shop();
  doc.products.push({ id: 'u', name: 'Bourbon', category: 'Importados', barcode: '012345678905', stock: 2, cost: 5000 });
  const scope = S.invScope(doc.inventory);
  const find = (t) => (S.invLocate(scope, t) || { id: null }).id;
  assert.deepEqual(['789100', ' 789100 ', 'CACHA', 'agua', '7891', 'nada', ''].map(find),
    ['w', 'w', 'c', 'b', null, null, null]);
  // Other forms of a stored number find it; a code with its zeros cut short does not.
  assert.deepEqual(['0012345678905', '00012345678905', '12345678905', '1012345678905', '0789100'].map(find),
    ['u', 'u', 'u', null, null]);
  const shown = (t) => scope.filter((p) => S.invRowMatches(p, t)).map((p) => p.id).join(',');
  assert.deepEqual(['', 'destil', '7891', '789200', 'ÁGUA', '  ', '0012345678905', '12345678905'].map(shown),
    ['b,u,c,d,w', 'd', 'c,w', 'b', 'b', 'b,u,c,d,w', 'u', 'u']);
});

test('the count sheet file and page cover the whole scope', () => {
  const doc = shop('Destilados');
  S.invSetCount(doc.inventory, byId(doc, 'w'), '2', START);
  byId(doc, 'c').name = 'Cachaça "Ouro"; 1L';
  assert.equal(S.csv(S.invCsvRows(doc.inventory)),
    'Produto;Codigo;Categoria;Contado\r\n"Cachaça ""Ouro""; 1L";7891001;Destilados;\r\nWhisky;789100;Destilados;2');
  byId(doc, 'w').name = '<b>Whisky</b>';
  const html = S.invSheetHtml(doc.inventory, 'Adega & Cia', START);
  assert.match(html, /Adega &amp; Cia — Folha de contagem/);
  assert.match(html, /14\/12\/2026, 09:05 · Destilados/);
  assert.match(html, /&lt;b&gt;Whisky&lt;\/b&gt;/);
  assert.equal((html.match(/<tr>/g) || []).length, 3);
});

// Drinks served on a tab are off the shelf and still in the stock until the
// tab is paid: counts compare the shelf with the stock less what the tabs
// hold (a kit's in its components), so the stock equals the shelf once paid.
test('counts with tabs open: the shelf against the stock less what the tabs hold', () => {
  const doc = shop();
  doc.heldSales = [
    { id: 't3', label: 'Mesa 3', items: [{ id: 'b', qty: 4 }] },
    { id: 't5', label: 'Mesa 5', items: [{ id: 'k', qty: 1 }], inService: true },
  ];
  // Água: 10 in stock, 4 served; Whisky: 5, 1 through the combo.
  S.invSetCount(doc.inventory, doc.products.find((p) => p.id === 'b'), '6', START + 1);
  S.invSetCount(doc.inventory, doc.products.find((p) => p.id === 'w'), '3', START + 2);
  const review = S.invReviewData(doc.inventory);
  assert.deepEqual(plain(review.diffs.map((d) => [d.p.id, d.sys, d.held, d.n, d.diff])), [['w', 4, 1, 3, -1]]);
  assert.equal(review.equal, 1);
  S.invApply();
  const stock = () => Object.fromEntries(doc.products.filter((p) => !p.isKit).map((p) => [p.id, p.stock]));
  assert.deepEqual([stock().b, stock().w], [10, 4]);
  // The tabs are paid: what they served leaves the stock.
  S.applyStockDelta(doc.products.find((p) => p.id === 'b'), -4, { type: 'venda' });
  S.applyStockDelta(doc.products.find((p) => p.id === 'w'), -1, { type: 'venda' });
  doc.heldSales = [];
  assert.deepEqual([stock().b, stock().w], [6, 3], 'the stock equals the shelf');

  // The single count ("Contar") follows the same rule.
  doc.heldSales = [{ id: 't3', label: 'Mesa 3', items: [{ id: 'c', qty: 2 }] }];
  const cachaca = doc.products.find((p) => p.id === 'c');
  assert.equal(S.applyStockCount(cachaca, '1', '', S.tabsHeldUnits()), null, '3 in stock, 2 on the tab, 1 on the shelf');
  assert.equal(S.applyStockCount(cachaca, '0', '', S.tabsHeldUnits()).toast, 'Estoque ajustado (-1).');
  assert.equal(cachaca.stock, 2);
});
