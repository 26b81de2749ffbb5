// Reading product sheets: delimited text, decoding, numbers and .xlsx workbooks.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { loadImport, plain } = require('../import-load.js');

const I = loadImport();
const FIX = path.join(__dirname, '..', '..', 'fixtures', 'import');

test('delimited text: separator, quotes, line breaks and blank rows', () => {
  const cases = [
    ['semicolons', 'a;b;c\n1;2;3\n', [['a', 'b', 'c'], ['1', '2', '3']]],
    ['commas win when most frequent', 'a,b,c;d\n1,2,3\n', [['a', 'b', 'c;d'], ['1', '2', '3']]],
    ['tabs from a pasted block', 'nome\tpreco\r\nCerveja\t4,50\r\n', [['nome', 'preco'], ['Cerveja', '4,50']]],
    ['";" wins a tie', 'a;b,c\n', [['a', 'b,c']]],
    ['separators inside quotes are not counted', '"a,b,c";d\n', [['a,b,c', 'd']]],
    ['quoted separator and a quoted line break', 'n;"x;y"\n"linha\num";2\n', [['n', 'x;y'], ['linha\num', '2']]],
    ['doubled quotes are one quote', '"diz ""oi""";1\n', [['diz "oi"', '1']]],
    ['a quote in the middle of a cell stays', 'Tubo 3/4" PVC;1\n', [['Tubo 3/4" PVC', '1']]],
    ['byte-order mark, blank rows and no final line break', '\uFEFFa;b\n ; \n\n1;2', [['a', 'b'], ['1', '2']]],
    ['one column without any separator', 'Gelo\nCarvão\n', [['Gelo'], ['Carvão']]],
  ];
  for (const [label, text, rows] of cases) assert.deepEqual(plain(I.importParseDelimited(text)), rows, label);
});

test('file bytes: UTF-8 with or without a mark, else Windows-1252', () => {
  const utf8 = Buffer.from('\uFEFFPreço;Ação', 'utf8');
  assert.equal(I.importDecodeText(new Uint8Array(utf8)), 'Preço;Ação');
  const cp1252 = new Uint8Array([0x50, 0x72, 0x65, 0xe7, 0x6f, 0x3b, 0x80]);
  assert.equal(I.importDecodeText(cp1252), 'Preço;€');
});

test('numbers: decimal comma, thousands dots, currency and bad cells', () => {
  const cases = [
    ['1.234,56', { n: 1234.56 }], ['12.5', { n: 12.5 }], ['1.500', { n: 1500 }], ['R$ 4,50', { n: 4.5 }],
    ['-3', { n: -3 }], ['', { n: null }], ['  ', { n: null }], ['12 kg', { n: null, bad: true }],
    ['abc', { n: null, bad: true }], ['-', { n: null, bad: true }], ['1,2,3', { n: null, bad: true }],
    ['4,5-', { n: null, bad: true }],
  ];
  for (const [text, want] of cases) assert.deepEqual(plain(I.importParseNumber(text)), want, text);
});

test('a workbook is read through its relationships, with shared, inline and formula strings', async () => {
  const rows = await I.importReadXlsx(fs.readFileSync(path.join(FIX, 'produtos.xlsx')));
  assert.deepEqual(plain(rows), [
    ['Produto', 'EAN', 'Preço de venda', '', 'Estoque'],
    ['Vinho & Cia <Tinto> é', '7891000000035', '39,9', '', '12'],
    ['Gelo 5kg', '', '10'],
  ]);
});

test('broken workbooks are refused with a clear message', async () => {
  const good = new Uint8Array(fs.readFileSync(path.join(FIX, 'produtos.xlsx')));
  const corrupt = good.slice();
  // Scramble the compressed bytes of every entry's data area (past the first local header).
  for (let i = 120; i < 900; i++) corrupt[i] ^= 0x5a;
  const cases = [
    ['not a ZIP', new TextEncoder().encode('nome;preco\nCerveja;4,50\n'), 'Arquivo .xlsx inválido.'],
    ['empty', new Uint8Array(0), 'Arquivo .xlsx inválido.'],
    ['cut in half', good.slice(0, good.length >> 1), 'Arquivo .xlsx inválido.'],
    ['scrambled data', corrupt, 'Arquivo .xlsx inválido.'],
    ['no sheet inside', new Uint8Array(fs.readFileSync(path.join(FIX, 'sem-planilha.xlsx'))),
      'Não encontrei a planilha dentro do arquivo .xlsx.'],
    // 64 KiB that would inflate into a sheet of 65 MiB.
    ['inflates past the limit', new Uint8Array(fs.readFileSync(path.join(FIX, 'grande-demais.xlsx'))), 'Arquivo .xlsx inválido.'],
  ];
  for (const [label, bytes, msg] of cases) {
    await assert.rejects(() => I.importReadXlsx(bytes), (e) => e.message === msg, label);
  }
});

test('the template reads back as two new products', () => {
  const text = I.templateCsv();
  assert.ok(text.startsWith('\uFEFFnome;codigo;') && text.endsWith('\r\n'));
  const r = I.buildImport(I.importParseDelimited(text), [], {});
  assert.equal(r.header, true);
  assert.equal(r.columns.length, 11);
  assert.deepEqual(plain(r.items.map((i) => i.product)), [
    { name: 'Cerveja Lata 350ml', barcode: '7891000000011', category: 'Cerveja', brand: 'Marca Exemplo', cost: 270,
      price: 450, wholesalePrice: 380, wholesaleMin: 12, packSize: 12, stock: 96, minStock: 24 },
    { name: 'Refrigerante 2L', barcode: '7891000000028', category: 'Refrigerante', brand: 'Marca Exemplo', cost: 500,
      price: 890, packSize: 6, stock: 30, minStock: 6 },
  ]);
});
