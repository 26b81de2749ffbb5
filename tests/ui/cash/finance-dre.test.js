// The income statement: which sales and bills a period holds, the lines and the margin.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadFinance, at } = require('../finance-load.js');

const sale = (id, when, total, items, extra = {}) => ({ id, at: when, total, service: 0, items, payments: [], ...extra });

test('DreFigures: revenue without service, cost of goods, paid bills, result and margin', () => {
  const c = loadFinance();
  const doc = {
    sales: [
      sale('a', at(2026, 12, 10, 9), 11000, [{ cost: 2000, qty: 2 }, { cost: 1500, qty: 1 }], { service: 1000 }),
      sale('b', at(2026, 12, 10, 23, 59, 59, 999), 5000, [{ cost: 3000, qty: 1 }]),
      // A return lowers every figure.
      sale('r', at(2026, 12, 10, 15), -2500, [{ cost: 1500, qty: -1 }], { ret: 'a' }),
      // Canceled, even after the period: absent from every figure.
      sale('x', at(2026, 12, 10, 10), 99900, [{ cost: 50000, qty: 1 }], { canceled: true, canceledAt: at(2026, 12, 20) }),
      // The business day runs to 06:00: the night of the 10th belongs to it.
      sale('night', at(2026, 12, 11, 5, 59, 59, 999), 0, []),
      sale('next', at(2026, 12, 11, 6), 7000, [{ cost: 1000, qty: 1 }]),
      sale('before', at(2026, 12, 10, 5, 59, 59, 999), 7000, [{ cost: 1000, qty: 1 }]),
    ],
    payables: [
      { id: 'p1', amount: 4000, paidAt: at(2026, 12, 10, 8) },
      { id: 'p2', amount: 9000, paidAt: at(2026, 12, 11, 8) },
      { id: 'p3', amount: 9000, paidAt: null, due: '2026-12-10' },
    ],
  };
  const f = c.dreFigures(doc, '2026-12-10', '2026-12-10');
  assert.deepEqual({ ...f }, { revenue: 12500, cmv: 7000, gross: 5500, cardFees: 0, expenses: 4000, result: 1500, margin: 44 });
  const wide = c.dreFigures(doc, '2026-12-09', '2026-12-11');
  assert.deepEqual([wide.revenue, wide.cmv, wide.expenses], [26500, 9000, 13000]);
});

test('DreFigures: no revenue gives no margin; a loss shows as a negative result', () => {
  const c = loadFinance();
  const f = c.dreFigures({ sales: [], payables: [{ amount: 3000, paidAt: at(2026, 1, 5) }] }, '2026-01-05', '2026-01-05');
  assert.deepEqual([f.revenue, f.margin, f.result], [0, null, -3000]);
  // Doses sell fractions of a unit: each line's cost rounds to a centavo.
  const doses = c.dreFigures({ sales: [sale('d', at(2026, 1, 5), 1000, [{ cost: 333, qty: 0.5 }])], payables: [] },
    '2026-01-05', '2026-01-05');
  assert.deepEqual([doses.cmv, doses.margin], [167, 83]);
});

test('DreFigures: the margin is the gross profit over revenue, to the nearest whole percent', () => {
  const c = loadFinance();
  const cases = [
    // [revenue, cost of goods, margin]
    [13700, 7000, 49], // 48.9%
    [1000, 875, 13], // 12.5%: a half goes up
    [1000, 876, 12], // 12.4%
    [3, 2, 33],
    [1000, 1000, 0],
    [1000, 1126, -13], // a loss: -12.6%
  ];
  for (const [revenue, cost, margin] of cases) {
    const doc = { sales: [sale('s', at(2026, 3, 2, 12), revenue, [{ cost, qty: 1 }])], payables: [] };
    assert.equal(c.dreFigures(doc, '2026-03-02', '2026-03-02').margin, margin, `${revenue} - ${cost}`);
  }
});

test('DreFigures: card fees are an expense of the period and come off the result', () => {
  const c = loadFinance();
  // The fee rule: the payment's percentage of its full amount, in centavos, halves upward.
  const fee = (amount, pct) => Math.floor((amount * Math.round(pct * 100) + 5000) / 10000);
  const payments = [
    { method: 'credito', amount: 10000, feePct: 3.19, days: 30, installments: 3 },
    { method: 'debito', amount: 4550, feePct: 1.99, days: 1 },
    { method: 'pix', amount: 2000 },
  ];
  const doc = {
    sales: [
      sale('a', at(2026, 12, 10, 21), 16550, [{ cost: 5000, qty: 1 }], { payments }),
      sale('n', at(2026, 12, 11, 2), 3333, [], { payments: [{ method: 'credito', amount: 3333, feePct: 4.99 }] }),
      sale('x', at(2026, 12, 10, 22), 9000, [], { canceled: true, payments: [{ method: 'credito', amount: 9000, feePct: 5 }] }),
      sale('later', at(2026, 12, 11, 9), 5000, [], { payments: [{ method: 'credito', amount: 5000, feePct: 5 }] }),
    ],
    payables: [{ id: 'p1', amount: 1000, paidAt: at(2026, 12, 10, 12) }],
  };
  const fees = fee(10000, 3.19) + fee(4550, 1.99) + fee(3333, 4.99);
  assert.equal(fees, 319 + 91 + 166);
  const f = c.dreFigures(doc, '2026-12-10', '2026-12-10');
  assert.deepEqual([f.revenue, f.cmv, f.gross, f.cardFees, f.expenses], [19883, 5000, 14883, fees, 1000]);
  assert.equal(f.result, 14883 - fees - 1000);
});
