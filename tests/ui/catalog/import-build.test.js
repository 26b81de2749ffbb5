// Checking an import: titles and columns, rows refused with their reasons, matches and repeats.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadImport, plain } = require('../import-load.js');

const I = loadImport();
const rowsOf = (text) => I.importParseDelimited(text);
const build = (text, products = [], opts = {}) => I.buildImport(rowsOf(text), products, opts);
const keys = (r) => plain(r.columns.map((c) => c.key));
const errs = (r) => plain(r.errors);

test('titles are recognised after folding; otherwise the old fixed layout is used', () => {
  const named = build('Produto;EAN;Preço de venda\nCerveja;789;4,50\n');
  assert.equal(named.header, true);
  assert.deepEqual(keys(named), ['name', 'barcode', 'price']);
  assert.equal(named.total, 1);
  assert.deepEqual(plain(named.items[0].product), { name: 'Cerveja', barcode: '789', price: 450 });

  const folded = build('PREÇO_DE_VENDA;Nome do Produto;estoque-mínimo\n4,50;Gelo;2\n');
  assert.deepEqual(keys(folded), ['price', 'name', 'minStock']);

  const data = build('Cerveja;789;Bebida;2,70;4,50;;;12;24;6\n');
  assert.equal(data.header, false);
  assert.equal(data.columns.length, 10);
  assert.deepEqual(plain(data.items[0].product), {
    name: 'Cerveja', barcode: '789', category: 'Bebida', cost: 270, price: 450, packSize: 12, stock: 24, minStock: 6,
  });

  // "nome" alone among unknown titles is no header, and that row is no
  // data of the old layout either: the sheet is refused, not guessed.
  const lone = build('nome;coluna x;coluna y\nCerveja;789;x\n');
  assert.equal(lone.header, false);
  assert.equal(lone.error, I.IMPORT_NO_HEADER);
  assert.deepEqual([lone.items.length, lone.errors.length, lone.total], [0, 0, 0]);
});

// A supplier's price list often opens with its name and date above the
// titles; read in the old layout its cost would land in the retail price.
test('the row of titles is looked for in the first rows; a sheet without one is refused unless it fits the old layout', () => {
  const titled = build('Tabela de preços — Dezembro;;;\nDistribuidora Sul;;;\nProduto;Código;Preço;Custo\n' +
    'Cerveja;789;4,50;2,70\nGelo;790;8,00;3,00\n');
  assert.equal(titled.header, true);
  assert.deepEqual(keys(titled), ['name', 'barcode', 'price', 'cost']);
  assert.deepEqual(plain(titled.items.map((i) => [i.line, i.product.price, i.product.cost])), [[4, 450, 270], [5, 800, 300]]);
  assert.equal(titled.total, 2);

  const tooLow = build('x\n'.repeat(10) + 'nome;varejo\nCerveja;4,50\n');
  assert.equal(tooLow.error, I.IMPORT_NO_HEADER);
  const lowest = build('x\n'.repeat(9) + 'nome;varejo\nCerveja;4,50\n');
  assert.deepEqual(plain(lowest.items.map((i) => [i.line, i.product.price])), [[11, 450]]);

  const refused = [
    'Lista da Distribuidora\nCerveja;789;Bebida;2,70;4,50\n', // a title over data without titles
    'Descrição do item;Valor unit.;Custo médio\nCerveja;4,50;2,70\n', // titles no column takes
    '789;Cerveja;Bebida;2,70;4,50\n', // a number where the name goes
    'Cerveja;789;Bebida;2,70;abc\n', // the price is no number
  ];
  for (const text of refused) assert.equal(build(text).error, I.IMPORT_NO_HEADER, text);
  assert.match(I.IMPORT_NO_HEADER, /^Não encontrei a linha de títulos nas primeiras 10 linhas/);
});

test('the export\'s own titles AtacadoMin and EstoqueMin are read back', () => {
  const r = build('Nome;Codigo;Atacado;AtacadoMin;Estoque;EstoqueMin;Varejo\nCerveja;789;3,80;12;96;24;4,50\n');
  assert.deepEqual(keys(r), ['name', 'barcode', 'wholesalePrice', 'wholesaleMin', 'stock', 'minStock', 'price']);
  assert.deepEqual(plain(r.items[0].product),
    { name: 'Cerveja', barcode: '789', wholesalePrice: 380, wholesaleMin: 12, stock: 96, minStock: 24, price: 450 });
});

// A product sold below zero carries its negative stock into the export.
test('a negative stock is refused only where it would be written', () => {
  const products = [{ id: 'a', name: 'Cerveja', barcode: '789', price: 450, stock: -4 }];
  const cases = [
    // [row, updateStock, error or null]
    ['Cerveja;789;5,00;-4', false, null],
    ['Cerveja;789;5,00;-9', false, null],
    ['Cerveja;789;5,00;-4', true, null],
    ['Cerveja;789;5,00;-2', true, 'estoque não pode ser negativo'],
    ['Gin;999;5,00;-1', false, 'estoque não pode ser negativo'],
    ['Gin;999;-5,00;-1', false, 'preço de venda não pode ser negativo'],
  ];
  for (const [row, updateStock, error] of cases) {
    const r = build(`nome;codigo;varejo;estoque\n${row}\n`, products, { updateStock });
    assert.deepEqual(errs(r), error ? [{ line: 2, msg: error }] : [], `${row} ${updateStock}`);
    assert.equal(r.items.length, error ? 0 : 1, `${row} ${updateStock}`);
  }
});

test('a title is taken by the first column that claims it; a repeated title is ignored', () => {
  const r = build('nome;preco;nome;valor\nA;1;B;2\n');
  assert.deepEqual(plain(r.columns), [
    { key: 'name', label: 'Nome', col: 0 }, { key: 'price', label: 'Preço de venda', col: 1 },
  ]);
  assert.equal(r.items[0].product.price, 100);
});

test('rows refused, each with its reason and line', () => {
  const text = [
    'nome;codigo;custo;varejo;estoque;caixa',
    ';111;1;2;3;1', // 2: no name
    'Vodka;7,89100E+12;10;20;;', // 3: scientific barcode
    'Vodka;7891000000035;10;20;;', // 4: fine, as text
    'Gin;222;-3;20;x1;', // 5: two number problems at once
    'Rum;333;;0;;', // 6: new without price
    'Licor;444;;abcdefghijklmnopqrstuvwxyz;;', // 7: bad price, cut to 20
    'Cachaça;555;1.234,56;12.5;;0', // 8: fine; box at least 1
  ].join('\n');
  const r = build(text);
  assert.deepEqual(errs(r), [
    { line: 2, msg: 'sem nome' },
    { line: 3, msg: 'código de barras em notação científica ("7,89100E+12"): formate a coluna como Texto no Excel' },
    { line: 5, msg: 'custo não pode ser negativo; estoque inválido ("x1")' },
    { line: 6, msg: 'sem preço de venda' },
    { line: 7, msg: 'preço de venda inválido ("abcdefghijklmnopqrst")' },
  ]);
  assert.deepEqual(plain(r.items.map((i) => [i.line, i.product])), [
    [4, { name: 'Vodka', barcode: '7891000000035', cost: 1000, price: 2000 }],
    [8, { name: 'Cachaça', barcode: '555', cost: 123456, price: 1250, packSize: 1 }],
  ]);
  assert.deepEqual(plain(r.warnings), [{ line: 8, msg: 'Cachaça: custo maior que o preço de venda' }]);
  assert.equal(r.total, 7);
});

test('an emoji where a name, category or brand is cut stays whole or goes whole', () => {
  const x = (n) => 'x'.repeat(n);
  const r = build(`nome;categoria;marca;preco\n${x(119)}🍺 gelada;${x(59)}🧊;${x(58)}🍋🍋;1\n${x(118)}🍺🍺🍺;${x(60)}🧊;b;1\n`);
  const [a, b] = r.items.map((i) => i.product);
  assert.deepEqual([a.name, a.category, a.brand], [x(119) + '🍺', x(59) + '🧊', x(58) + '🍋🍋']);
  assert.deepEqual([b.name, b.category], [x(118) + '🍺🍺', x(60)]);
});

test('names and codes are tidied and cut to their lengths', () => {
  const long = 'x'.repeat(130);
  const r = build(`nome;codigo;categoria;marca;preco\n  Cerveja   Lata\t 350ml ;789 100 0;${'c'.repeat(70)};${long};1\n${long};${'9'.repeat(50)};;;1\n`);
  const [a, b] = r.items.map((i) => i.product);
  assert.equal(a.name, 'Cerveja Lata 350ml');
  assert.equal(a.barcode, '7891000');
  assert.equal(a.category.length, 60);
  assert.equal(a.brand.length, 60);
  assert.equal(b.name.length, 120);
  assert.equal(b.barcode.length, 40);
  // Printer commands pasted into a sheet (drawer pulse, cut, reset, bell, C1) never reach the store.
  const hostile = build('nome;categoria;marca;preco\nVodka\x1bp\x00\x19\xfa 1L\x1dV\x00;Des\x07tilado;\x85Marca\x10\x14;1\n');
  const p = hostile.items[0].product;
  assert.deepEqual([p.name, p.category, p.brand], ['Vodka p \u00fa 1L V', 'Des tilado', 'Marca']);
});

test('matching: by barcode only when a row has one, else by folded name; repeats name the first line', () => {
  const products = [
    { id: 'a', name: 'Cerveja Lata', barcode: '789', price: 400, cost: 300 },
    { id: 'b', name: 'Água Mineral', barcode: '', price: 200 },
    { id: 'c', name: 'Outra', barcode: '789', price: 500 }, // the last holder of a code wins
  ];
  const text = [
    'nome;codigo;preco;custo',
    'Nome novo;789;;', // 2: matches "c" by code, keeps its price
    'Cerveja Lata;999;5;', // 3: new code, same name as "a": a new product
    'agua mineral;;2,50;', // 4: matches "b" by name
    'Repete;789;1;', // 5: same code as line 2
    'CERVEJA LATA;;1;', // 6: same name as line 3, which had a code
    'Zero;789;0;', // 7: code repeat, but the price is checked first
    'Caro;;1;5', // 8: cost above price
  ].join('\n');
  const r = build(text, products);
  assert.deepEqual(plain(r.items.map((i) => [i.line, i.status, i.existing && i.existing.id])), [
    [2, 'atualiza', 'c'], [3, 'novo', null], [4, 'atualiza', 'b'], [8, 'novo', null],
  ]);
  assert.deepEqual(errs(r), [
    { line: 5, msg: 'repetido: o mesmo produto já aparece na linha 2' },
    { line: 6, msg: 'repetido: o mesmo produto já aparece na linha 3' },
    { line: 7, msg: 'preço de venda precisa ser maior que zero' },
  ]);
  assert.deepEqual(plain(r.warnings), [{ line: 8, msg: 'Caro: custo maior que o preço de venda' }]);
});

test('the stock option marks only matched items', () => {
  const products = [{ id: 'a', name: 'Cerveja', barcode: '1', price: 400, stock: 7 }];
  const text = 'nome;codigo;preco;estoque\nCerveja;1;4;10\nNova;2;3;5\n';
  assert.deepEqual(plain(build(text, products, { updateStock: true }).items.map((i) => i.updateStock)), [true, false]);
  assert.deepEqual(plain(build(text, products, {}).items.map((i) => i.updateStock)), [false, false]);
  assert.deepEqual(plain(I.buildImport([], products, {})), { items: [], errors: [], warnings: [], columns: [], header: false, total: 0 });
});

// One barcode number is one product: a row with another form of a stored
// number updates that product and keeps its stored code; a code that is no
// standard number keeps its zeros and stays another product.
const FORMS = [
  { id: 'upc', name: 'Bourbon', barcode: '012345678905', price: 9000 },
  { id: 'ean0', name: 'Cerveja Nacional', barcode: '0789100001116', price: 500 },
  { id: 'short', name: 'Gelo', barcode: '0123', price: 1000 },
  { id: 'ean8', name: 'Bala', barcode: '01234565', price: 50 },
  { id: 'wrong', name: 'Digito errado', barcode: '0789100001115', price: 700 },
];

test('a sheet code matches the product of the same barcode number, never another', () => {
  const cases = [
    ['012345678905', 'upc'], ['0012345678905', 'upc'], ['00012345678905', 'upc'], ['12345678905', 'upc'],
    ['0789100001116', 'ean0'], ['789100001116', 'ean0'], ['00789100001116', 'ean0'],
    ['0123', 'short'], ['123', null], ['00123', null],
    ['01234565', 'ean8'], ['1234565', null], ['0000001234565', null],
    ['0789100001115', 'wrong'], ['789100001115', null],
    ['1012345678905', null], ['10789100001116', null],
  ];
  for (const [code, want] of cases) {
    const r = build(`nome;codigo;preco\nQualquer;${code};1,00\n`, FORMS);
    assert.deepEqual(errs(r), [], code);
    const it = r.items[0];
    assert.equal(it.existing ? it.existing.id : null, want, code);
    // The stored code stays: only a new product or an exact match carries the sheet's.
    assert.equal(it.product.barcode, want && it.existing.barcode !== code ? undefined : code, code);
  }
});

test('a sheet whose codes lost their leading zeros updates its products and adds none', () => {
  const doc = I.use({ products: plain(FORMS) });
  const r = build('nome;codigo;preco\nBourbon;12345678905;95,00\nCerveja Nacional;789100001116;5,50\n' +
    'Cerveja Nacional;0789100001116;5,60\n', doc.products);
  assert.deepEqual(errs(r), [{ line: 4, msg: 'repetido: o mesmo produto já aparece na linha 3' }]);
  I.applyImport(r, 'planilha.csv', new Date(2026, 11, 14, 9, 0).getTime());
  assert.deepEqual(plain(doc.products.map((p) => [p.id, p.barcode, p.price])), [
    ['upc', '012345678905', 9500], ['ean0', '0789100001116', 550], ['short', '0123', 1000],
    ['ean8', '01234565', 50], ['wrong', '0789100001115', 700],
  ]);
});

test('a code two stored products could be is said in the preview', () => {
  const twins = [
    { id: 'a', name: 'Par A', barcode: '789100003332', price: 100 },
    { id: 'b', name: 'Par B', barcode: '0789100003332', price: 100 },
  ];
  const r = build('nome;codigo;preco\nPar;789100003332;2\nPar 2;00789100003332;3\n', twins);
  assert.deepEqual(plain(r.items.map((i) => [i.line, i.existing.id])), [[2, 'a']]);
  assert.deepEqual(plain(r.warnings), [{ line: 2,
    msg: 'Par: o código 789100003332 também é o de "Par B" (mesmo número escrito de outra forma); atualiza só "Par A"' }]);
  assert.deepEqual(errs(r), [{ line: 3, msg: 'o código 00789100003332 é o mesmo número de 2 produtos ("Par A", "Par B"): ' +
    'escreva na planilha o código como está cadastrado' }]);
});
