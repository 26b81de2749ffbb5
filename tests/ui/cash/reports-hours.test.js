// The reports' hours and weekdays (the business day's night cut, the peak
// and the best day) and the promotion figures (list price fallbacks, free
// units, what was foregone and earned).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { loadReports, emptyDoc, weekDoc, sale, pay, item, at, plain } = require('../reports-load.js');

function docOf(sales, products = []) {
  const doc = emptyDoc();
  doc.sales = sales;
  doc.products = products;
  return doc;
}

test('RepHours: a night from 20h to 03h is listed in business-day order, hours between included', () => {
  const r = loadReports();
  const sales = [
    sale('a', at(18, 20, 15), 1000, []),
    sale('b', at(18, 23, 50), 3000, []),
    sale('c', at(19, 3, 10), 500, []),
    sale('d', at(19, 1, 5), 3000, []),
  ];
  const h = r.repHours(sales);
  assert.deepEqual(plain(h.rows.map((x) => x.hour)), [20, 21, 22, 23, 0, 1, 2, 3]);
  // 23h and 01h tie: the first in listing order is the peak.
  assert.equal(h.peak, 23);
  assert.deepEqual(plain(h.rows.map((x) => x.bar)), [33, 0, 0, 100, 0, 100, 0, 17]);
});

test('RepHours: returns add revenue but no sale, and do not stretch the list', () => {
  const r = loadReports();
  const h = r.repHours([sale('s', at(14, 10), 2000, []),
    sale('r', at(14, 9), -500, [], { ret: { of: 's' } }), sale('r2', at(14, 10, 30), -500, [], { ret: { of: 's' } })]);
  assert.deepEqual(plain(h.rows), [{ hour: 10, count: 1, revenue: 1500, bar: 100 }]);
  assert.deepEqual(plain(r.repHours([sale('r', at(14, 9), -500, [], { ret: { of: 's' } })])), { rows: [], peak: null });
});

test('RepWeekdays: 02:00 on a Saturday counts for Friday; average per business date; best day', () => {
  const r = loadReports();
  // 18 Dec 2026 is a Friday.
  const sales = [
    sale('f1', at(18, 21), 4000, []),
    sale('f2', at(19, 2), 2000, []),
    sale('s1', at(19, 6), 1000, []),
    sale('f3', at(11, 22), 3000, []),
    sale('m1', at(14, 12), 9000, [], { service: 0 }),
  ];
  const w = r.repWeekdays(sales);
  const by = Object.fromEntries(w.rows.map((d) => [d.name, [d.count, d.revenue, d.nDates, d.avg]]));
  assert.deepEqual(plain(w.rows.map((d) => d.name)), ['Segunda', 'Terça', 'Quarta', 'Quinta', 'Sexta', 'Sábado', 'Domingo']);
  assert.deepEqual(plain(by.Sexta), [3, 9000, 2, 4500]);
  assert.deepEqual(plain(by['Sábado']), [1, 1000, 1, 1000]);
  assert.deepEqual(plain(by.Domingo), [0, 0, 0, null]);
  // Monday and Friday tie at 9000: the lower weekday index (Monday, 1) wins.
  assert.equal(w.best, 1);
});

test('RepHours: the note names the peak and the best day', () => {
  const r = loadReports(weekDoc());
  const f = r.reportFigures(r.db, '2026-12-14', '2026-12-15');
  const cases = [
    [f.sales, 'O dia vai das 06h às 06h: vendas feitas até as 06h contam no dia anterior. Pico: 02h · melhor dia: Segunda.'],
    [[], 'O dia vai das 06h às 06h: vendas feitas até as 06h contam no dia anterior.'],
  ];
  for (const [sales, want] of cases) assert.equal(r.repHoursNote(r.repHours(sales), r.repWeekdays(sales)), want);
});

test('RepPromotions: list price from the line, the product or the price charged; free units', () => {
  const products = [{ id: 'p1', name: 'Cerveja lata', price: 600 }];
  const doc = docOf([
    sale('s1', at(14, 10), 4300, [pay('pix', 4300)], { items: [
      item('p2', 'Vodka 1L', 1, 4000, 2500, { promo: true, listPrice: 4500 }),
      item('p1', 'Cerveja lata', 2, 500, 300, { promo: true }),
      item('p1', 'Cerveja lata', 1, 0, 300, { promo: true, free: true }),
      item('p3', 'Gelo', 1, 300, 100)] }),
    sale('s2', at(14, 11), 800, [pay('pix', 800)], { items: [
      item('gone', 'Sumiu', 1, 800, 900, { promo: true })] }),
    sale('s3', at(14, 12), 1000, [pay('pix', 1000)], { items: [item('p3', 'Gelo', 1, 1000, 100)] }),
  ], products);
  const r = loadReports(doc);
  const p = r.repPromotions(doc.sales, 6100);
  assert.deepEqual(plain(p.rows), [
    { productId: 'p2', name: 'Vodka 1L', units: 1, free: 0, revenue: 4000, foregone: 500, profit: 1500 },
    { productId: 'p1', name: 'Cerveja lata', units: 3, free: 1, revenue: 1000, foregone: 800, profit: 100 },
    { productId: 'gone', name: 'Sumiu', units: 1, free: 0, revenue: 800, foregone: 0, profit: -100 },
  ]);
  assert.deepEqual(plain(p.total), { units: 5, revenue: 5800, foregone: 1300, profit: 1500 });
  assert.deepEqual([p.salesWith, p.share], [2, 95]);
  assert.equal(r.repPromoNote(p), '2 vendas com promoção (95% do faturamento). "Deixou de ganhar" é estimado pelo preço sem promoção.');
});

test('RepPromotions: a stored list price not above the price charged falls back to the product', () => {
  const products = [{ id: 'p1', name: 'Gin', price: 3990 }];
  const doc = docOf([
    sale('s1', at(14, 10), 6980, [pay('pix', 6980)], { items: [
      item('p1', 'Gin', 2, 3490, 2000, { promo: true, listPrice: 3490 })] }),
  ], products);
  const r = loadReports(doc);
  assert.equal(r.repPromotions(doc.sales, 6980).total.foregone, 1000);
});

test('RepPromotions: none, and one sale, in the note; no share without revenue', () => {
  const r = loadReports();
  const none = r.repPromotions([sale('s', at(14, 10), 100, [], { items: [item('a', 'A', 1, 100, 0)] })], 0);
  assert.deepEqual([none.rows.length, none.share], [0, 0]);
  assert.equal(r.repPromoNote(none), 'Nenhuma venda com promoção neste período. Cadastre a promoção na tela do produto.');
  const one = r.repPromotions([sale('s', at(14, 10), 100, [], { items: [item('a', 'A', 1, 100, 0, { promo: true })] })], 400);
  assert.equal(r.repPromoNote(one), '1 venda com promoção (25% do faturamento). "Deixou de ganhar" é estimado pelo preço sem promoção.');
});

// The hour and business day the reports read for a run of instants 7 min
// 13.5 s apart from each local "start", with the local time zone "tz",
// next to what a fresh Date says of each: [hour, wanted hour, day, wanted
// day] rows where they differ.
function findersInZone(tz, starts, count) {
  const script = `
    const { loadTested } = require(${JSON.stringify(require.resolve('../load.js'))});
    const r = loadTested(['ui/app/cash/reports-hours.js'], {},
      { unreached: ['db', 'pctOf', 'methodKind', 'salesOfSession', 'saleNet'] });
    const hourOf = r.hourFinder();
    const dayOf = r.businessDayFinder();
    const out = [];
    for (const start of ${JSON.stringify(starts)}) {
      for (let i = 0, t = new Date(start).getTime(); i < ${count}; i++, t += 433500) {
        const day = dayOf(t);
        const got = [hourOf(t), day.key, day.start, day.weekday];
        const want = [new Date(t).getHours(), r.businessDate(t), r.bizDayStart(t), new Date(r.bizDayStart(t)).getDay()];
        if (JSON.stringify(got) !== JSON.stringify(want)) out.push([new Date(t).toISOString(), got, want]);
      }
    }
    process.stdout.write(JSON.stringify({ out, zone: new Date(2019, 0, 1).getTimezoneOffset() }));`;
  return JSON.parse(execFileSync(process.execPath, ['-e', script], { env: { ...process.env, TZ: tz } }).toString());
}

test('RepHours and RepWeekdays: the hour and the business day of each instant, across daylight saving', () => {
  // Four days around each change of São Paulo's clocks (forward at 00:00
  // on 4 Nov 2018, back at 00:00 on 17 Feb 2019) and an ordinary week.
  const starts = ['2018-11-02T12:00:00', '2019-02-15T12:00:00', '2026-12-14T00:00:00'];
  for (const tz of ['America/Sao_Paulo', 'UTC']) {
    const r = findersInZone(tz, starts, 4 * 200);
    assert.equal(r.zone, tz === 'UTC' ? 0 : 120, `${tz}: zona carregada`);
    assert.deepEqual(r.out, [], tz);
  }
});

// A shop day with promotional units sold and some of them given back: by a
// return that carries the promotion mark, by one recorded before returns
// carried it (read from the returned line), and a plain unit given back.
function promoReturnsDoc() {
  const vodka = (qty, more = {}) => item('p2', 'Vodka 1L', qty, 4000, 2500, { promo: true, listPrice: 4500, ...more });
  return docOf([
    sale('s1', at(14, 10), 13000, [pay('pix', 13000)], { items: [vodka(3), item('p3', 'Gelo', 1, 1000, 100)] }),
    sale('s2', at(14, 11), 8000, [pay('pix', 8000)], { items: [
      item('p1', 'Cerveja lata', 2, 400, 300, { promo: true, listPrice: 600 }),
      item('p1', 'Cerveja lata', 1, 0, 300, { promo: true, listPrice: 600, free: true })] }),
    // Marked: one vodka back to stock.
    sale('r1', at(14, 12), -4000, [pay('pix', -4000)], { items: [vodka(-1)],
      ret: { of: 's1', ofNumber: 1, lines: [{ i: 0, qty: 1 }] } }),
    // Older, unmarked: the paid and the free beer back, lost (cost 0).
    sale('r2', at(14, 13), -400, [pay('pix', -400)], { items: [
      item('p1', 'Cerveja lata', -1, 400, 0), item('p1', 'Cerveja lata', -1, 0, 0, { free: true })],
      ret: { of: 's2', ofNumber: 2, lines: [{ i: 0, qty: 1 }, { i: 1, qty: 1 }] } }),
    // The ice was never on promotion.
    sale('r3', at(14, 14), -1000, [pay('pix', -1000)], { items: [item('p3', 'Gelo', -1, 1000, 100)],
      ret: { of: 's1', ofNumber: 1, lines: [{ i: 1, qty: 1 }] } }),
  ]);
}

test('RepPromotions: promotion units, revenue, foregone and profit are net of returns, marked or not', () => {
  const doc = promoReturnsDoc();
  const r = loadReports(doc);
  const p = r.repPromotions(doc.sales, 15600, doc.sales);
  // Worked from the rule: vodka 3 - 1 units at 40,00 (list 45,00, cost 25,00);
  // beer 2 - 1 paid at 4,00 (list 6,00, cost 3,00) and 1 - 1 free, the lost
  // ones at cost 0, so the loss of their cost stays in the profit.
  const vodka = { units: 2, revenue: 2 * 4000, foregone: 2 * 500, profit: 2 * 4000 - 2 * 2500 };
  const beer = { units: 3 - 2, free: 1 - 1, revenue: 2 * 400 - 400, foregone: (2 - 1) * (600 - 400) + (1 - 1) * 600,
    profit: (2 * 400 - 2 * 300) + (0 - 300) + (-400 - 0) };
  assert.deepEqual(plain(p.rows), [
    { productId: 'p2', name: 'Vodka 1L', free: 0, ...vodka },
    { productId: 'p1', name: 'Cerveja lata', ...beer },
  ]);
  assert.deepEqual(plain(p.total), { units: 3, revenue: 8400, foregone: 1200, profit: vodka.profit + beer.profit });
  // Returns are no sales with promotion.
  assert.equal(p.salesWith, 2);
});

test('RepPromotions: a return line that names another product than the returned line is not read as promotion', () => {
  const doc = docOf([
    sale('s1', at(14, 10), 4000, [pay('pix', 4000)], { items: [item('p2', 'Vodka 1L', 1, 4000, 2500, { promo: true })] }),
    sale('r1', at(14, 12), -1000, [pay('pix', -1000)], { items: [item('p3', 'Gelo', -1, 1000, 100)],
      ret: { of: 's1', ofNumber: 1, lines: [{ i: 0, qty: 1 }] } }),
    sale('r2', at(14, 12), -1000, [pay('pix', -1000)], { items: [item('p2', 'Vodka 1L', -1, 4000, 2500)],
      ret: { of: 'gone', ofNumber: 9, lines: [{ i: 0, qty: 1 }] } }),
  ]);
  const r = loadReports(doc);
  assert.deepEqual(plain(r.repPromotions(doc.sales, 2000, doc.sales).total), { units: 1, revenue: 4000, foregone: 0, profit: 1500 });
});
