// Held sales worked out: totals at today's prices, ages, previews, and the
// table map with its summary and transfer targets.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPos, emptyDoc, plain } = require('../pos-load.js');

const MIN = 60000;
const NOW = Date.UTC(2026, 11, 15, 20, 0);

function shop({ tables = 0, held = [], products } = {}) {
  const doc = emptyDoc();
  doc.settings = { tablesCount: tables };
  doc.products = products || [
    { id: 'c', name: 'Cerveja', price: 1000, stock: 99 },
    { id: 'g', name: 'Gelo', price: 500, stock: 99 },
    { id: 'a', name: 'Água', price: 300, stock: 99 },
    { id: 'l', name: 'Limão', price: 100, stock: 99 },
  ];
  doc.heldSales = held;
  return loadPos(doc);
}

test('HeldTotal follows the prices and promotions of today', () => {
  const P = shop({ held: [{ id: 'h', items: [{ id: 'c', qty: 3 }, { id: 'gone', qty: 2 }, { id: 'g', qty: 1 }] }] });
  const h = P.db.heldSales[0];
  assert.equal(P.heldTotal(h), 3500, 'a product removed since counts for nothing');
  P.db.products[0].price = 1200;
  assert.equal(P.heldTotal(h), 4100, 'a new price applies');
  P.db.products[0].promo = { kind: 'bundle', take: 3, pay: 2 };
  assert.equal(P.heldTotal(h), 2900, 'a promotion started since applies');
  P.db.products[0].promo = { kind: 'price', price: 900, active: false };
  assert.equal(P.heldTotal(h), 4100, 'a promotion switched off no longer applies');
});

test('HeldOwed: the tab with its own discount, delivery fee and service charge', () => {
  const cases = [
    // [held fields, settings, owed] over 3 beers at 10,00 and one ice at 5,00
    [{ service: true }, {}, 3850],
    [{ service: true }, { servicePct: 12 }, 3920],
    [{ service: false }, { serviceDefault: true }, 3500],
    [{}, { serviceDefault: true }, 3850],
    [{ service: true, discountRaw: '10%' }, {}, 3465],
    [{ delivery: true, feeRaw: '7,00', discountRaw: '5,00' }, {}, 3700],
    [{ delivery: false, feeRaw: '7,00' }, {}, 3500],
  ];
  for (const [fields, settings, owed] of cases) {
    const P = shop({ held: [{ id: 'h', table: 1, at: NOW, items: [{ id: 'c', qty: 3 }, { id: 'g', qty: 1 }], ...fields }] });
    Object.assign(P.db.settings, settings);
    const tag = JSON.stringify([fields, settings]);
    assert.equal(P.heldOwed(P.db.heldSales[0], P.db.settings), owed, tag);
    assert.equal(P.tableCard(P.db, P.cart, P.currentUser, 1, NOW).total, owed, tag);
    assert.equal(P.tablesSummary(P.db, P.cart, P.currentUser).amount, owed, tag);
  }
});

test('Ages: texts for the panel and the cards, and the warn/bad marks', () => {
  const cases = [
    // [minutes ago, panel, card, mark]
    [0, 'agora', 'agora', ''],
    [0.9, 'agora', 'agora', ''],
    [1, 'há 1 min', '1 min', ''],
    [29, 'há 29 min', '29 min', ''],
    [30, 'há 30 min', '30 min', 'warn'],
    [45, 'há 45 min', '45 min', 'warn'],
    [119, 'há 1 h 59 min', '1 h 59 min', 'warn'],
    [120, 'há 2 h 0 min', '2 h 0 min', 'bad'],
    [23 * 60 + 59, 'há 23 h 59 min', '23 h 59 min', 'bad'],
    [-5, 'agora', 'agora', ''],
  ];
  const P = shop();
  for (const [ago, panel, card, mark] of cases) {
    const at = NOW - ago * MIN;
    assert.equal(P.heldAgeText(at, NOW), panel, `${ago} min`);
    assert.equal(P.tableAgeText(at, NOW), card, `${ago} min`);
    assert.equal(P.heldAgeClass(P.heldMinutes(at, NOW)), mark, `${ago} min`);
  }
  const dayOld = NOW - 25 * 60 * MIN;
  assert.equal(P.heldAgeText(dayOld, NOW), P.fmtDate(dayOld), 'a day or more shows the date and time');
  assert.equal(P.tableAgeText(dayOld, NOW), '25 h 0 min');
});

test('HeldPreview shows up to three lines and counts the rest', () => {
  const P = shop();
  const cases = [
    [[], ''],
    [[{ id: 'c', qty: 2 }], '2× Cerveja'],
    [[{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }, { id: 'a', qty: 6 }], '2× Cerveja, 1× Gelo, 6× Água'],
    [[{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }, { id: 'a', qty: 6 }, { id: 'l', qty: 1 }, { id: 'x', qty: 1 }],
      '2× Cerveja, 1× Gelo, 6× Água +2'],
    [[{ id: 'x', qty: 4 }], '4× produto removido'],
  ];
  for (const [items, want] of cases) assert.equal(P.heldPreview({ items }), want, JSON.stringify(items));
});

test('The table map: a reduced count keeps held tables visible', () => {
  const held = [
    { id: 'h8', table: 8, at: NOW - 45 * MIN, nick: 'Aniversário', items: [{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }] },
    { id: 'h2', table: 2, at: NOW - 130 * MIN, nick: '', items: [{ id: 'l', qty: 1 }] },
    { id: 'hx', at: NOW, nick: 'Balcão', items: [{ id: 'a', qty: 1 }] },
  ];
  const P = shop({ tables: 4, held });
  assert.equal(P.tablesTop(P.db, P.cart), 8);
  assert.deepEqual(plain(P.tablesSummary(P.db, P.cart, P.currentUser)), { occupied: 2, top: 8, amount: 2600, loose: 1 });
  assert.deepEqual(plain(P.tableCard(P.db, P.cart, P.currentUser, 8, NOW)),
    { n: 8, kind: 'held', total: 2500, units: 3, nick: 'Aniversário', age: '45 min', cls: 'warn' });
  assert.deepEqual(plain(P.tableCard(P.db, P.cart, P.currentUser, 2, NOW)),
    { n: 2, kind: 'held', total: 100, units: 1, nick: '', age: '2 h 10 min', cls: 'bad' });
  assert.deepEqual(plain(P.tableCard(P.db, P.cart, P.currentUser, 3, NOW)), { n: 3, kind: 'free' });

  // Table 3 opened at the counter with two beers rung up.
  P.cart.table = 3;
  P.cart.items = [{ id: 'c', qty: 2 }];
  assert.deepEqual(plain(P.tableCard(P.db, P.cart, P.currentUser, 3, NOW)), { n: 3, kind: 'counter', total: 2000 });
  assert.deepEqual(plain(P.tablesSummary(P.db, P.cart, P.currentUser)), { occupied: 3, top: 8, amount: 4600, loose: 1 });
  P.cart.table = 11;
  assert.equal(P.tablesTop(P.db, P.cart), 11, 'a counter table beyond the count is shown too');
});

test('TransferTargets: free tables up to the larger of the count and the table itself', () => {
  const held = [{ id: 'h2', table: 2, items: [] }, { id: 'h7', table: 7, items: [] }];
  const cases = [
    // [tablesCount, from, cart table, targets]
    [4, 2, 0, [1, 3, 4]],
    [4, 7, 0, [1, 3, 4, 5, 6]],
    [4, 2, 3, [1, 4]],
    [0, 7, 0, [1, 3, 4, 5, 6]],
  ];
  for (const [count, from, atCounter, want] of cases) {
    const P = shop({ tables: count, held: plain(held) });
    P.cart.table = atCounter;
    assert.deepEqual(plain(P.transferTargets(P.db, P.cart, from)), want, `count ${count} from ${from} counter ${atCounter}`);
  }
});
