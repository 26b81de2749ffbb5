// Kits, doses, stock classes, stock moves and opening packages.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadEngines, plain } = require('../engines-stubs.js');

const E = loadEngines();

function withProducts(products, settings = {}) {
  E.db = { products, sales: [], stockMoves: [], settings };
  return Object.fromEntries(products.map((p) => [p.id, p]));
}

const kit = (id, lines) => ({ id, name: id, isKit: true, kit: lines });

test('Kits: availability and cost follow the components', () => {
  withProducts([
    { id: 'A', stock: 5, cost: 300 }, { id: 'B', stock: 1, cost: 1000 }, { id: 'N', stock: -4, cost: 10 },
    kit('K', [{ id: 'A', qty: 2 }, { id: 'B', qty: 1 }]),
    kit('G', [{ id: 'A', qty: 2 }, { id: 'gone', qty: 1 }]),
    kit('M', [{ id: 'N', qty: 3 }]),
    kit('Z', [{ id: 'A' }, { id: 'B', qty: 0 }]),
    kit('KK', [{ id: 'K', qty: 1 }, { id: 'A', qty: 1 }]),
    { id: 'F', isKit: true, kit: [], stock: 7, cost: 55 },
  ]);
  const cases = [['K', 1, 1600], ['G', 0, 600], ['M', -2, 30], ['Z', 1, 1300], ['KK', 1, 1900], ['F', 7, 55], ['A', 5, 300]];
  for (const [id, avail, cost] of cases) {
    const p = E.findProduct(id);
    assert.equal(E.stockAvail(p), avail, `${id}: disponível`);
    assert.equal(E.productCost(p), cost, `${id}: custo`);
  }
  assert.equal(E.isKit(E.findProduct('F')), false, 'kit sem linhas não é kit');
  assert.equal(E.isKit(undefined), false);
  // Array callbacks pass an index as second argument; it must not matter.
  assert.deepEqual([E.findProduct('K'), E.findProduct('KK')].map(E.stockAvail), [1, 1]);
});

test('Kits: a kit that contains itself stops at three levels', () => {
  withProducts([
    { id: 'A', stock: 10, cost: 100 },
    kit('S', [{ id: 'S', qty: 1 }, { id: 'A', qty: 1 }]),
    kit('X', [{ id: 'Y', qty: 1 }, { id: 'A', qty: 1 }]),
    kit('Y', [{ id: 'X', qty: 1 }]),
  ]);
  for (const id of ['S', 'X', 'Y']) {
    const p = E.findProduct(id);
    assert.doesNotThrow(() => E.stockAvail(p), id);
    assert.equal(E.stockAvail(p), 0, `${id}: o nível além do limite conta como ausente`);
    assert.ok(Number.isFinite(E.productCost(p)), id);
    assert.doesNotThrow(() => E.applyStockDelta(p, -1, { type: 'venda' }), id);
  }
  assert.equal(E.productCost(E.findProduct('S')), 300, 'A contado nos três níveis');
  assert.ok(E.db.stockMoves.every((m) => m.productId === 'A'));
});

test('ApplyStockDelta: a kit sale moves its components, never the kit', () => {
  const p = withProducts([
    { id: 'A', stock: 5, cost: 300 }, { id: 'B', stock: 1, cost: 1000 },
    kit('K', [{ id: 'A', qty: 2 }, { id: 'B', qty: 1 }, { id: 'gone', qty: 1 }]),
  ]);
  E.applyStockDelta(p.K, -3, { type: 'venda', note: 'Venda #7', saleId: 's7' });
  assert.deepEqual([p.A.stock, p.B.stock, p.K.stock], [-1, -2, undefined]);
  const moves = plain(E.db.stockMoves).map(({ id, at, ...m }) => {
    assert.ok(id && at > 0);
    return m;
  });
  assert.deepEqual(moves, [
    { productId: 'A', qty: -6, type: 'venda', cost: 300, note: 'Venda #7', saleId: 's7' },
    { productId: 'B', qty: -3, type: 'venda', cost: 1000, note: 'Venda #7', saleId: 's7' },
  ]);
  E.applyStockDelta(p.A, 4);
  assert.equal(p.A.stock, 3);
  assert.equal(E.db.stockMoves.length, 2, 'sem meta, sem movimento');
  E.applyStockDelta(p.B, 1, { type: 'ajuste' });
  const last = E.db.stockMoves[2];
  assert.deepEqual([last.note, 'saleId' in last], ['', false]);
});

test('StockClass and isLowStock count the units closed packages would give', () => {
  const base = [{ id: 'pack', stock: 2, dose: { productId: 'dose', count: 20 } }];
  const cases = [
    // [label, product, packages, low, class]
    ['sem mínimo e nada disponível', { id: 'p', stock: 0 }, [], true, 'out'],
    ['mínimo 0 nunca é baixo', { id: 'p', stock: 3, minStock: 0 }, [], false, ''],
    ['no mínimo', { id: 'p', stock: 3, minStock: 3 }, [], true, 'low'],
    ['acima do mínimo', { id: 'p', stock: 4, minStock: 3 }, [], false, ''],
    ['negativo', { id: 'p', stock: -1, minStock: 3 }, [], true, 'out'],
    ['dose com garrafas fechadas', { id: 'dose', stock: 0 }, base, false, ''],
    ['dose com mínimo 40', { id: 'dose', stock: 0, minStock: 40 }, base, true, 'low'],
    ['dose com garrafas negativas', { id: 'dose', stock: 0, minStock: 1 }, [{ ...base[0], stock: -3 }], true, 'out'],
    ['dose acima do mínimo por si só', { id: 'dose', stock: 41, minStock: 40 }, base, false, ''],
    ['dose no mínimo, garrafas levam acima', { id: 'dose', stock: 40, minStock: 40 }, base, false, ''],
  ];
  for (const [label, p, packs, low, cls] of cases) {
    withProducts([p, ...packs.map((b) => ({ ...b }))]);
    assert.equal(E.isLowStock(p), low, `${label}: baixo`);
    assert.equal(E.stockClass(p), cls, `${label}: classe`);
    assert.equal(E.stockAvail(p), p.stock, `${label}: disponível`);
  }
  withProducts([{ id: 'dose', stock: 0 }, ...base]);
  assert.equal(E.potentialDoses(E.findProduct('dose')), 40);
  assert.equal(E.bottleOfDose(E.findProduct('dose')).id, 'pack');
  assert.equal(E.bottleOfDose(E.findProduct('pack')), null);
});

test('DoseCfg: only a non-kit with a product and a positive count', () => {
  const cases = [
    [{ dose: { productId: 'd', count: 6 } }, true], [{ dose: null }, false], [{ dose: { productId: 'd', count: 0 } }, false],
    [{ dose: { productId: '', count: 6 } }, false], [{ ...kit('K', [{ id: 'd' }]), dose: { productId: 'd', count: 6 } }, false],
    [null, false],
  ];
  for (const [p, ok] of cases) assert.equal(E.doseCfg(p) !== null, ok, JSON.stringify(p));
});

function bottleFixture(bottle = {}, dose = {}, settings = {}) {
  return withProducts([
    { id: 'gin', name: 'Gin 1L', stock: 3, cost: 6000, dose: { productId: 'dose', count: 20 }, ...bottle },
    { id: 'dose', name: 'Dose de gin', stock: 10, cost: 250, ...dose },
  ], settings);
}

test('OpenBottles: two moves and the averaged cost', () => {
  let p = bottleFixture();
  assert.equal(E.openBottles(p.gin, 2), '');
  assert.deepEqual([p.gin.stock, p.dose.stock, p.dose.cost, p.gin.cost], [1, 50, 290, 6000]);
  assert.deepEqual(plain(E.db.stockMoves).map((m) => [m.productId, m.qty, m.type, m.cost, m.note]), [
    ['gin', -2, 'abertura', 6000, 'Abriu 2 garrafa(s): +40 Dose de gin'],
    ['dose', 40, 'abertura', 290, 'De 2 garrafa(s) de Gin 1L'],
  ]);

  p = bottleFixture({}, { stock: -3 });
  assert.equal(E.openBottles(p.gin, 2), '');
  assert.deepEqual([p.dose.stock, p.dose.cost], [37, 300], 'estoque negativo não pesa na média');

  p = bottleFixture({ cost: 1001, dose: { productId: 'dose', count: 2 } }, { stock: 0, cost: undefined });
  assert.equal(E.openBottles(p.gin, 1), '');
  assert.equal(p.dose.cost, 501, 'custo unitário arredondado para cima na metade');
});

test('OpenBottles: refusals leave everything unchanged', () => {
  const one = { stock: 1 };
  const cases = [
    ['sem dose', { dose: null }, {}, {}, 1, 'Esta garrafa não tem um produto de dose configurado.'],
    ['dose sumiu', { dose: { productId: 'x', count: 20 } }, {}, {}, 1, 'Esta garrafa não tem um produto de dose configurado.'],
    ['dose é kit', {}, { isKit: true, kit: [{ id: 'gin' }] }, {}, 1, 'Esta garrafa não tem um produto de dose configurado.'],
    ['dose é ela mesma', { dose: { productId: 'gin', count: 20 } }, {}, {}, 1, 'Esta garrafa não tem um produto de dose configurado.'],
    ['zero', {}, {}, {}, 0, 'Informe quantas garrafas abrir.'],
    ['fração', {}, {}, {}, 1.5, 'Informe quantas garrafas abrir.'],
    ['texto', {}, {}, {}, '2', 'Informe quantas garrafas abrir.'],
    ['além do estoque', one, {}, {}, 2, 'Só há 1 garrafa(s) em estoque.'],
    ['sem estoque', { stock: undefined }, {}, {}, 1, 'Só há 0 garrafa(s) em estoque.'],
  ];
  for (const [label, bottle, dose, settings, n, text] of cases) {
    const p = bottleFixture(bottle, dose, settings);
    const before = JSON.stringify(E.db);
    assert.equal(E.openBottles(p.gin, n), text, label);
    assert.equal(JSON.stringify(E.db), before, `${label}: nada mudou`);
  }
  const p = bottleFixture(one, {}, { allowNegativeStock: true });
  assert.equal(E.openBottles(p.gin, 3), '');
  assert.deepEqual([p.gin.stock, p.dose.stock], [-2, 70]);
});

test('OpenBottle dialog texts', () => {
  const p = bottleFixture();
  assert.deepEqual(plain(E.openBottleView(p.gin)), {
    title: 'Abrir garrafa ou maço — Gin 1L',
    note: 'Cada embalagem vira 20 × Dose de gin. Em estoque: 3 embalagem(ns) · 10 unidade(s) prontas.',
    costLine: 'Custo de cada unidade: R$ 3,00 (embalagem R$ 60,00 ÷ 20).',
    count: 20,
  });
  assert.deepEqual(plain(E.openBottleView(p.dose)), { error: 'Este produto não tem venda avulsa configurada.' });
  assert.deepEqual([E.openBottleUnits('3', 20), E.openBottleUnits('abc', 20), E.openBottleUnits('-2', 20)], [60, 0, 0]);
  assert.deepEqual(plain(E.openBottleDone(p.gin, 2)), {
    audit: 'Abriu 2 garrafa(s) de Gin 1L (+40 Dose de gin)',
    toast: '2 embalagem(ns) aberta(s): +40 unidade(s).',
  });
});
