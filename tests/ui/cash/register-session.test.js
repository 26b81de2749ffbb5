// Cash sessions: opening, supplies and bleeds, closing, the texts after it
// and the recent history.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCash, plainText } = require('../cash-load.js');

test('NewCashSession: the float is a positive whole amount, else 0', () => {
  const c = loadCash();
  const cases = [[10000, 10000], [0, 0], [-500, 0], [12.5, 0], [NaN, 0], [undefined, 0]];
  for (const [float, want] of cases) {
    const s = c.newCashSession('s1', float, 'u1', 1000);
    assert.deepEqual({ ...s, moves: [...s.moves] },
      { id: 's1', openedAt: 1000, openedBy: 'u1', opening: want, moves: [] }, String(float));
  }
  assert.equal(c.newCashSession('s2', 100, null, 1).openedBy, '');
});

test('CashMoveRecord: refuses nothing or less, trims the reason', () => {
  const c = loadCash();
  for (const amount of [0, -100, NaN, 1.5]) {
    assert.deepEqual({ ...c.cashMoveRecord('sangria', amount, 'x', 'u1', 5) }, { error: 'Informe um valor.' }, String(amount));
  }
  assert.deepEqual({ ...c.cashMoveRecord('suprimento', 5000, '  troco do banco ', 'u1', 7) },
    { type: 'suprimento', amount: 5000, note: 'troco do banco', at: 7, by: 'u1' });
  assert.deepEqual({ ...c.cashMoveRecord('sangria', 1, undefined, '', 7) },
    { type: 'sangria', amount: 1, note: '', at: 7, by: '' });
});

test('CountedProblem: only a blind closing insists on a typed value', () => {
  const c = loadCash();
  const refused = 'Digite o valor contado (se a gaveta estiver vazia, digite 0).';
  const cases = [[true, '', refused], [true, '   ', refused], [true, '0,00', null], [true, '0', null],
    [false, '', null], [false, '315,00', null]];
  for (const [blind, text, want] of cases) assert.equal(c.countedProblem(blind, text), want, `${blind} "${text}"`);
});

test('CloseToastText: blind, balanced, short and over', () => {
  const c = loadCash();
  const cases = [
    [true, -500, ['Caixa fechado. A conferência fica com o gerente.', false]],
    [false, 0, ['Caixa fechado — sem diferença.', false]],
    [false, -500, ['Caixa fechado — diferença de -R$ 5,00', true]],
    [false, 1250, ['Caixa fechado — diferença de +R$ 12,50', false]],
  ];
  for (const [blind, diff, want] of cases) {
    const [text, isErr] = c.closeToastText(blind, diff);
    assert.deepEqual([plainText(text), isErr], want, `${blind} ${diff}`);
  }
});

test('CloseCashSession: stores the count, the expectation and who closed', () => {
  const c = loadCash();
  const s = c.newCashSession('s1', 10000, 'u1', 1);
  c.closeCashSession(s, 31500, 32000, 'op1', 99);
  assert.deepEqual([s.counted, s.expectedAtClose, s.closedAt, s.closedBy, c.storedDifference(s)],
    [31500, 32000, 99, 'op1', -500]);
  assert.equal(c.storedDifference({ closedAt: 1, counted: 100 }), null);
});

test('RecentClosedSessions: the 15 newest closings first, open ones left out', () => {
  const c = loadCash();
  const sessions = [{ id: 'open', openedAt: 1 }];
  // Stored out of closing order, as a later edit of the list may leave them.
  for (const i of [3, 17, 1, 20, 9, 12, 5, 14, 2, 19, 8, 11, 6, 16, 4, 18, 10, 13, 7, 15]) {
    sessions.push({ id: `s${i}`, openedAt: i, closedAt: 1000 + i });
  }
  const want = Array.from({ length: 15 }, (_, k) => `s${20 - k}`);
  assert.deepEqual(c.recentClosedSessions(sessions).map((s) => s.id), want);
  assert.equal(c.recentClosedSessions([]).length, 0);
});
