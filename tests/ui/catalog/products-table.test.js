// The products table rows and the editor's markup: badges, the cost column,
// stock styles, escaping, and choices that keep a stored reference.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadProducts } = require('../products-load.js');

// Friday 18 December 2026, 20:00 local time.
const NOW = new Date(2026, 11, 18, 20, 0);
const text = (html) => html.replace(/<[^>]+>/g, ' ').replace(/&nbsp;/g, ' ').replace(/\s+/g, ' ').trim();

function setup() {
  const a = { id: 'a', name: 'Cerveja <b>', barcode: '789', category: 'Cerveja', brand: 'Ambev', cost: 270, price: 450,
    wholesalePrice: 380, wholesaleMin: 12, packSize: 12, stock: 96, minStock: 24 };
  const b = { id: 'b', name: 'Gelo', barcode: '', category: '', cost: 400, price: 1000, packSize: 1, stock: 0 };
  const kit = { id: 'k', name: 'Combo', isKit: true, kit: [{ id: 'a', qty: 2 }, { id: 'gone', qty: 1 }], price: 2000 };
  const C = loadProducts({ products: [a, b, kit] });
  return { C, a, b, kit };
}

test('a row shows the name, code, box and brand, prices and stock', () => {
  const { C, a } = setup();
  const html = C.prodRowHtml(a, true, NOW);
  assert.match(html, /<b>Cerveja &lt;b&gt;<\/b>/);
  assert.equal(text(html), 'Cerveja &lt;b&gt; 789 · cx 12 · Ambev Cerveja R$ 2,70 R$ 4,50 R$ 3,80 a partir de 12 96 ' +
    'Entrada Editar Excluir');
  assert.doesNotMatch(C.prodRowHtml(a, false, NOW), /R\$ 2,70/);
});

test('without a code, wholesale or stock the row says so', () => {
  const { C, b } = setup();
  const html = C.prodRowHtml(b, true, NOW);
  assert.match(html, /^<tr class="out"/);
  assert.equal(text(html), 'Gelo sem código R$ 4,00 R$ 10,00 — 0 baixo Entrada Editar Excluir');
  assert.match(html, /<span class="bad">0<\/span> <span class="badge warn">baixo<\/span>/);
});

test('the stock cell: bad at 0 or less, warn and "baixo" at or under the minimum', () => {
  const { C } = setup();
  const cases = [
    [{ stock: -2, minStock: 0 }, 'bad', true, 'out'],
    [{ stock: 0, minStock: 5 }, 'bad', true, 'out'],
    [{ stock: 5, minStock: 5 }, 'warn', true, 'low'],
    [{ stock: 6, minStock: 5 }, '', false, ''],
    [{ stock: 3 }, '', false, ''],
  ];
  for (const [p, cls, low, row] of cases) {
    const html = C.prodRowHtml({ id: 'x', name: 'X', price: 100, ...p }, false, NOW);
    assert.match(html, new RegExp(`<span class="${cls}">${p.stock}</span>`), JSON.stringify(p));
    assert.equal(html.includes('>baixo<'), low, JSON.stringify(p));
    assert.match(html, new RegExp(`^<tr class="${row}"`), JSON.stringify(p));
  }
});

test('kit and promotion badges', () => {
  const { C, kit } = setup();
  assert.match(C.prodRowHtml(kit, true, NOW), /<span class="badge">kit<\/span>/);
  const cases = [
    [{ kind: 'bundle', take: 3, pay: 2, active: true, days: [] }, 'badge ok', 'leve 3 pague 2', 'todos os dias'],
    [{ kind: 'bundle', take: 3, pay: 2, active: false, days: [] }, 'badge', 'leve 3 pague 2 (desligada)', 'todos os dias'],
    [{ kind: 'price', price: 399, active: true, days: [1], from: '10:00', to: '12:00' }, 'badge', 'promo R$ 3,99',
      'Seg · 10:00–12:00'],
    [{ kind: 'price', price: 399, days: [5] }, 'badge ok', 'promo R$ 3,99', 'Sex'],
  ];
  for (const [promo, cls, label, title] of cases) {
    const html = C.prodRowHtml({ id: 'x', name: 'X', price: 450, stock: 5, promo }, false, NOW);
    const m = /<span class="(badge[^"]*)" title="([^"]*)">([^<]*)<\/span>/.exec(html);
    assert.deepEqual(m && [m[1], m[3].replace(/\s/g, ' '), m[2]], [cls, label, title], JSON.stringify(promo));
  }
  for (const promo of [null, { kind: 'bundle', take: 0, pay: 0 }, { kind: 'price', price: 0 }]) {
    assert.doesNotMatch(C.prodRowHtml({ id: 'x', name: 'X', price: 450, stock: 5, promo }, false, NOW), /badge/);
  }
});

test('the body: the sample offer on an empty catalogue, a note when nothing matches', () => {
  const { C, a } = setup();
  assert.match(C.prodBodyHtml([], 0, true, NOW), /colspan="7".*Nenhum produto ainda\..*data-action="demo">Carregar exemplos/);
  assert.match(C.prodBodyHtml([], 3, false, NOW), /colspan="6" class="empty">Nada encontrado\./);
  assert.equal((C.prodBodyHtml([a, a], 2, true, NOW).match(/<tr /g) || []).length, 2);
  assert.equal(text(C.prodHeadHtml(true)), 'Produto Categoria Custo Varejo Atacado Estoque');
  assert.equal(text(C.prodHeadHtml(false)), 'Produto Categoria Varejo Atacado Estoque');
});

test('the editor: cost only when costs may be seen, initial stock only for a new product', () => {
  const { C, a } = setup();
  const opts = { showCost: true, cats: ['Cerveja', 'Vinho "tinto"'], brands: [] };
  const fresh = C.productFormHtml(null, opts);
  assert.match(fresh, /Novo produto/);
  assert.match(fresh, /id="pf_cost"/);
  assert.match(fresh, /id="pf_stock" value="0"/);
  assert.match(fresh, /<option value="Vinho &quot;tinto&quot;">/);
  const edit = C.productFormHtml(a, { ...opts, showCost: false });
  assert.match(edit, /Editar produto/);
  assert.doesNotMatch(edit, /pf_cost|pf_stock/);
  assert.match(edit, /id="pf_name" value="Cerveja &lt;b&gt;"/);
  assert.match(edit, /id="pf_price" value="4,50"/);
  assert.match(edit, /id="pf_wholesaleMin" value="12"/);
});

test('the editor keeps offering a stored component or dose that is gone', () => {
  const { C, kit, b } = setup();
  const html = C.productFormHtml(kit, { showCost: true, cats: [], brands: [] });
  const rows = html.split('class="prod-kit-row"').slice(1);
  assert.equal(rows.length, 2);
  assert.match(rows[0], /class="pick-text" value="Cerveja &lt;b&gt;".*<input type="hidden" class="pf-kit-id" value="a">/);
  assert.match(rows[1], /class="pick-text" value="\(produto excluído\)".*<input type="hidden" class="pf-kit-id" value="gone">/);
  assert.match(rows[0], /data-skip="k"/, 'a kit never offers itself');
  b.dose = { productId: 'k', count: 4 };
  const dose = C.productFormHtml(b, { showCost: true, cats: [], brands: [] });
  assert.match(dose, /data-skip="b" data-extras="\[\]"><input type="text" class="pick-text" value="Combo"[^>]*><input type="hidden" id="pf_doseId" value="k">/);
});

test('the editor suggests category and brand names from the document', () => {
  const C = loadProducts({ products: [{ id: 'a', category: 'Vinho', brand: 'Casa' }, { id: 'b', category: 'Água' },
    { id: 'c', category: '' }] });
  C.db.categories = ['Cerveja', '', 'Vinho', null];
  C.db.brands = ['Ambev'];
  assert.deepEqual([...C.prodNameList('category')], ['Água', 'Cerveja', 'Vinho']);
  assert.deepEqual([...C.prodNameList('brand')], ['Ambev', 'Casa']);
});

test('the catalogue lists take over when this build has them', () => {
  const C = loadProducts({ extra: { catList: () => ['Só esta'], brandList: () => ['Marca X'] } });
  assert.deepEqual([...C.prodNameList('category')], ['Só esta']);
  assert.deepEqual([...C.prodNameList('brand')], ['Marca X']);
});
