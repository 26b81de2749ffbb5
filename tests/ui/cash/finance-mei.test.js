// The yearly MEI summary: the limit by opening month, near and over, tax
// bills by whole word, the months' sums, the export and the copied text.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFinance, at } = require('../finance-load.js');

const plain = (v) => JSON.parse(JSON.stringify(v));
const NB = '\u00a0';

test('MeiLimit: the opening year counts from its month, earlier years have none', () => {
  const c = loadFinance();
  const cases = [
    ['2025-03', 2025, 6750000], ['2025-03', 2024, 0], ['2025-03', 2026, 8100000], ['2025-01', 2025, 8100000],
    ['2025-12', 2025, 675000], ['', 2025, 8100000], ['2025-13', 2025, 8100000], ['março', 2025, 8100000],
  ];
  for (const [meiStart, year, want] of cases) {
    assert.equal(c.meiLimit({ meiStart }, year), want, `${meiStart} ${year}`);
  }
  assert.equal(c.meiLimit({}, 2025), 8100000);
  assert.equal(c.meiLimit(undefined, 2025), 8100000);
});

test('MeiStatus: 80 % is near, one centavo above the limit is over', () => {
  const c = loadFinance();
  const cases = [
    [6480000, 8100000, { pct: 80, over: false, near: true, left: 1620000, excess: 0 }],
    [6479999, 8100000, { pct: 80, over: false, near: true, left: 1620001, excess: 0 }],
    [6400000, 8100000, { pct: 79, over: false, near: false, left: 1700000, excess: 0 }],
    [8100000, 8100000, { pct: 100, over: false, near: true, left: 0, excess: 0 }],
    [8100001, 8100000, { pct: 100, over: true, near: false, left: 0, excess: 1 }],
    [5000, 0, { pct: null, over: false, near: false, left: 0, excess: 0 }],
  ];
  for (const [rev, limit, want] of cases) assert.deepEqual(plain(c.meiStatus(rev, limit)), want, `${rev}/${limit}`);
});

test('TAX_RE: whole words in any case', () => {
  const c = loadFinance();
  const yes = ['Guia DAS março', 'das', 'Simples Nacional', 'IMPOSTO municipal', 'DARF 0561', 'INSS', 'Taxa do alvará', 'guia-das'];
  const no = ['Dasboard', 'Aluguel', 'taxação', 'impostos', 'Andas'];
  for (const d of yes) assert.equal(c.TAX_RE.test(d), true, d);
  for (const d of no) assert.equal(c.TAX_RE.test(d), false, d);
});

test('DeclData: each item in the month of its own instant, within the local year', () => {
  const c = loadFinance();
  const doc = {
    sales: [
      { id: 'a', at: at(2025, 1, 1, 0, 0, 0, 0), total: 10000, service: 1000 },
      { id: 'b', at: at(2025, 3, 31, 23, 59), total: 5000 },
      { id: 'r', at: at(2025, 3, 15), total: -2000, ret: 'b' },
      { id: 'x', at: at(2025, 3, 15), total: 90000, canceled: true },
      { id: 'old', at: at(2024, 12, 31, 23, 59, 59, 999), total: 7000 },
      { id: 'new', at: at(2026, 1, 1, 0, 0, 0, 0), total: 7000 },
    ],
    payables: [
      { id: 'p1', description: 'Guia DAS março', amount: 7500, paidAt: at(2025, 4, 20) },
      { id: 'p2', description: 'Dasboard', amount: 3000, paidAt: at(2025, 4, 21) },
      { id: 'p3', description: 'DAS', amount: 7500, paidAt: null },
    ],
    stockMoves: [
      { type: 'entrada', qty: 12, cost: 450, at: at(2025, 2, 3) },
      { type: 'entrada', qty: 1.5, cost: 333, at: at(2025, 2, 4) },
      { type: 'venda', qty: -2, cost: 450, at: at(2025, 2, 5) },
      { type: 'ajuste', qty: 5, cost: 450, at: at(2025, 2, 6) },
    ],
  };
  const d = c.declData(doc, 2025);
  assert.deepEqual([d.rev, d.n, d.exp, d.buy, d.tax], [12000, 2, 10500, 5900, 7500]);
  assert.deepEqual(plain(d.months[0]), { rev: 9000, n: 1, exp: 0, buy: 0, tax: 0 });
  assert.deepEqual(plain(d.months[1]), { rev: 0, n: 0, exp: 0, buy: 5900, tax: 0 });
  assert.deepEqual(plain(d.months[2]), { rev: 3000, n: 1, exp: 0, buy: 0, tax: 0 });
  assert.deepEqual(plain(d.months[3]), { rev: 0, n: 0, exp: 10500, buy: 0, tax: 7500 });
  assert.deepEqual([c.declData(doc, 2024).rev, c.declData(doc, 2026).rev], [7000, 7000]);
  assert.deepEqual(plain(c.declYears(doc.sales, 2026, 2023)), [2026, 2025, 2024, 2023]);
});

test('DeclCsvRows and DeclSummaryText: the export with a decimal comma, the copied lines', () => {
  const c = loadFinance();
  const doc = { sales: [{ id: 'a', at: at(2025, 2, 10), total: 123456 }], settings: { storeName: 'Adega Sol', meiStart: '2025-02' } };
  const d = c.declData(doc, 2025);
  const rows = plain(c.declCsvRows(2025, d));
  assert.equal(rows.length, 14);
  assert.deepEqual(rows[0], ['Mes', 'Vendas', 'Faturamento', 'Despesas pagas', 'Compras de estoque']);
  assert.deepEqual(rows[1], ['jan/2025', 0, '0,00', '0,00', '0,00']);
  assert.deepEqual(rows[2], ['fev/2025', 1, '1234,56', '0,00', '0,00']);
  assert.deepEqual(rows[13], ['Total', 1, '1234,56', '0,00', '0,00']);
  const text = c.declSummaryText(2025, d, c.meiLimit(doc.settings, 2025), 'Adega Sol').split(NB).join(' ');
  assert.deepEqual(text.split('\n'), [
    'Resumo 2025 — Adega Sol', 'Faturamento bruto: R$ 1.234,56', 'Vendas: 1', 'Despesas pagas: R$ 0,00',
    'Compras de estoque: R$ 0,00', 'Impostos pagos (contas com DAS/imposto no nome): R$ 0,00',
    'Limite do MEI: R$ 1.234,56 de R$ 74.250,00 (2%)',
    'Gerado pelo Quenvar a partir dos registros do sistema. Confirme com o contador.',
  ]);
  const none = c.declSummaryText(2024, c.declData(doc, 2024), c.meiLimit(doc.settings, 2024), 'Adega Sol');
  assert.equal(none.includes('Limite do MEI'), false);
});
