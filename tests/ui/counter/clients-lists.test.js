// Client figures, lost customers and birthdays worked out from the document.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadClients } = require('../clients-load.js');

// Local times, so the cases hold in any time zone.
const at = (y, m, d, h = 12) => new Date(y, m - 1, d, h).getTime();
const NOW = at(2026, 12, 15, 9);
// Values made inside the loaded scripts' own realm, as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));
const C0 = loadClients();

test('clientStats counts kept sales only', () => {
  const sales = [
      { clientId: 'a', at: at(2026, 11, 1), total: 5000 },
      { clientId: 'a', at: at(2026, 11, 20), total: 3300, service: 300 },
      { clientId: 'a', at: at(2026, 12, 1), total: 9000, canceled: true },
      { clientId: 'a', at: at(2026, 12, 2), total: -1000, ret: true },
      { clientId: 'b', at: at(2026, 10, 1), total: 700, canceled: true },
      { clientId: '', at: at(2026, 12, 3), total: 100 },
      { clientId: 'c', at: at(2026, 12, 4), total: 2000, items: [{ qty: 2, returned: 1 }] },
  ];
  const s = plain(C0.clientStats(sales));
  assert.deepEqual(s, {
    a: { last: at(2026, 11, 20), n: 2, total: 8000 },
    c: { last: at(2026, 12, 4), n: 1, total: 2000 },
  });
});

test('lostClients: threshold in whole days, biggest spenders first', () => {
  const clients = [{ id: 'a', name: 'Ana' }, { id: 'b', name: 'Bia' }, { id: 'c', name: 'Caio' },
    { id: 'd', name: 'Duda' }, { id: 'e', name: 'Edu' }];
  const sales = [
    { clientId: 'a', at: at(2026, 11, 15, 23), total: 1000 },
    { clientId: 'b', at: at(2026, 11, 16, 1), total: 9000 },
    { clientId: 'c', at: at(2026, 9, 1), total: 5000 },
    { clientId: 'd', at: at(2026, 9, 1), total: 8000, canceled: true },
    { clientId: 'e', at: at(2026, 12, 14), total: 100 },
  ];
  const stats = C0.clientStats(sales);
  const cases = [
    [30, ['c', 'a'], [105, 30]],
    [29, ['b', 'c', 'a'], [29, 105, 30]],
    [90, ['c'], [105]],
    [15, ['b', 'c', 'a'], [29, 105, 30]],
  ];
  for (const [days, ids, agos] of cases) {
    const list = C0.lostClients(clients, stats, days, NOW);
    assert.deepEqual(plain(list.map((x) => x.client.id)), ids, `${days} days`);
    assert.deepEqual(plain(list.map((x) => x.ago)), agos, `${days} days`);
  }
});

test('daysToBirthday', () => {
  const cases = [
    ['1990-12-15', NOW, 0],
    ['1990-12-16', NOW, 1],
    ['1990-12-14', NOW, 364],
    ['2000-01-15', NOW, 31],
    ['1984-02-29', at(2027, 2, 20), 9],
    ['1984-02-29', at(2027, 3, 1), 0],
    ['1984-02-29', at(2028, 2, 28), 1],
    ['1984-02-29', at(2028, 3, 1), 365],
    ['', NOW, null],
    ['15/12/1990', NOW, null],
    ['1990-13-01', NOW, null],
    [undefined, NOW, null],
  ];
  for (const [birth, now, days] of cases) assert.equal(C0.daysToBirthday(birth, now), days, `${birth} at ${new Date(now)}`);
});
test('birthdayClients: the three windows, nearest first', () => {
  const clients = [
    { id: 'm', name: 'Mês', birth: '1990-01-15' },
    { id: 't', name: 'Hoje', birth: '1990-12-15' },
    { id: 'w', name: 'Semana', birth: '1980-12-22' },
    { id: 'x', name: 'Fora', birth: '1980-01-16' },
    { id: 'n', name: 'Sem data', birth: '' },
    { id: 'y', name: 'Ontem', birth: '1980-12-14' },
  ];
  const cases = [
    ['today', [['t', 0]]],
    ['week', [['t', 0], ['w', 7]]],
    ['month', [['t', 0], ['w', 7], ['m', 31]]],
  ];
  for (const [when, want] of cases) {
    assert.deepEqual(plain(C0.birthdayClients(clients, when, NOW).map((x) => [x.client.id, x.days])), want, when);
  }
  assert.equal(C0.birthdayCount(clients, NOW), 5);
});

test('dayStart, fmtDay and firstName', () => {
  assert.equal(C0.dayStart(at(2026, 3, 5, 23)), new Date(2026, 2, 5).getTime());
  assert.equal(C0.fmtDay(at(2026, 3, 5)), '05/03/2026');
  const names = [['  Maria  da Silva ', 'Maria'], ['Zé', 'Zé'], ['', ''], ['   ', ''], [undefined, '']];
  for (const [name, first] of names) assert.equal(C0.firstName(name), first);
});

// A big store's figures are gathered a part at a time, from the newest sale
// back: once done they equal one walk over the list as it is then, older
// sales put at its head meanwhile included, a sale rung up meanwhile too.
test('clientStats gathered in parts equals one walk over the list as it is when done', () => {
  C0.performance = performance;
  const sale = (k) => ({ clientId: ['a', 'b', '', 'c'][k % 4], at: at(2026, 1 + (k % 12), 1 + (k % 28)), total: 100 + k,
    service: k % 5 ? 0 : 10, ...(k % 7 ? {} : { canceled: true }), ...(k % 11 ? {} : { ret: { saleId: 'x' } }) });
  const sales = (from, n) => Array.from({ length: n }, (_, k) => sale(from + k));
  const cases = [
    ['nothing changes meanwhile', 5000, () => {}],
    ['older sales put at the head meanwhile', 5000, (list, step) => {
      if (step < 3) list.unshift(...sales(10000 + step * 3000, 3000));
    }],
    ['a sale rung up meanwhile: it starts over', 5000, (list, step) => {
      if (step === 1) list.push(sale(4));
    }],
    ['a short list, done in one part', 3, () => {}],
    ['no sales', 0, () => {}],
  ];
  for (const [label, n, meanwhile] of cases) {
    const list = sales(0, n);
    const w = C0.clientStatsWalk(list);
    let steps = 0;
    // A clock always past the part's end: one stride of sales per part.
    while (!C0.clientStatsStep(w, 0)) meanwhile(list, steps++);
    assert.deepEqual(plain(w.stats), plain(C0.clientStats(list)), label);
    assert.equal(C0.clientStatsOf(w, list), true, label);
    if (n > 2048) assert.ok(steps > 0, `${label}: in parts`);
    list.push(sale(1));
    assert.equal(C0.clientStatsOf(w, list), false, `${label}: a sale added since`);
    assert.equal(C0.clientStatsOf(w, list.slice()), false, `${label}: another list`);
  }
});
