// CSV text, the sales and products exports, and saving through the host.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

function load(invoke) {
  const toasts = [];
  const errors = [];
  const ctx = loadTested(['ui/app/catalog/csv-export.js'], {
    invoke,
    toast: (msg, isErr = false) => toasts.push([msg, isErr]),
    console: { error: (...a) => errors.push(a) },
    Intl,
  }, { unreached: ['db'] });
  return { ctx, toasts, errors };
}

// Loads with a host that records its calls and answers with "answer".
function withHost(answer) {
  const calls = [];
  const t = load(async (name, args) => {
    calls.push([name, args]);
    return answer(name, args);
  });
  return { ...t, calls };
}

test('csv: cells quoted only for quotes, semicolons, carriage returns and line feeds', () => {
  const { ctx } = load(null);
  assert.equal(ctx.csv([['a;b', 'x"y', 3, undefined]]), '"a;b";"x""y";3;');
  assert.equal(ctx.csv([['linha\nnova', null, 'vírgula, ok', 'cr\rsó'], [0, false, '']]),
    '"linha\nnova";;vírgula, ok;"cr\rsó"\r\n0;false;');
  assert.equal(ctx.csv([]), '');
});

test('csvReais: centavos as reais with a point', () => {
  const { ctx } = load(null);
  const cases = [[0, '0.00'], [150, '1.50'], [1250, '12.50'], [-150, '-1.50'], [-5, '-0.05'],
    [123456789, '1234567.89'], [undefined, '0.00'], [99.6, '1.00']];
  for (const [cents, want] of cases) assert.equal(ctx.csvReais(cents), want, String(cents));
});

test('exportSalesCsv: one row per sale, in the order given', async () => {
  const { ctx, calls, toasts } = withHost(() => '/dados/exports/vendas.csv');
  ctx.db = {
    settings: {},
    clients: [{ id: 'c1', name: 'Rita; "da esquina"' }],
    sales: [],
  };
  const at = Date.UTC(2026, 11, 14, 12, 5);
  const sales = [
    { number: 7, at, clientId: 'c1', items: [{ qty: 2 }, { qty: 1 }], subtotal: 3000, discount: 150,
      fee: 500, total: 3350, service: 0, payments: [{ method: 'dinheiro', amount: 2000 }, { method: 'pix', amount: 1350 }] },
    { number: 8, at, clientId: 'gone', items: [{ qty: -1 }], subtotal: -799, discount: 0, fee: 0,
      total: -799, payments: [{ method: 'credito', amount: -799 }] },
  ];
  assert.equal(await ctx.exportSalesCsv(sales), '/dados/exports/vendas.csv');
  assert.equal(calls.length, 1);
  assert.equal(calls[0][0], 'save_text');
  assert.equal(calls[0][1].name, 'vendas.csv');
  const date = ctx.fmtDate(at);
  assert.equal(calls[0][1].content, [
    'Numero;Data;Cliente;Itens;Subtotal;Desconto;Taxa;Total;Formas;Servico',
    `7;${date};"Rita; ""da esquina""";3;30.00;1.50;5.00;33.50;Dinheiro+PIX;0.00`,
    `8;${date};Consumidor;-1;-7.99;0.00;0.00;-7.99;Crédito;0.00`,
  ].join('\r\n'));
  assert.deepEqual(toasts, [['Arquivo salvo em: /dados/exports/vendas.csv', false]]);
});

test('exportProductsCsv: the whole catalogue, absent values as zero', async () => {
  const { ctx, calls } = withHost(() => '/x');
  ctx.db = {
    settings: {},
    products: [
      { name: 'Vinho\nTinto', barcode: '789', category: 'Vinhos', cost: 2500, price: 4990,
        wholesalePrice: 4500, wholesaleMin: 6, stock: 12, minStock: 3, lot: 'L1', expiry: '2027-01-31' },
      { name: 'Gelo', barcode: '2000000000015', category: '', cost: 300, price: 800, stock: -2 },
    ],
  };
  await ctx.exportProductsCsv();
  assert.equal(calls[0][1].name, 'produtos.csv');
  assert.equal(calls[0][1].content, [
    'Nome;Codigo;Categoria;Custo;Varejo;Atacado;AtacadoMin;Estoque;EstoqueMin;Lote;Validade',
    '"Vinho\nTinto";789;Vinhos;25.00;49.90;45.00;6;12;3;L1;2027-01-31',
    'Gelo;2000000000015;;3.00;8.00;0.00;0;-2;0;;',
  ].join('\r\n'));
});

test('saveText: a refusal gives the error toast and no path', async () => {
  const { ctx, toasts, errors } = withHost(() => { throw 'Sessão expirada. Entre novamente.'; });
  assert.equal(await ctx.saveText('x.csv', 'a'), null);
  assert.deepEqual(toasts, [['Falha ao salvar arquivo.', true]]);
  assert.equal(errors.length, 1);
});

// An independent reader: Python's csv module, given the exported text.
function readWithPython(text) {
  const { execFileSync } = require('child_process');
  const script = 'import csv, io, json, sys\n' +
    'rows = list(csv.reader(io.StringIO(sys.stdin.read(), newline=""), delimiter=";"))\n' +
    'print(json.dumps(rows))';
  const python = require('fs').existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  return JSON.parse(execFileSync(python, ['-c', script], { input: text, encoding: 'utf8' }));
}

test('csv: a spreadsheet reads every cell back as stored; formulas are defused, numbers keep their sign', () => {
  const { ctx } = load(null);
  const texts = ['=HYPERLINK("http://x";"clique")', '+SOMA(1;2)', '-menos', '@SUM(A1)', 'a;b', 'aspas "x"',
    'cr\rno meio', 'lf\nno meio', 'crlf\r\nfim', ' =espaço antes', 'Café', ''];
  const numbers = [ctx.csvReais(-150), ctx.csvReais(250), -3, '-2.5', '+7'];
  const rows = [texts, numbers];
  const back = readWithPython(ctx.csv(rows));
  const formula = /^[=+\-@]/;
  assert.deepEqual(back[0].map((s, i) => (formula.test(texts[i]) ? s.replace(/^'/, '') : s)), texts);
  for (const [i, s] of back[0].entries()) {
    assert.equal(formula.test(s), false, `cell ${i} would run as a formula: ${s}`);
  }
  assert.deepEqual(back[1], ['-1.50', '2.50', '-3', '-2.5', '+7']);
});
