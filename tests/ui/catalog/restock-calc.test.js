// Purchase suggestions: units sold (kits and doses through their parts), the
// quantity to buy, reasons, suppliers, grouping and the order texts.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadRestock } = require('../restock-load.js');

const DAY = 86400000;
const NOW = Date.UTC(2026, 11, 15, 15, 0);
const R = loadRestock();
const plain = (v) => JSON.parse(JSON.stringify(v));

const sale = (daysAgo, items, extra = {}) =>
  ({ id: `s${Math.random()}`, at: NOW - daysAgo * DAY, items: items.map(([productId, qty]) => ({ productId, qty, price: 100 })), ...extra });

// The lines of the document "doc" by product id, as plain values.
function linesOf(doc, params = {}) {
  R.use(doc);
  Object.assign(R.restockParams, params);
  const rows = R.restockRows(R.db, NOW);
  return Object.fromEntries(rows.map((l) => [l.product.id, {
    perDay: Math.round(l.perDay * 1000) / 1000, stock: l.stock, min: l.min, box: l.box,
    suggested: l.suggested, qty: l.qty, coverage: l.coverage, reason: l.reason, supplierId: l.supplierId,
  }]));
}

test('quantity to buy, coverage and reason per product', () => {
  const cases = [
    { name: '2 a day, 10 in stock, boxes of 12, 15 days', p: { stock: 10, packSize: 12 }, sold: 60,
      want: { suggested: 24, coverage: 5, reason: 'cobertura curta', perDay: 2 } },
    { name: 'no sales, minimum 6, stock 5: up to twice the minimum', p: { stock: 5, minStock: 6 }, sold: 0,
      want: { suggested: 7, coverage: null, reason: 'abaixo do mínimo', perDay: 0 } },
    { name: 'no sales nor minimum, stock 0: nothing', p: { stock: 0 }, sold: 0, want: null },
    { name: 'no sales nor minimum, stock -2: back to 0', p: { stock: -2 }, sold: 0,
      want: { suggested: 2, coverage: null, reason: 'zerado' } },
    { name: 'stock above the minimum but short of the days', p: { stock: 8, minStock: 4 }, sold: 30,
      want: { suggested: 7, coverage: 8, reason: 'cobertura curta' } },
    { name: 'covered by stock: no line', p: { stock: 40, minStock: 4, packSize: 6 }, sold: 60, want: null },
    { name: 'missing stock with sales reads as zero', p: {}, sold: 3,
      want: { suggested: 2, coverage: 0, reason: 'zerado' } },
  ];
  for (const c of cases) {
    const p = { id: 'p', name: 'Cerveja', ...c.p };
    const sales = c.sold ? [sale(2, [['p', c.sold]])] : [];
    const got = linesOf({ products: [p], sales }).p;
    if (c.want === null) {
      assert.strictEqual(got, undefined, c.name);
    } else {
      for (const [k, v] of Object.entries(c.want)) assert.strictEqual(got[k], v, `${c.name}: ${k}`);
    }
  }
});

test('the window and the days change the target; a parameter change drops typed quantities', () => {
  const doc = { products: [{ id: 'p', name: 'Vinho', stock: 0 }], sales: [sale(1, [['p', 90]]), sale(45, [['p', 90]])] };
  assert.strictEqual(linesOf(doc).p.suggested, 45); // 90 in 30 days, 15 days to cover
  assert.strictEqual(linesOf(doc, { window: 60, days: 30 }).p.suggested, 90); // 180 in 60 days
  R.restockParams.qty.p = 7;
  assert.strictEqual(R.restockRows(R.db, NOW)[0].qty, 7);
  R.restockSetParam('days', 30);
  assert.deepStrictEqual(plain(Object.keys(R.restockParams.qty)), []);
  assert.strictEqual(R.restockRows(R.db, NOW)[0].qty, 90);
});

test('what counts as sold: kits, doses, returns, cancellations and old sales', () => {
  const products = [
    { id: 'a', name: 'A', stock: 0 },
    { id: 'b', name: 'B', stock: 0 },
    { id: 'kit', name: 'Combo', isKit: true, kit: [{ id: 'a', qty: 2 }, { id: 'b' }, { id: 'gone', qty: 1 }] },
    { id: 'big', name: 'Combo duplo', isKit: true, kit: [{ id: 'kit', qty: 1 }] },
    { id: 'bottle', name: 'Garrafa', stock: 0, dose: { productId: 'dose', count: 20 } },
    { id: 'dose', name: 'Dose', stock: 0 },
  ];
  const sales = [
    sale(1, [['kit', 5]]), // 10 A, 5 B
    sale(3, [['big', 1]]), // 2 A, 1 B
    sale(2, [['dose', 40], ['gone', 9]]), // 2 bottles
    sale(4, [['a', -3]], { ret: true }), // a return lowers A
    sale(5, [['a', 100]], { canceled: true }),
    sale(31, [['b', 100]]), // outside the 30 days
  ];
  const lines = linesOf({ products, sales });
  assert.deepStrictEqual(Object.keys(lines).sort(), ['a', 'b', 'bottle']);
  assert.strictEqual(lines.a.perDay, Math.round((9 / 30) * 1000) / 1000);
  assert.strictEqual(lines.b.perDay, Math.round((6 / 30) * 1000) / 1000);
  assert.strictEqual(lines.bottle.perDay, Math.round((2 / 30) * 1000) / 1000);
  assert.strictEqual(lines.bottle.suggested, 1); // ceil(2 × 15 / 30)
  assert.strictEqual(lines.a.suggested, 5); // ceil(9 × 15 / 30) = 4.5 → 5
});

test('turnover counts the same units sold as the suggestions over the same days', () => {
  const products = [
    { id: 'a', name: 'A', stock: 4 }, { id: 'b', name: 'B', stock: 7 }, { id: 'idle', name: 'Parado', stock: 3, cost: 100 },
    { id: 'kit', name: 'Combo', isKit: true, kit: [{ id: 'a', qty: 2 }, { id: 'b' }] },
    { id: 'bottle', name: 'Garrafa', stock: 2, cost: 5000, dose: { productId: 'dose', count: 20 } },
    { id: 'dose', name: 'Dose', stock: 0 },
  ];
  const sales = [sale(1, [['kit', 5]]), sale(2, [['dose', 30]]), sale(4, [['a', -3]], { ret: true }),
    sale(5, [['b', 9]], { canceled: true }), sale(20, [['b', 2]]), sale(40, [['a', 50]])];
  for (const days of [30, 60]) {
    R.use({ products, sales });
    Object.assign(R.restockParams, { window: days });
    const suggested = Object.fromEntries(R.restockRows(R.db, NOW).map((l) => [l.product.id, l.perDay * days]));
    const turnover = R.turnoverFigures(R.db, days, NOW);
    const sold = Object.fromEntries(turnover.rows.map((r) => [r.product.id, r.sold]));
    for (const [id, units] of Object.entries(suggested)) {
      assert.ok(Math.abs(sold[id] - units) < 1e-9, `${days} days, ${id}: ${sold[id]} against ${units}`);
    }
    assert.deepStrictEqual(turnover.rows.filter((r) => r.status === 'encalhe').map((r) => r.product.id), ['idle'], `${days}`);
    assert.strictEqual(turnover.idle, 300, `${days}: only the product that did not sell is idle capital`);
  }
});

test('kits inside kits are followed three levels deep and no further', () => {
  const products = [
    { id: 'a', name: 'A', stock: 0 },
    { id: 'k1', name: 'K1', isKit: true, kit: [{ id: 'a', qty: 1 }] },
    { id: 'k2', name: 'K2', isKit: true, kit: [{ id: 'k1', qty: 1 }] },
    { id: 'k3', name: 'K3', isKit: true, kit: [{ id: 'k2', qty: 1 }] },
    { id: 'k4', name: 'K4', isKit: true, kit: [{ id: 'k3', qty: 1 }] },
    { id: 'loop', name: 'Loop', isKit: true, kit: [{ id: 'loop', qty: 1 }] },
  ];
  const three = linesOf({ products, sales: [sale(1, [['k3', 30]]), sale(1, [['loop', 5]])] });
  assert.strictEqual(three.a.suggested, 15);
  assert.strictEqual(linesOf({ products, sales: [sale(1, [['k4', 30]])] }).a, undefined);
});

test('the supplier is the one of the latest entry whose supplier still exists', () => {
  const suppliers = [{ id: 'sa', name: 'Distribuidora Sul' }, { id: 'sb', name: 'Atacado Norte' }];
  const products = [1, 2, 3].map((n) => ({ id: `p${n}`, name: `P${n}`, stock: 0, minStock: 1 }));
  const stockMoves = [
    { productId: 'p1', type: 'entrada', supplierId: 'sa', at: 10 },
    { productId: 'p1', type: 'entrada', supplierId: 'sb', at: 20 },
    { productId: 'p1', type: 'ajuste', supplierId: 'sa', at: 30 },
    { productId: 'p2', type: 'entrada', supplierId: 'sb', at: 10 },
    { productId: 'p2', type: 'entrada', supplierId: 'deleted', at: 40 },
    { productId: 'p3', type: 'entrada', supplierId: 'deleted', at: 40 },
    { productId: 'p3', type: 'entrada', supplierId: '', at: 50 },
  ];
  const lines = linesOf({ products, suppliers, stockMoves });
  assert.deepStrictEqual([lines.p1.supplierId, lines.p2.supplierId, lines.p3.supplierId], ['sb', 'sb', '']);
});

test('groups: suppliers by name, the one without last; lines by urgency, coverage and name', () => {
  const suppliers = [{ id: 'z', name: 'Zeca Bebidas' }, { id: 'b', name: 'Bela Vista' }];
  const products = [
    { id: 'cov5', name: 'Cobre 5', stock: 10 },
    { id: 'cov1', name: 'Cobre 1', stock: 2 },
    { id: 'below', name: 'Abaixo', stock: 3, minStock: 5 },
    { id: 'zero', name: 'Zerado', stock: 0, minStock: 1 },
    { id: 'nos2', name: 'Sem venda B', stock: 1, minStock: 2 },
    { id: 'nos1', name: 'Sem venda A', stock: 1, minStock: 2 },
    { id: 'loose', name: 'Solto', stock: 0, minStock: 1 },
    { id: 'other', name: 'Outro', stock: 0, minStock: 1 },
  ];
  const stockMoves = ['cov5', 'cov1', 'below', 'zero', 'nos2', 'nos1'].map((productId) =>
    ({ productId, type: 'entrada', supplierId: 'z', at: 1 })).concat([{ productId: 'other', type: 'entrada', supplierId: 'b', at: 1 }]);
  const sales = [sale(1, [['cov5', 60], ['cov1', 60], ['below', 60]])];
  R.use({ products, suppliers, stockMoves, sales });
  const groups = R.restockGroups(R.restockRows(R.db, NOW));
  assert.deepStrictEqual(plain(groups.map((g) => [g.supplierId, g.lines.map((l) => l.product.id)])), [
    ['b', ['other']],
    ['z', ['zero', 'below', 'nos1', 'nos2', 'cov1', 'cov5']],
    ['', ['loose']],
  ]);
  assert.deepStrictEqual({ ...R.restockTotals(R.restockRows(R.db, NOW), groups) }, { items: 8, suppliers: 2, cost: 0 });
});

test('a typed 0 keeps the line but leaves it out of the order, the count and the CSV', () => {
  const suppliers = [{ id: 's', name: 'Distribuidora Sul', phone: '(11) 98888-7777' }];
  const products = [
    { id: 'c', name: 'Cerveja Lata', barcode: '789100', stock: 10, packSize: 12, cost: 250 },
    { id: 'g', name: 'Gin; "Seco"', barcode: '', stock: 0, minStock: 3, cost: 4990 },
    { id: 'x', name: 'Xarope', stock: 0, minStock: 1, cost: 100 },
  ];
  const stockMoves = ['c', 'g', 'x'].map((productId) => ({ productId, type: 'entrada', supplierId: 's', at: 1 }));
  R.use({ products, suppliers, stockMoves, sales: [sale(1, [['c', 60]])] });
  R.restockParams.qty.x = R.restockQtyOf('0');
  R.restockParams.qty.g = R.restockQtyOf('7.9');
  const lines = R.restockRows(R.db, NOW);
  const [g] = R.restockGroups(lines);
  assert.deepStrictEqual(plain(g.lines.map((l) => [l.product.id, l.qty])), [['g', 7], ['x', 0], ['c', 24]]);
  assert.deepStrictEqual({ ...R.restockTotals(lines, [g]) }, { items: 2, suppliers: 1, cost: 7 * 4990 + 24 * 250 });
  const when = new Date(2026, 11, 15, 9, 5).getTime();
  assert.strictEqual(R.restockOrderText(g, when),
    'Pedido para Distribuidora Sul — Adega Teste\n15/12/2026, 09:05\n\n' +
    '• 7 un — Gin; "Seco"\n• 24 un (2 cx de 12) — Cerveja Lata\n\nTotal: 2 item(ns)');
  assert.strictEqual(R.restockEscpos(g, when),
    '\x1b@\x1ba\x01\x1b!\x30PEDIDO\n\x1b!\x00Distribuidora Sul\n15/12/2026, 09:05\n\x1ba\x00' + '-'.repeat(32) + '\n' +
    'Gin; "Seco"                 7 un\nCerveja Lata               24 un\n' + '-'.repeat(32) + '\n' +
    '2 item(ns)\n\n\n\n\x1dV\x00');
  assert.strictEqual(R.csv(R.restockCsvRows([g])),
    'Fornecedor;Produto;Codigo;Estoque;Minimo;MediaDia;Motivo;Comprar;CustoUnit;CustoTotal\r\n' +
    'Distribuidora Sul;"Gin; ""Seco""";;0;3;0.00;zerado;7;49.90;349.30\r\n' +
    'Distribuidora Sul;Cerveja Lata;789100;10;0;2.00;cobertura curta;24;2.50;60.00');
});

test('an order without a supplier; a quantity that is not whole boxes shows no boxes', () => {
  R.use({ products: [{ id: 'c', name: 'Cerveja', stock: 0, minStock: 5, packSize: 6 }] });
  R.restockParams.qty.c = 8;
  const [g] = R.restockGroups(R.restockRows(R.db, NOW));
  const when = new Date(2026, 0, 2, 18, 30).getTime();
  assert.strictEqual(R.restockOrderText(g, when), 'Pedido — Adega Teste\n02/01/2026, 18:30\n\n• 8 un — Cerveja\n\nTotal: 1 item(ns)');
  assert.ok(R.restockEscpos(g, when).includes('\x1b!\x00Sem fornecedor\n'));
  assert.deepStrictEqual(['', '-3', 'abc', '12'].map((v) => R.restockQtyOf(v)), [0, 0, 0, 12]);
});
