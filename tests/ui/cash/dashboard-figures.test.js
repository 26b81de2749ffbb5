// The dashboard's figures of the business day: what counts as today, the
// same-hour comparisons, best sellers and hours, the payment mix, bills,
// stock to watch, the drawer and the goal.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { loadDash, emptyDoc, at, NOW, plainText, plain } = require('../dash-load.js');

function sale(id, when, total, payments, more = {}) {
  return { id, number: Number(id.replace(/\D/g, '')) || 0, at: when, items: [], discount: 0, service: 0, change: 0,
    total, payments, ...more };
}
const pay = (method, amount) => ({ method, amount });
const item = (productId, name, qty, price, cost, more = {}) => ({ productId, name, qty, price, cost, ...more });

// One Monday: three sales and a return today, cancellations, a sale of the
// night before the cut, yesterday's sales before and after this hour, and
// one on the same weekday last week.
function dayDoc() {
  const doc = emptyDoc();
  doc.sales = [
    sale('w1', at(7, 8), 2000, [pay('dinheiro', 2000)]),
    sale('y1', at(13, 10), 4000, [pay('pix', 4000)]),
    sale('y2', at(13, 16), 9999, [pay('pix', 9999)]),
    sale('c0', at(13, 10), 700, [pay('pix', 700)], { canceled: true, canceledAt: at(14, 7) }),
    sale('c9', at(13, 11), 800, [pay('pix', 800)], { canceled: true, canceledAt: at(13, 12) }),
    sale('n1', at(14, 5, 30), 1500, [pay('dinheiro', 1500)]),
    sale('s1', at(14, 9, 10), 3000, [pay('dinheiro', 5000)],
      { change: 2000, items: [item('p1', 'Cerveja lata', 6, 500, 300)] }),
    sale('s2', at(14, 9, 40), 3500, [pay('pix', 3500)],
      { discount: 500, items: [item('p2', 'Vodka 1L', 1, 4000, 2500, { promo: true, listPrice: 4500 })] }),
    sale('c1', at(14, 10), 2000, [pay('pix', 2000)], { canceled: true, canceledAt: at(14, 13) }),
    sale('s3', at(14, 11, 5), 1100, [pay('debito', 1100)],
      { service: 100, items: [item('p1', 'Cerveja (nome novo)', 2, 500, 300)] }),
    sale('r1', at(14, 12), -500, [pay('dinheiro', -500)],
      { ret: { of: 's1', ofNumber: 1 }, items: [item('p1', 'Cerveja lata', -1, 500, 300)] }),
  ];
  return doc;
}

test('DashFigures: a business day of sales, returns and cancellations', () => {
  const d = loadDash();
  const f = d.dashFigures(dayDoc(), NOW);
  assert.equal(f.from, at(14, 6));
  assert.deepEqual(f.sales.map((s) => s.id), ['s1', 's2', 's3', 'r1']);
  assert.deepEqual([f.count, f.revenue, f.cost, f.ticket], [3, 7000, 4600, 2333]);
  assert.deepEqual([f.yesterday, f.lastWeek, f.vsYesterday, f.vsLastWeek], [4000, 2000, 75, 250]);
  assert.deepEqual(plain(f.best), [
    { productId: 'p1', name: 'Cerveja lata', units: 7, revenue: 3500 },
    { productId: 'p2', name: 'Vodka 1L', units: 1, revenue: 4000 },
  ]);
  assert.equal(f.bestHour, 9);
  assert.deepEqual(plain(f.mix), [
    { method: 'pix', value: 3500, share: 49 },
    { method: 'dinheiro', value: 2500, share: 35 },
    { method: 'debito', value: 1100, share: 15 },
  ]);
  assert.deepEqual([f.discounts, f.promoUnits, f.promoRevenue], [500, 1, 4000]);
  assert.deepEqual(plain(f.canceled), { count: 2, total: 2700 });
  assert.equal(d.dashMarginPct(f.revenue, f.cost), 34);
});

// Product ids are whatever the catalogue holds: names an object carries
// from its prototype and ids that read as numbers are products like any
// other, listed in the order first sold when the units tie.
test('DashProductTotals: ids that name object members or read as numbers, ties in the order first sold', () => {
  const ctx = loadDash(emptyDoc());
  const lines = [item('__proto__', 'Gelo', 2, 500, 0), item('10', 'Dez', 1, 100, 0), item('constructor', 'Copo', 2, 300, 0),
    item('2', 'Dois', 1, 200, 0), item('toString', 'Limão', 1, 50, 0), item('10', 'Dez de novo', 1, 100, 0),
    item(undefined, 'Avulso', 1, 70, 0), item('', 'Sem código', 1, 30, 0)];
  assert.deepEqual(plain(ctx.dashProductTotals(lines)), [
    { productId: '__proto__', name: 'Gelo', units: 2, revenue: 1000 },
    { productId: '10', name: 'Dez', units: 2, revenue: 200 },
    { productId: 'constructor', name: 'Copo', units: 2, revenue: 600 },
    { productId: '', name: 'Avulso', units: 2, revenue: 100 },
    { productId: '2', name: 'Dois', units: 1, revenue: 200 },
    { productId: 'toString', name: 'Limão', units: 1, revenue: 50 },
  ]);
});

test('DashFigures: the day starts at 06:00, not at midnight', () => {
  const cases = [
    // [now, sale instants, ids counted]
    [at(14, 5, 59), [at(13, 7), at(14, 5, 30)], ['a', 'b']],
    [at(14, 6), [at(14, 5, 30), at(14, 5, 59, 59, 999)], []],
    [at(14, 6), [at(14, 6)], ['a']],
    [at(14, 23, 59), [at(14, 6, 1), at(15, 0, 30)], ['a', 'b']],
    // Today ends where tomorrow's business day begins: a sale dated later
    // (a clock set wrong) is not today's.
    [at(14, 15), [at(15, 5, 59, 59, 999), at(15, 6)], ['a']],
    [at(14, 15), [at(14, 14), at(20, 10)], ['a']],
    [at(15, 5), [at(15, 5, 30), at(15, 6, 0, 0, 1)], ['a']],
  ];
  for (const [now, instants, want] of cases) {
    const doc = { ...emptyDoc(), sales: instants.map((t, i) => sale('ab'[i], t, 100, [])) };
    assert.deepEqual(loadDash().dashFigures(doc, now).sales.map((s) => s.id), want, new Date(now).toString());
  }
});

test('DashFigures: comparisons without a base, and the best hour on a tie', () => {
  const d = loadDash();
  const f = d.dashFigures({ ...emptyDoc(), sales: [
    sale('a', at(14, 8), 1000, []), sale('b', at(14, 10), 1000, []), sale('c', at(14, 14), 400, []),
    // Yesterday after this hour, and last week's only sale canceled: no base.
    sale('y', at(13, 15, 0, 0, 1), 5000, []), sale('w', at(7, 9), 5000, [], { canceled: true }),
  ] }, NOW);
  assert.deepEqual([f.yesterday, f.vsYesterday, f.lastWeek, f.vsLastWeek, f.bestHour], [0, null, 0, null, 8]);
  assert.equal(plainText(d.dashHeadline(f)), '3 vendas, R$ 24,00 de faturamento. Melhor hora até agora: 08h.');
  const yesterdayEdge = { ...emptyDoc(), sales: [sale('y', at(13, 15), 5000, []), sale('a', at(14, 9), 2500, [])] };
  const g = d.dashFigures(yesterdayEdge, NOW);
  assert.deepEqual([g.yesterday, g.vsYesterday], [5000, -50]);
});

test('DashHeadline: none, one and several sales; no best hour when nothing is above 0', () => {
  const d = loadDash();
  const base = { count: 0, revenue: 0, vsYesterday: null, bestHour: null };
  const cases = [
    [base, 'Ainda não há vendas hoje.'],
    [{ ...base, count: 1, revenue: 1250, bestHour: 9 }, '1 venda, R$ 12,50 de faturamento. Melhor hora até agora: 09h.'],
    [{ ...base, count: 4, revenue: 9000, vsYesterday: -12, bestHour: 21 },
      '4 vendas, R$ 90,00 de faturamento (-12% sobre ontem até esta hora). Melhor hora até agora: 21h.'],
    [{ ...base, count: 2, revenue: 0, vsYesterday: 0 }, '2 vendas, R$ 0,00 de faturamento (0% sobre ontem até esta hora).'],
    [{ ...base, count: 2, revenue: 100, vsYesterday: 25 }, '2 vendas, R$ 1,00 de faturamento (+25% sobre ontem até esta hora).'],
  ];
  for (const [f, want] of cases) assert.equal(plainText(d.dashHeadline(f)), want, JSON.stringify(f));
});

test('DashFigures: open bills, overdue ones and those due today', () => {
  const b = loadDash().dashFigures({ ...emptyDoc(), payables: [
    { id: 'a', amount: 1000, due: '2026-12-13', paidAt: null },
    { id: 'b', amount: 2000, due: '2026-12-14', paidAt: null },
    { id: 'c', amount: 4000, due: '2026-12-14', paidAt: at(14, 9) },
    { id: 'd', amount: 8000, due: '2026-12-20' },
    { id: 'e', amount: 16000, due: '2025-01-01', paidAt: at(1, 9) },
  ] }, NOW).bills;
  assert.deepEqual(plain(b), { open: { count: 3, total: 11000 }, overdue: { count: 1, total: 1000 },
    dueToday: { count: 1, total: 2000 } });
});

test('DashFigures: low stock in catalogue order, expiring within 30 days soonest first', () => {
  const doc = { ...emptyDoc(), products: [
    { id: 'a', name: 'Gin', stock: 5, minStock: 5, expiry: '2027-01-13' },
    { id: 'b', name: 'Rum', stock: 6, minStock: 5, expiry: '2026-12-10' },
    { id: 'c', name: 'Sem mínimo', stock: 0, expiry: '2027-01-14' },
    { id: 'd', name: 'Kit', isKit: true, kit: [{ id: 'a', qty: 2 }], minStock: 3, expiry: '' },
    { id: 'e', name: 'Hoje', stock: 9, expiry: '2026-12-14' },
  ] };
  // A kit's parts are looked up in the page's catalogue.
  const f = loadDash(doc).dashFigures(doc, NOW);
  assert.deepEqual(f.lowStock.map((p) => p.id), ['a', 'c', 'd']);
  assert.deepEqual(f.expiring.map((x) => [x.product.id, x.days]), [['b', -4], ['e', 0], ['a', 30]]);
});

test('DaysTo: whole calendar days from today, negative for past dates', () => {
  const d = loadDash();
  const cases = [['2026-12-14', 0], ['2026-12-15', 1], ['2026-12-13', -1], ['2027-01-13', 30],
    ['2027-12-14', 365], ['14/12/2026', NaN], ['', NaN], [undefined, NaN]];
  for (const [date, want] of cases) assert.equal(d.daysTo(date, NOW), want, String(date));
  assert.equal(d.daysTo('2026-12-15', at(14, 23, 59)), 1);
});

test('DaysTo: a night that lost an hour to daylight saving is still one day', () => {
  const script = `
    const { loadDash } = require(${JSON.stringify(require.resolve('../dash-load.js'))});
    const d = loadDash();
    const now = new Date(2018, 10, 3, 12).getTime();
    process.stdout.write(JSON.stringify([d.daysTo('2018-11-04', now), d.daysTo('2018-11-05', now), d.daysTo('2019-02-20', new Date(2019, 1, 16, 12).getTime())]));`;
  const out = execFileSync(process.execPath, ['-e', script], { env: { ...process.env, TZ: 'America/Sao_Paulo' } });
  assert.deepEqual(JSON.parse(out.toString()), [1, 2, 4]);
});

test('DashDrawer: the open drawer, hidden from an operator under blind closing', () => {
  const doc = { ...emptyDoc(), settings: { blindClose: true },
    sessions: [{ id: 'old', openedAt: at(13, 8), closedAt: at(13, 20), opening: 0 },
      { id: 's', openedAt: at(14, 8), opening: 10000, moves: [{ type: 'sangria', amount: 3000 }] }],
    sales: [sale('a', at(14, 9), 2500, [pay('dinheiro', 3000)], { change: 500, sessionId: 's' })] };
  const cases = [['admin', 9500], ['gerente', 9500], ['operador', null]];
  // The screen asks whether the closing is blind for the operator signed in.
  const drawer = (d, shown) => d.dashDrawer(shown, d.blindClose());
  for (const [role, want] of cases) {
    assert.equal(drawer(loadDash(doc, { id: 'u', role }), doc), want, role);
  }
  const noBlind = { ...doc, settings: {} };
  assert.equal(drawer(loadDash(noBlind, { id: 'u', role: 'operador' }), noBlind), 9500);
  assert.equal(loadDash().dashDrawer({ ...doc, sessions: [doc.sessions[0]] }, false), null);
  assert.equal(loadDash().dashDrawer(doc, false), 9500);
});

test('DashGoalHtml: hit, hit with an excess, missing, negative revenue, no goal', () => {
  const cases = [
    [100000, 100000, 'Meta batida!', '100%', '100%', true],
    [150000, 100000, 'Meta batida! R$ 500,00 acima.', '150%', '100%', true],
    [25000, 100000, 'Faltam R$ 750,00', '25%', '25%', false],
    [-500, 100000, 'Faltam R$ 1.005,00', '0%', '0%', false],
    [99999, 100000, 'Faltam R$ 0,01', '100%', '100%', false],
  ];
  for (const [revenue, goal, right, pct, bar, hit] of cases) {
    const d = loadDash({ ...emptyDoc(), settings: { dailyGoal: goal } });
    const html = plainText(d.dashGoalHtml(revenue));
    assert.match(html, /Meta do dia/, String(revenue));
    assert.ok(html.includes(`<div class="dash-goal-right">${right}</div>`), `${revenue}: ${html}`);
    assert.ok(html.includes(`<b>${pct}</b>`), `${revenue} pct`);
    assert.ok(html.includes(`width:${bar}`), `${revenue} bar`);
    assert.equal(html.includes('dash-goal hit'), hit, `${revenue} hit`);
  }
  const shown = plainText(loadDash({ ...emptyDoc(), settings: { dailyGoal: 100000 } }).dashGoalHtml(-500));
  assert.ok(shown.includes('R$ 0,00 de R$ 1.000,00'), shown);
  for (const goal of [0, undefined, -100]) {
    assert.equal(loadDash({ ...emptyDoc(), settings: { dailyGoal: goal } }).dashGoalHtml(5000), '', String(goal));
  }
});

test('DashFigures: cancellations count on the day they were made, not after it', () => {
  const doc = { ...emptyDoc(), sales: [
    sale('a', at(14, 9), 700, [], { canceled: true, canceledAt: at(14, 10) }),
    sale('b', at(14, 9), 800, [], { canceled: true, canceledAt: at(15, 6) }),
    sale('c', at(14, 9), 900, [], { canceled: true }),
  ] };
  assert.deepEqual(plain(loadDash().dashFigures(doc, NOW).canceled), { count: 2, total: 1600 });
});

test('DashFigures: "Em promoção" drops when a promotional unit comes back, marked or not', () => {
  const promo = (qty, more = {}) => item('p2', 'Vodka 1L', qty, 4000, 2500, { promo: true, listPrice: 4500, ...more });
  const doc = { ...emptyDoc(), sales: [
    // Yesterday's promotional sale, returned today by an older return record.
    sale('y1', at(13, 20), 8000, [pay('pix', 8000)], { items: [promo(2)] }),
    sale('s1', at(14, 9), 12000, [pay('pix', 12000)], { items: [promo(3)] }),
    sale('r1', at(14, 10), -4000, [pay('pix', -4000)], { items: [promo(-1)], ret: { of: 's1', lines: [{ i: 0, qty: 1 }] } }),
    sale('r2', at(14, 11), -4000, [pay('pix', -4000)], { items: [item('p2', 'Vodka 1L', -1, 4000, 2500)],
      ret: { of: 'y1', lines: [{ i: 0, qty: 1 }] } }),
  ] };
  const f = loadDash().dashFigures(doc, NOW);
  assert.deepEqual([f.promoUnits, f.promoRevenue], [3 - 1 - 1, (3 - 1 - 1) * 4000]);
  // Best sellers, which always dropped, agree.
  assert.deepEqual(plain(f.best), [{ productId: 'p2', name: 'Vodka 1L', units: 1, revenue: 4000 }]);
});

test('DashFigures: older sales handed beside the document count in today\'s returns and cancellations', () => {
  const promo = (qty) => item('p2', 'Vodka 1L', qty, 4000, 2500, { promo: true, listPrice: 4500 });
  // Older sales the page does not hold: a promotional sale returned today by
  // a return record without the mark, and a sale canceled this morning.
  const older = [sale('o1', at(2, 20), 8000, [pay('pix', 8000)], { items: [promo(2)] }),
    sale('o2', at(3, 10), 600, [pay('pix', 600)], { canceled: true, canceledAt: at(14, 8) })];
  const doc = { ...emptyDoc(), sales: [
    sale('s1', at(14, 9), 12000, [pay('pix', 12000)], { items: [promo(3)] }),
    sale('r1', at(14, 11), -4000, [pay('pix', -4000)], { items: [item('p2', 'Vodka 1L', -1, 4000, 2500)],
      ret: { of: 'o1', lines: [{ i: 0, qty: 1 }] } }),
  ] };
  const d = loadDash({ ...emptyDoc(), sales: older });
  const cases = [
    // [older sales handed, promotion units, canceled { count, total }]
    [undefined, 3, { count: 0, total: 0 }],
    [[], 3, { count: 0, total: 0 }],
    [older, 2, { count: 1, total: 600 }],
  ];
  for (const [linked, units, canceled] of cases) {
    const f = d.dashFigures(doc, NOW, linked);
    assert.deepEqual([f.promoUnits, plain(f.canceled)], [units, canceled], String(linked && linked.length));
    assert.deepEqual(f.sales.map((s) => s.id), ['s1', 'r1']);
  }
});

test('DashStockListsHtml: an empty catalogue is not "all in order"', () => {
  const cases = [
    [[], 'Nenhum produto cadastrado.'],
    [[{ id: 'a', name: 'Gin', stock: 9, minStock: 1 }], 'Tudo em ordem.'],
  ];
  for (const [products, want] of cases) {
    const doc = { ...emptyDoc(), products };
    const d = loadDash(doc);
    const html = d.dashStockListsHtml(d.dashFigures(doc, NOW));
    assert.match(html, new RegExp(`dash-low.*<td colspan="3" class="empty">${want.replace('.', '\\.')}`), want);
  }
});
