// Closings of a period: which sessions are listed, their figures, the
// totals and the export.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCash, plainText } = require('../cash-load.js');

const at = (y, m, d, h = 0, min = 0, s = 0, ms = 0) => new Date(y, m - 1, d, h, min, s, ms).getTime();

test('DefaultClosingsPeriod: the 30 days ending today', () => {
  const c = loadCash();
  const cases = [
    [at(2026, 12, 15, 10), { from: '2026-11-16', to: '2026-12-15' }],
    [at(2026, 3, 1, 0, 5), { from: '2026-01-31', to: '2026-03-01' }],
  ];
  for (const [now, want] of cases) assert.deepEqual({ ...c.defaultClosingsPeriod(now) }, want, want.to);
});

test('ClosingRows: both ends of the period count, open sessions never', () => {
  const c = loadCash();
  const sessions = [
    { id: 'before', openedAt: 1, closedAt: at(2026, 12, 10, 5, 59, 59, 999) },
    { id: 'first', openedAt: 1, closedAt: at(2026, 12, 10, 6) },
    { id: 'last', openedAt: 1, closedAt: at(2026, 12, 13, 5, 59, 59, 999) },
    { id: 'after', openedAt: 1, closedAt: at(2026, 12, 13, 6) },
    { id: 'open', openedAt: at(2026, 12, 11) },
    { id: 'mid', openedAt: 1, closedAt: at(2026, 12, 11, 12) },
  ];
  assert.deepEqual(c.closingRows(sessions, '2026-12-10', '2026-12-12').map((r) => r.session.id), ['last', 'mid', 'first']);
  assert.deepEqual(c.closingRows(sessions, '2026-12-13', '2026-12-10'), []);
});

test('ClosingRow: the stored expectation wins; an uncounted session has no difference', () => {
  const c = loadCash({
    users: [{ id: 'u1', name: 'Ana' }],
    sales: [{ id: 'v1', sessionId: 'a', total: 5000, payments: [{ method: 'dinheiro', amount: 5000 }] },
      { id: 'v2', sessionId: 'b', total: 2000, payments: [{ method: 'dinheiro', amount: 2000 }] }],
  });
  const a = { id: 'a', openedAt: at(2026, 12, 15, 8), closedAt: at(2026, 12, 15, 10, 39), opening: 1000,
    counted: 5500, expectedAtClose: 6500, openedBy: 'u1', closedBy: 'gone' };
  const b = { id: 'b', openedAt: at(2026, 12, 14, 8), closedAt: at(2026, 12, 15, 11), opening: 0 };
  const ra = c.closingRow(a);
  assert.deepEqual([ra.expected, ra.counted, ra.diff, ra.openedBy, ra.closedBy, ra.duration],
    [6500, 5500, -1000, 'Ana', null, '2h39']);
  const rb = c.closingRow(b);
  assert.deepEqual([rb.expected, rb.counted, rb.diff, rb.openedBy, rb.duration], [2000, null, null, null, '1d 3h']);
  const st = c.closingStats([ra, rb]);
  assert.deepEqual({ ...st }, { count: 2, revenue: 7000, withDiff: 1, diffTotal: -1000 });
  assert.deepEqual({ ...c.closingStats([]) }, { count: 0, revenue: 0, withDiff: 0, diffTotal: 0 });
});

test('ClosingsCsvRows: times as shown, reais with a point, empty cells when not counted', () => {
  const c = loadCash({ users: [{ id: 'u1', name: 'Ana; gerente' }] });
  const sessions = [
    { id: 'a', openedAt: at(2026, 12, 15, 8), closedAt: at(2026, 12, 15, 10, 39), opening: 1000,
      counted: 950, expectedAtClose: 1000, openedBy: 'u1', closedBy: 'u1' },
    { id: 'b', openedAt: at(2026, 12, 14, 8), closedAt: at(2026, 12, 14, 8, 30), opening: 0 },
  ];
  const text = c.csv(c.closingsCsvRows(c.closingRows(sessions, '2026-12-01', '2026-12-31')));
  assert.equal(plainText(text), [
    'Abertura;Fechamento;Duracao;Abriu;Fechou;Vendas;Faturamento;Troco inicial;Esperado;Contado;Diferenca',
    '15/12/2026, 08:00;15/12/2026, 10:39;2h39;"Ana; gerente";"Ana; gerente";0;0.00;10.00;10.00;9.50;-0.50',
    '14/12/2026, 08:00;14/12/2026, 08:30;30 min;—;—;0;0.00;0.00;0.00;;',
  ].join('\r\n'));
});
