// Stock entries, single counts, losses and the filters of the moves list.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadStock, plain } = require('../stock-load.js');

const S = loadStock();

const entry = (over) => ({ qty: 10, cost: 0, lot: '', expiry: '', supplierId: '', bill: false, due: '', ...over });
const moveOf = (m) => ({ productId: m.productId, qty: m.qty, type: m.type, cost: m.cost, note: m.note,
  supplierId: m.supplierId });

test('an entry with a cost averages it in; stock below zero counts as none', () => {
  const cases = [
    // [label, product, entry, stock, cost, lastCost, move cost, bill]
    ['negative stock', { stock: -4, cost: 250 }, { cost: 300, bill: true }, 10, 300, 300, 300, 3000],
    ['average', { stock: 10, cost: 200 }, { cost: 300, bill: true }, 20, 250, 300, 300, 3000],
    ['rounded average', { stock: 1, cost: 100 }, { qty: 2, cost: 101 }, 3, 101, 101, 101, null],
    ['no cost typed', { stock: -4, cost: 250 }, { bill: true }, 6, 250, undefined, 250, 2500],
    ['no cost at all', { stock: 0 }, { qty: 3, bill: true }, 3, undefined, undefined, 0, 0],
  ];
  for (const [label, base, e, stock, cost, lastCost, moveCost, bill] of cases) {
    const doc = S.use({ products: [{ id: 'p', name: 'Cerveja', ...base }] });
    const p = doc.products[0];
    const done = S.applyStockEntry(doc, p, entry(e));
    assert.equal(p.stock, stock, `${label}: estoque`);
    assert.equal(p.cost, cost, `${label}: custo`);
    assert.equal(p.lastCost, lastCost, `${label}: último custo`);
    assert.equal(doc.stockMoves.length, 1, label);
    assert.equal(doc.stockMoves[0].cost, moveCost, `${label}: custo do movimento`);
    assert.equal(doc.payables.length ? doc.payables[0].amount : null, bill, `${label}: conta`);
    assert.deepEqual(plain(done), { audit: `Entrada de ${e.qty || 10} un. de Cerveja`, toast: `+${e.qty || 10} un. de Cerveja` });
  }
});

test('an entry writes its move, lot, expiry, supplier and bill', () => {
  const doc = S.use({ products: [{ id: 'p', name: 'Vinho', stock: 2, cost: 1000, lot: 'OLD', expiry: '2026-01-01' }] });
  const p = doc.products[0];
  S.applyStockEntry(doc, p, entry({ qty: 6, cost: 1200, lot: 'L9', expiry: '2027-03-01', supplierId: 'f1', bill: true,
    due: '2026-12-22' }));
  assert.deepEqual(plain(doc.stockMoves.map(moveOf)), [{ productId: 'p', qty: 6, type: 'entrada', cost: 1200,
    note: 'Lote L9', supplierId: 'f1' }]);
  assert.deepEqual([p.lot, p.expiry], ['L9', '2027-03-01']);
  const { id, ...bill } = doc.payables[0];
  assert.ok(id);
  assert.deepEqual(plain(bill), { supplierId: 'f1', description: 'Compra: 6 un. de Vinho', amount: 7200,
    due: '2026-12-22', paidAt: null });

  // Blank lot and expiry keep the product's; no supplier is stored as "".
  S.applyStockEntry(doc, p, entry({ qty: 1 }));
  assert.deepEqual([p.lot, p.expiry, p.stock], ['L9', '2027-03-01', 9]);
  assert.deepEqual(plain(moveOf(doc.stockMoves[1])), { productId: 'p', qty: 1, type: 'entrada', cost: 1150, note: '',
    supplierId: '' });
  assert.equal(doc.payables.length, 1);
});

test('an entry into a kit goes to its components and keeps their costs', () => {
  const doc = S.use({ products: [
    { id: 'a', name: 'Vodka', stock: 1, cost: 3000 }, { id: 'b', name: 'Energético', stock: 0, cost: 500 },
    { id: 'k', name: 'Combo', isKit: true, kit: [{ id: 'a', qty: 1 }, { id: 'b', qty: 4 }], price: 6000 },
  ] });
  const [a, b, k] = doc.products;
  S.applyStockEntry(doc, k, entry({ qty: 2, cost: 4500, supplierId: 'f', bill: true }));
  assert.deepEqual([a.stock, b.stock, k.stock, k.cost], [3, 8, undefined, undefined]);
  assert.deepEqual(plain(doc.stockMoves.map(moveOf)), [
    { productId: 'a', qty: 2, type: 'entrada', cost: 3000, note: '', supplierId: 'f' },
    { productId: 'b', qty: 8, type: 'entrada', cost: 500, note: '', supplierId: 'f' },
  ]);
  assert.equal(doc.payables[0].amount, 9000);
});

test('entryQty: units win over boxes; boxes count by the box size', () => {
  const cases = [
    [{ packSize: 12 }, '', '2', 24], [{ packSize: 12 }, '5', '2', 5], [{ packSize: 12 }, '0', '', 0],
    [{ packSize: 12 }, 'abc', '1', 12], [{}, '', '3', 3], [{ packSize: 12 }, '-3', '', 0],
  ];
  for (const [p, units, boxes, want] of cases) assert.equal(S.entryQty(p, units, boxes), want, `${units}/${boxes}`);
});

test('a single count adjusts to the count and refuses no difference', () => {
  const cases = [
    // [stock, typed, move qty or null, audit]
    [10, '7', -3, 'Ajustou estoque de Gin (-3)'],
    [10, '12', 2, 'Ajustou estoque de Gin (+2)'],
    [10, '10', null],
    [-2, 'abc', 2, 'Ajustou estoque de Gin (+2)'],
    [3, '-5', -3, 'Ajustou estoque de Gin (-3)'],
    [0, '', null],
  ];
  for (const [stock, typed, qty, auditText] of cases) {
    const doc = S.use({ products: [{ id: 'g', name: 'Gin', stock, cost: 4000 }] });
    const done = S.applyStockCount(doc.products[0], typed, ' acerto ', new Map());
    if (qty === null) {
      assert.equal(done, null, typed);
      assert.deepEqual([doc.stockMoves.length, doc.products[0].stock], [0, stock], typed);
      continue;
    }
    assert.equal(doc.products[0].stock, stock + qty, typed);
    assert.deepEqual(plain(moveOf(doc.stockMoves[0])), { productId: 'g', qty, type: 'ajuste', cost: 4000, note: 'acerto' });
    assert.equal(done.audit, auditText, typed);
    assert.equal(done.toast, `Estoque ajustado (${qty > 0 ? '+' : ''}${qty}).`, typed);
  }
});

test('a loss may take the stock below zero; no quantity changes nothing', () => {
  const doc = S.use({ products: [{ id: 'c', name: 'Cachaça', stock: 2, cost: 900 }] });
  const p = doc.products[0];
  assert.deepEqual(plain(S.applyStockLoss(p, '5', 'Quebra')), { audit: 'Registrou perda de 5 un. de Cachaça',
    toast: 'Perda de 5 un. registrada.' });
  assert.equal(p.stock, -3);
  assert.deepEqual(plain(moveOf(doc.stockMoves[0])), { productId: 'c', qty: -5, type: 'perda', cost: 900, note: 'Quebra' });
  for (const bad of ['0', '', 'x', '-2']) assert.equal(S.applyStockLoss(p, bad, ''), null, bad);
  assert.deepEqual([p.stock, doc.stockMoves.length], [-3, 1]);
});

test('move labels and signs', () => {
  assert.deepEqual(['entrada', 'ajuste', 'perda', 'venda', 'estorno', 'abertura', 'outro', undefined].map(S.moveLabel),
    ['Entrada', 'Ajuste', 'Perda/avaria', 'Venda', 'Estorno de venda', 'Abertura de garrafa', 'Entrada', 'Entrada']);
  assert.deepEqual([3, 0, -2].map(S.signedQty), ['+3', '0', '-2']);
  assert.deepEqual([3, 0, -2].map(S.moveQtyClass), ['ok', 'ok', 'bad']);
});

test('the stock value leaves kits out and lets negative stock lower it', () => {
  const products = [{ stock: 10, cost: 200 }, { stock: -2, cost: 500 }, { cost: 999 },
    { isKit: true, kit: [{ id: 'x', qty: 1 }], stock: 5, cost: 1000 }];
  assert.equal(S.stockValue(products), 1000);
});

function movesDoc() {
  const at = (d, h, m = 0, s = 0, ms = 0) => new Date(2026, 11, d, h, m, s, ms).getTime();
  return S.use({
    products: [{ id: 'b', name: 'Cerveja Pilsen' }, { id: 'v', name: 'Vinho Tinto' }],
    suppliers: [{ id: 'f', name: 'Distribuidora' }],
    stockMoves: [
      { id: '1', productId: 'b', qty: 24, type: 'entrada', at: at(10, 0) },
      { id: '2', productId: 'b', qty: -2, type: 'perda', at: at(10, 23, 59, 59, 999) },
      { id: '3', productId: 'v', qty: 6, at: at(11, 9) },
      { id: '4', productId: 'gone', qty: -1, type: 'venda', at: at(12, 10) },
      { id: '5', productId: 'v', qty: -3, type: 'perda', at: at(9, 23, 59, 59, 999) },
    ],
  });
}

test('the moves filter: type, product, period; newest first', () => {
  const doc = movesDoc();
  const ids = (f, max = 300) => S.filterMoves(doc.products, doc.stockMoves, { type: 'todos', product: '', from: '', to: '', ...f }, max)
    .map((m) => m.id).join(',');
  const cases = [
    [{}, '4,3,2,1,5'],
    [{ type: 'entrada' }, '3,1'],
    [{ type: 'perda' }, '2,5'],
    [{ product: ' VÍNHO ' }, '3,5'],
    [{ product: 'cerv' }, '2,1'],
    [{ product: 'x' }, ''],
    [{ from: '2026-12-10' }, '4,3,2,1'],
    [{ to: '2026-12-10' }, '2,1,5'],
    [{ from: '2026-12-10', to: '2026-12-10' }, '2,1'],
    [{ from: '2026-12-11', to: '2026-12-10' }, ''],
    [{ from: 'lixo' }, '4,3,2,1,5'],
  ];
  for (const [f, want] of cases) assert.equal(ids(f), want, JSON.stringify(f));
  assert.equal(ids({}, 2), '4,3');
  assert.equal(S.supplierName(doc.suppliers, 'f'), 'Distribuidora');
  assert.equal(S.supplierName(doc.suppliers, ''), '');
});

test('the moves cards add the units entered and lost', () => {
  const doc = movesDoc();
  assert.deepEqual(plain(S.moveTotals(doc.stockMoves)), { count: 5, entered: 30, lost: 5 });
  assert.deepEqual(plain(S.moveTotals([])), { count: 0, entered: 0, lost: 0 });
});

test('the bill falls due a week later on the calendar', () => {
  assert.equal(S.dueAfter(new Date(2026, 11, 28, 23, 30).getTime(), 7), '2027-01-04');
});
