// Business day under two time zones, card settlement, inflows, net by
// method and the drawer's expected cash.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { loadEngines, plain } = require('../engines-stubs.js');

// Runs bizDayStart and isoDay in a fresh Node whose local time zone is "tz";
// local times without an offset are read in that zone.
function inZone(tz, locals, instants) {
  const script = `
    const { loadEngines } = require(${JSON.stringify(require.resolve('../engines-stubs.js'))});
    const E = loadEngines();
    const starts = ${JSON.stringify(locals)}.map((t) => new Date(E.bizDayStart(new Date(t).getTime())).toISOString());
    const days = ${JSON.stringify(instants)}.map((t) => E.isoDay(new Date(t)));
    process.stdout.write(JSON.stringify({ starts, days, zone: new Date(0).getTimezoneOffset() }));`;
  return JSON.parse(execFileSync(process.execPath, ['-e', script], { env: { ...process.env, TZ: tz } }).toString());
}

test('BizDayStart: the calendar day steps back, not 24 hours, across daylight saving', () => {
  const locals = [
    '2026-12-19T05:59:59.999', // Saturday before the cut: Friday's day
    '2026-12-19T06:00:00.000', // the cut starts Saturday's day
    '2026-12-19T23:59:00.000',
    '2018-11-04T05:00:00.000', // Sao Paulo: clocks went from 00:00 to 01:00 this day
    '2018-11-05T03:00:00.000',
    '2019-02-17T05:00:00.000', // Sao Paulo: clocks went back from 00:00 to 23:00 the night before
    '2026-01-01T01:00:00.000',
  ];
  const instants = ['2018-11-04T02:30:00Z', '2018-11-04T03:30:00Z', '2026-12-19T02:00:00Z'];
  const sp = inZone('America/Sao_Paulo', locals, instants);
  assert.equal(sp.zone, 180, 'zona de São Paulo carregada');
  assert.deepEqual(sp.starts, [
    '2026-12-18T09:00:00.000Z', '2026-12-19T09:00:00.000Z', '2026-12-19T09:00:00.000Z',
    '2018-11-03T09:00:00.000Z', // 06:00 at -03, not the 05:00 that 24 hours back would give
    '2018-11-04T08:00:00.000Z', // 06:00 at -02
    '2019-02-16T08:00:00.000Z', // 06:00 at -02, not 07:00
    '2025-12-31T09:00:00.000Z',
  ]);
  assert.deepEqual(sp.days, ['2018-11-03', '2018-11-04', '2026-12-18']);

  const utc = inZone('UTC', locals, instants);
  assert.equal(utc.zone, 0);
  assert.deepEqual(utc.starts, [
    '2026-12-18T06:00:00.000Z', '2026-12-19T06:00:00.000Z', '2026-12-19T06:00:00.000Z',
    '2018-11-03T06:00:00.000Z', '2018-11-04T06:00:00.000Z', '2019-02-16T06:00:00.000Z',
    '2025-12-31T06:00:00.000Z',
  ]);
  assert.deepEqual(utc.days, ['2018-11-04', '2018-11-04', '2026-12-19']);
});

const E = loadEngines();
const DAY = 86400000;
const T0 = Date.UTC(2026, 11, 18, 15);

test('CardSchedule: instalments, fee shares and terms; remainders on the last', () => {
  const cases = [
    [{ amount: 10000, installments: 3, feePct: 3, days: 30 },
      [[30, 3333, 100], [60, 3333, 100], [90, 3334, 100]]],
    [{ amount: 3000, feePct: 1.15, days: 1 }, [[1, 3000, 35]]],
    [{ amount: 5000, installments: 0, feePct: 1.13, days: 0 }, [[0, 5000, 57]]],
    [{ amount: 1021, installments: 2, feePct: 4.99, days: 30 }, [[30, 510, 25], [60, 511, 26]]],
    [{ amount: 100, installments: 12, days: 30 }, Array.from({ length: 12 }, (_, i) => [30 * (i + 1), i === 11 ? 12 : 8, 0])],
  ];
  for (const [p, want] of cases) {
    const got = E.cardSchedule({ at: T0 }, p).map((x) => [(x.at - T0) / DAY, x.gross, x.fee]);
    assert.deepEqual(plain(got), want, JSON.stringify(p));
  }
});

test('SaleInflows: cash net of change, cards when the operator pays', () => {
  const sale = (payments, change = 0) => ({ at: T0, payments, change });
  const rows = (s) => plain(E.saleInflows(s)).map((x) => [x.method, (x.at - T0) / DAY, x.gross, x.fee, x.deferred]);
  const cases = [
    ['troco', sale([{ method: 'dinheiro', amount: 5000 }], 1300), [['dinheiro', 0, 3700, 0, false]]],
    ['troco em dois pagamentos', sale([{ method: 'dinheiro', amount: 2000 }, { method: 'dinheiro', amount: 3000 }], 1300),
      [['dinheiro', 0, 700, 0, false], ['dinheiro', 0, 3000, 0, false]]],
    ['troco maior que o primeiro', sale([{ method: 'dinheiro', amount: 1000 }, { method: 'dinheiro', amount: 3000 }], 1300),
      [['dinheiro', 0, 0, 0, false], ['dinheiro', 0, 2700, 0, false]]],
    ['débito antigo sem prazo', sale([{ method: 'debito', amount: 3000, feePct: 1.15 }]), [['debito', 0, 3000, 35, false]]],
    ['débito com prazo', sale([{ method: 'debito', amount: 3000, feePct: 1.15, days: 1 }]), [['debito', 1, 3000, 35, true]]],
    ['prazo zero', sale([{ method: 'debito', amount: 5000, feePct: 1.13, days: 0 }]), [['debito', 0, 5000, 57, false]]],
    ['crédito parcelado', sale([{ method: 'credito', amount: 10000, installments: 3, feePct: 3, days: 30 }]),
      [['credito', 30, 3333, 100, true], ['credito', 60, 3333, 100, true], ['credito', 90, 3334, 100, true]]],
    ['devolução nunca é agendada', sale([{ method: 'credito', amount: -2000, feePct: 3, days: 30 }]), [['credito', 0, -2000, -60, false]]],
    ['dinheiro com prazo conta na hora', sale([{ method: 'dinheiro', amount: 500, days: 3 }], 100), [['dinheiro', 0, 400, 0, false]]],
    ['troco só no dinheiro', sale([{ method: 'pix', amount: 5000 }], 500), [['pix', 0, 5000, 0, false]]],
  ];
  for (const [label, s, want] of cases) assert.deepEqual(rows(s), want, label);
});

test('NetByMethod: the change comes off the cash total once', () => {
  const cases = [
    [{ payments: [{ method: 'dinheiro', amount: 3000 }, { method: 'pix', amount: 2000 }], change: 500 }, { dinheiro: 2500, pix: 2000 }],
    [{ payments: [{ method: 'dinheiro', amount: 2000 }, { method: 'dinheiro', amount: 3000 }], change: 1300 }, { dinheiro: 3700 }],
    [{ payments: [{ method: 'pix', amount: 2000 }], change: 500 }, { pix: 2000 }],
    [{ payments: [{ method: 'troca', amount: -1000 }, { method: 'troca', amount: 1000 }] }, { troca: 0 }],
    [{}, {}],
  ];
  for (const [s, want] of cases) assert.deepEqual(plain(E.netByMethod(s)), want, JSON.stringify(s));
});

test('SessionSummary: the drawer expects float, cash, receipts and supplies less bleeds', () => {
  E.db = {
    sales: [
      { id: 'a', sessionId: 's', total: 20000, service: 1000, payments: [{ method: 'dinheiro', amount: 20000 }] },
      { id: 'b', sessionId: 's', total: 6000, payments: [{ method: 'dinheiro', amount: 10000 }], change: 4000 },
      { id: 'c', sessionId: 's', total: 9000, canceled: true, payments: [{ method: 'dinheiro', amount: 9000 }] },
      { id: 'd', sessionId: 's', total: -1000, ret: { of: 'a' }, payments: [{ method: 'dinheiro', amount: -1000 }] },
      { id: 'e', sessionId: 's', total: 3000, payments: [{ method: 'troca', amount: 1000 }, { method: 'pix', amount: 2000 }] },
      { id: 'f', sessionId: 's', total: -1000, ret: { of: 'e' }, payments: [{ method: 'troca', amount: -1000 }] },
      { id: 'g', sessionId: 'other', total: 500, payments: [{ method: 'dinheiro', amount: 500 }] },
    ],
    receipts: [
      { sessionId: 's', method: 'dinheiro', amount: 700 }, { sessionId: 's', method: 'pix', amount: 300 },
      { sessionId: 'other', method: 'dinheiro', amount: 999 },
    ],
  };
  const s = { id: 's', opening: 10000, moves: [{ type: 'suprimento', amount: 5000 }, { type: 'sangria', amount: 8000 }] };
  const got = E.sessionSummary(s);
  assert.deepEqual(got.sales.map((x) => x.id), ['a', 'b', 'd', 'e', 'f']);
  const rest = plain(got);
  delete rest.sales;
  assert.deepEqual(rest, {
    nSales: 3,
    byMethod: { dinheiro: 25000, pix: 2000 },
    cashIn: 25000,
    receiptsCash: 700,
    receiptsOther: 300,
    supply: 5000,
    bleed: 8000,
    expected: 10000 + 25000 + 700 + 5000 - 8000,
    revenue: 27000,
  });
  assert.equal(rest.expected, 32700);
  assert.deepEqual(plain(E.sessionSummary({ id: 'empty' })), {
    sales: [], nSales: 0, byMethod: {}, cashIn: 0, receiptsCash: 0, receiptsOther: 0,
    supply: 0, bleed: 0, expected: 0, revenue: 0,
  });
});

// An exchange whose new sale was cancelled: the credit went back to the
// customer in cash by a withdrawal, and that is the drawer's one line of it.
test('SessionSummary: a cancelled exchange sale leaves no exchange credit line beside its withdrawal', () => {
  E.db = {
    sales: [
      { id: 'r', sessionId: 's', total: -1500, ret: { of: 'v', exchange: true }, payments: [{ method: 'troca', amount: -1500 }] },
      { id: 'n', sessionId: 's', total: 1500, canceled: true, payments: [{ method: 'troca', amount: 1500 }] },
      { id: 'p', sessionId: 's', total: 2000, payments: [{ method: 'pix', amount: 2000 }] },
    ],
    receipts: [],
  };
  const s = { id: 's', opening: 5000, moves: [{ type: 'sangria', amount: 1500, note: 'Estorno da venda #2' }] };
  const got = E.sessionSummary(s);
  assert.deepEqual(plain(got.byMethod), { pix: 2000 });
  assert.deepEqual([got.bleed, got.expected, got.revenue], [1500, 5000 - 1500, -1500 + 2000]);
});

test('Today is the local date of now', () => {
  assert.match(E.today(), /^\d{4}-\d{2}-\d{2}$/);
  assert.equal(E.isoDay(new Date(2026, 0, 5, 23, 59)), '2026-01-05');
  assert.equal(E.BIZ_DAY_CUT, 6);
});
