// Payment arithmetic: change only out of cash, the bill split, card meta,
// the keypad and the exchange credit, all in integer centavos.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPay } = require('../pay-load.js');
const { plain } = require('../pos-load.js');

const P = loadPay();

test('PayFigures: change is given only out of cash', () => {
  const cases = [
    // [total, listed, pending, method, change, cash, missing, canFinish]
    [10000, [], 15000, 'dinheiro', 5000, 15000, 0, true],
    [10000, [], 15000, 'pix', 5000, 0, 0, false],
    [10000, [], 10000, 'pix', 0, 0, 0, true],
    [10000, [], 9999, 'dinheiro', 0, 9999, 1, false],
    [10000, [{ method: 'dinheiro', amount: 2000 }], 9000, 'credito', 1000, 2000, 0, true],
    [10000, [{ method: 'dinheiro', amount: 2000 }], 11000, 'credito', 3000, 2000, 0, false],
    [10000, [{ method: 'dinheiro', amount: 2000 }], 7000, 'debito', 0, 2000, 1000, false],
    [10000, [{ method: 'troca', amount: 3000 }], 7000, 'pix', 0, 0, 0, true],
    [10000, [{ method: 'pix', amount: 4000 }], -500, 'dinheiro', 0, 0, 6000, false],
    [0, [], 0, 'dinheiro', 0, 0, 0, true],
  ];
  for (const [total, listed, pending, method, change, cash, missing, ok] of cases) {
    const f = P.payFigures(total, listed, pending, method);
    const tag = `${total} ${JSON.stringify(listed)} ${pending} ${method}`;
    assert.deepEqual([f.change, f.cash, f.missing, f.canFinish], [change, cash, missing, ok], tag);
    assert.equal(f.overCash, change > cash, tag);
    assert.equal(f.pending, Math.max(0, pending), tag);
  }
});

test('SplitShare: the last person takes the centavos left', () => {
  const cases = [
    [10000, 3, [3333, 3333, 3334]],
    [10000, 4, [2500, 2500, 2500, 2500]],
    [101, 2, [50, 51]],
    [5, 12, [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5]],
    [999, 1, [999]],
  ];
  for (const [total, n, shares] of cases) {
    const got = shares.map((_, i) => P.splitShare(total, n, i));
    assert.deepEqual(got, shares, `${total}/${n}`);
    assert.equal(got.reduce((a, b) => a + b, 0), total, `${total}/${n}`);
  }
});

test('ProposedAmount and the split turn follow the payments listed', () => {
  const pay = (...amounts) => amounts.map((amount) => ({ method: 'dinheiro', amount }));
  const cases = [
    // [total, listed, people, proposed, turn]
    [10000, [], 1, 10000, null],
    [10000, pay(4000), 1, 6000, null],
    [10000, pay(12000), 1, 0, null],
    [10000, [], 3, 3333, { k: 1, n: 3, share: 3333 }],
    [10000, pay(3333), 3, 3333, { k: 2, n: 3, share: 3333 }],
    [10000, pay(3333, 3333), 3, 3334, { k: 3, n: 3, share: 3334 }],
    [10000, pay(3333, 3333, 3000), 3, 334, null],
    // The exchange credit counts as a listed part.
    [5000, [{ method: 'troca', amount: 3000 }], 2, 2500, { k: 2, n: 2, share: 2500 }],
  ];
  for (const [total, listed, people, proposed, turn] of cases) {
    const tag = `${total} ${JSON.stringify(listed)} ${people}`;
    assert.equal(P.proposedAmount(total, listed, people), proposed, tag);
    assert.deepEqual(plain(P.splitTurn(total, listed, people)), turn, tag);
  }
  assert.deepEqual(plain(P.SPLIT_PEOPLE), [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12]);
});

test('PaymentEntry: instalments for credito, fee and settlement days for cards', () => {
  const methods = {
    dinheiro: { id: 'dinheiro', kind: 'dinheiro', fee: 0, days: 0 },
    pix: { id: 'pix', kind: 'outro', fee: 0, days: 0 },
    debito: { id: 'debito', kind: 'debito', fee: 1.5, days: 1 },
    credito: { id: 'credito', kind: 'credito', fee: 3, days: 30 },
    vale: { id: 'mvale', kind: 'outro', fee: 0, days: 0 },
    cartao2: { id: 'mcard', kind: 'credito', fee: 0, days: 15 },
  };
  const cases = [
    // [method, instalments typed, fee typed, entry]
    ['dinheiro', '6', '2', { method: 'dinheiro', amount: 500, installments: 1, feePct: 0 }],
    ['pix', '', '', { method: 'pix', amount: 500, installments: 1, feePct: 0 }],
    ['debito', '3', '1,5', { method: 'debito', amount: 500, installments: 1, feePct: 1.5, days: 1 }],
    ['credito', '6', '2,49', { method: 'credito', amount: 500, installments: 6, feePct: 2.49, days: 30 }],
    ['credito', '13', 'x', { method: 'credito', amount: 500, installments: 1, feePct: 0, days: 30 }],
    ['credito', '0', '-2', { method: 'credito', amount: 500, installments: 1, feePct: 0, days: 30 }],
    ['credito', '12', '100', { method: 'credito', amount: 500, installments: 12, feePct: 100, days: 30 }],
    ['credito', '2', '100,5', { method: 'credito', amount: 500, installments: 2, feePct: 0, days: 30 }],
    ['vale', '4', '3', { method: 'mvale', amount: 500, installments: 1, feePct: 0 }],
    ['cartao2', '2', ' 4.5 ', { method: 'mcard', amount: 500, installments: 2, feePct: 4.5, days: 15 }],
  ];
  for (const [m, inst, fee, want] of cases) {
    assert.deepEqual(plain(P.paymentEntry(methods[m], 500, inst, fee)), want, `${m} ${inst} ${fee}`);
  }
});

test('PaymentLabel names instalments and fee', () => {
  const cases = [
    [{ method: 'credito', installments: 3, feePct: 2.5 }, 'Crédito · 3x · taxa 2,5%'],
    [{ method: 'credito', installments: 1, feePct: 3 }, 'Crédito · taxa 3%'],
    [{ method: 'debito', installments: 1, feePct: 0 }, 'Débito'],
    [{ method: 'troca', amount: 100 }, 'Crédito de troca'],
  ];
  for (const [p, want] of cases) assert.equal(P.paymentLabel(p, P.methodName(p.method)), want);
});

test('KeypadText: the first key replaces the preset, later keys edit the digits', () => {
  const cases = [
    // [field text, key, fresh, result]
    ['100,00', '5', true, '0,05'],
    ['100,00', '00', true, '0,00'],
    ['100,00', '⌫', true, ''],
    ['0,05', '0', false, '0,50'],
    ['0,50', '00', false, '50,00'],
    ['1.234,56', '⌫', false, '123,45'],
    ['0,01', '⌫', false, ''],
    ['', '7', false, '0,07'],
    ['999.999.999,99', '9', false, '999.999.999,99'],
  ];
  for (const [text, key, fresh, want] of cases) {
    assert.equal(P.keypadText(text, key, fresh), want, `${text} ${key} ${fresh}`);
  }
});

test('QuickAddText adds whole reais to what the field holds', () => {
  const cases = [['', 10, '10,00'], ['37,50', 50, '87,50'], ['1.990,00', 100, '2.090,00'], ['abc', 20, '20,00']];
  for (const [text, reais, want] of cases) assert.equal(P.quickAddText(text, reais), want, `${text} +${reais}`);
});

test('CreditSplit: the exchange credit pays first, the excess goes back in cash', () => {
  const cases = [
    [8000, 5000, { used: 5000, excess: 3000 }],
    [3000, 5000, { used: 3000, excess: 0 }],
    [5000, 5000, { used: 5000, excess: 0 }],
    [0, 5000, { used: 0, excess: 0 }],
    [2000, 0, { used: 0, excess: 2000 }],
  ];
  for (const [credit, total, want] of cases) {
    assert.deepEqual(plain(P.creditSplit(credit, total)), want, `${credit} vs ${total}`);
  }
});

test('SameCharge: the same total and the same units of the same products', () => {
  const calc = (total, lines) => ({ total, lines: lines.map(([id, qty]) => ({ id, qty })) });
  const base = calc(10000, [['a', 1], ['b', 2]]);
  const cases = [
    [calc(10000, [['a', 1], ['b', 2]]), true],
    [calc(9000, [['a', 1], ['b', 2]]), false],
    [calc(10000, [['a', 3], ['b', 2]]), false],
    [calc(10000, [['a', 1]]), false],
    [calc(10000, [['a', 1], ['c', 2]]), false],
  ];
  for (const [other, want] of cases) assert.equal(P.sameCharge(base, other), want, JSON.stringify(other));
});

test('ChangeNeedsConfirm: change above R$ 1.000,00 or above ten times the total', () => {
  const cases = [
    // [change, total, asks]
    [5000, 10000, false],
    [100000, 50000, false],
    [100001, 50000, true],
    [78912344428, 1250, true],
    [9500, 500, true],
    [5000, 500, false],
    [1, 0, true],
    [0, 0, false],
  ];
  for (const [change, total, want] of cases) assert.equal(P.changeNeedsConfirm(change, total), want, `${change} / ${total}`);
});
