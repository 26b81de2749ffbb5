// Holding the cart and taking it up again, and the held-sales panel.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('vm');
const { loadPos, emptyDoc, plain } = require('../pos-load.js');

const MIN = 60000;
const tick = () => new Promise((res) => setImmediate(res));

function shop(held = [], users = []) {
  const doc = emptyDoc();
  doc.products = [
    { id: 'c', name: 'Cerveja', price: 1000, stock: 99 },
    { id: 'g', name: 'Gelo', price: 500, stock: 99 },
  ];
  doc.clients = [{ id: 'cl', name: 'Rita' }];
  doc.users = users;
  doc.heldSales = held;
  return loadPos(doc, { id: 'u1', name: 'Ana', role: 'admin' }, ['ui/app/counter/held-panel.js']);
}

// The cart as the page sees it now (holding replaces the object).
const cartOf = (P) => vm.runInContext('cart', P);

// A cart with every field a held sale keeps.
function fullCart(P) {
  Object.assign(P.cart, {
    items: [{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }], nick: 'Aniversário', table: 4, discountRaw: '10%',
    clientId: 'cl', delivery: true, address: 'Rua A, 1', district: 'Centro', feeRaw: '5,00', zoneId: 'z1',
    delivererId: 'd1', dphone: '11988887777', service: true, cod: true,
  });
}

test('Holding and resuming gives back the same cart', async () => {
  const P = shop();
  fullCart(P);
  const before = plain(P.cart);
  P.doSuspend(false);
  assert.equal(P.db.heldSales.length, 1);
  assert.equal(P.db.heldSales[0].label, 'Mesa 4 · Aniversário');
  assert.deepEqual(plain(cartOf(P).items), []);
  assert.equal(cartOf(P).clientId, 'cl', 'the client stays');
  cartOf(P).clientId = '';
  const held = plain(P.db.heldSales[0]);
  await P.resumeHeld(held.id);
  assert.deepEqual(plain(cartOf(P)), { ...before, openedAt: held.at, heldId: held.id });
  assert.deepEqual(plain(P.db.heldSales), [{ ...held, inService: true }], 'the tab stays stored while served');
  assert.deepEqual(plain(P.rec.audits), ['Suspendeu uma comanda', 'Retomou uma comanda']);
  assert.deepEqual(plain(P.rec.screens), ['pdv']);
  assert.deepEqual(plain(P.rec.toasts.at(-1)), ['Comanda retomada.', false]);
});

test('A tab held again keeps the time it was opened; a cleared cart starts afresh', async () => {
  const P = shop([{ id: 'h1', at: 1000, nick: 'João', label: 'João', items: [{ id: 'g', qty: 1 }] }]);
  await P.resumeHeld('h1');
  P.addToCart('c', 1);
  P.doSuspend(false);
  assert.equal(P.db.heldSales[0].at, 1000, 'the second round keeps the opening time');
  await P.resumeHeld(P.db.heldSales[0].id);
  P.resetCartLines();
  P.addToCart('c', 1);
  P.doSuspend(false);
  assert.ok(P.db.heldSales[0].at > 1000, 'a new sale held after clearing is a new tab');
});

test('Resuming never cuts a line: a shortfall is told, the units stay on the bill', async () => {
  const cases = [
    // [stock of "c", allowNegativeStock, error toast]
    [0, false, 'Estoque insuficiente para a comanda: faltam 3× Cerveja. Os itens continuam na conta.'],
    [1, false, 'Estoque insuficiente para a comanda: faltam 2× Cerveja. Os itens continuam na conta.'],
    [3, false, null],
    [0, true, null],
  ];
  for (const [stock, negative, err] of cases) {
    const P = shop([{ id: 'h1', at: 1, table: 2, label: 'Mesa 2', items: [{ id: 'c', qty: 3 }, { id: 'g', qty: 1 }] }]);
    P.db.products[0].stock = stock;
    P.db.settings.allowNegativeStock = negative;
    await P.resumeHeld('h1');
    const tag = `stock ${stock}, negative ${negative}`;
    assert.equal(P.qtyOf(cartOf(P), 'c'), 3, tag);
    assert.equal(P.qtyOf(cartOf(P), 'g'), 1, tag);
    const errors = P.rec.toasts.filter(([, isErr]) => isErr).map(([msg]) => msg);
    assert.deepEqual(errors, err ? [err] : [], tag);
    // Pressing "+" on the short line is refused without cutting it.
    P.addToCart('c', 1);
    assert.equal(P.qtyOf(cartOf(P), 'c'), stock >= 4 || negative ? 4 : 3, `${tag}: one more`);
    P.setQty('c', 2);
    assert.equal(P.qtyOf(cartOf(P), 'c'), 2, `${tag}: fewer is always allowed`);
  }
});

test('Resuming over a cart with lines asks first; "no" changes nothing', async () => {
  const held = [{ id: 'h1', at: 1, nick: 'João', label: 'João', items: [{ id: 'g', qty: 3 }] }];
  for (const answer of [false, true]) {
    const P = shop(plain(held));
    P.cart.items = [{ id: 'c', qty: 1 }];
    P.rec.answer = answer;
    await P.resumeHeld('h1');
    assert.deepEqual(plain(P.rec.asked), [['O carrinho atual será substituído pela comanda. Continuar?', 'Continuar']]);
    assert.deepEqual(plain(P.cart.items), answer ? [{ id: 'g', qty: 3 }] : [{ id: 'c', qty: 1 }], `answer ${answer}`);
    assert.equal(P.db.heldSales.length, 1, `answer ${answer}`);
    assert.equal(P.db.heldSales[0].inService, answer ? true : undefined, `answer ${answer}`);
    assert.equal(P.rec.saves, answer ? 1 : 0, `answer ${answer}`);
  }
});

test('Resuming: a missing held sale does nothing; an old one without service follows the default', async () => {
  const P = shop([{ id: 'h1', at: 1, label: 'Consumidor final', items: [{ id: 'c', qty: 1 }] }]);
  P.cart.exchange = { saleId: 's1', number: 3, qty: {}, credit: 100 };
  await P.resumeHeld('nada');
  assert.equal(P.rec.saves, 0);
  await P.resumeHeld('h1');
  assert.equal(P.cart.service, null);
  assert.equal(P.cart.table, 0);
  assert.equal(P.cart.exchange.number, 3, 'an exchange in progress stays');
});

test('Resuming the same held sale twice while asked takes it once', async () => {
  const P = shop([{ id: 'h1', at: 1, label: 'X', items: [{ id: 'g', qty: 2 }] }]);
  P.cart.items = [{ id: 'c', qty: 1 }];
  P.rec.answer = true;
  const first = P.resumeHeld('h1');
  P.db.heldSales.splice(0, 1);
  await first;
  await tick();
  assert.deepEqual(plain(P.cart.items), [{ id: 'c', qty: 1 }], 'gone meanwhile: the cart stays');
});

function panelItems(html) {
  return [...html.matchAll(/<div class="held-item([^"]*)" data-held="([^"]+)">/g)].map((m) => [m[2], m[1].trim()]);
}

test('The panel lists the oldest first and marks long waits', () => {
  const now = Date.now();
  const P = shop([
    { id: 'new', at: now - 2 * MIN, label: 'Balcão', items: [{ id: 'c', qty: 1 }] },
    { id: 'old', at: now - 125 * MIN, label: 'Mesa 2', table: 2, items: [{ id: 'g', qty: 2 }] },
    { id: 'mid', at: now - 45 * MIN, label: 'Rita', delivery: true, district: 'Centro', userId: 'u2',
      items: [{ id: 'c', qty: 1 }, { id: 'g', qty: 1 }] },
  ], [{ id: 'u1', name: 'Ana' }, { id: 'u2', name: 'Beto' }]);
  const html = P.heldPanelHtml();
  assert.deepEqual(panelItems(html), [['old', 'bad'], ['mid', 'warn'], ['new', '']]);
  assert.match(html, /<b class="held-label">Rita<\/b> <span class="badge">entrega<\/span>/);
  assert.match(html, /há 45 min<\/span> · por Beto · Centro/);
  assert.match(html, /1× Cerveja, 1× Gelo/);
  assert.match(html, /data-action="heldResume" data-id="old"/);
  assert.match(html, /data-action="heldDelete" data-id="old"/);
  assert.match(html, /data-action="heldClose"/);
});

test('The panel names the operator only when there is more than one, and says when it is empty', () => {
  const P = shop([{ id: 'h', at: Date.now(), userId: 'u1', label: 'X', items: [] }], [{ id: 'u1', name: 'Ana' }]);
  assert.doesNotMatch(P.heldPanelHtml(), /por Ana/);
  P.db.heldSales = [];
  assert.match(P.heldPanelHtml(), /<p class="empty">Nenhuma comanda em espera\.<\/p>/);
});

test('The panel escapes what operators typed', () => {
  const P = shop([{ id: 'h"1', at: Date.now(), label: '<img src=x>', items: [] }]);
  const html = P.heldPanelHtml();
  assert.ok(!html.includes('<img'));
  assert.match(html, /data-id="h&quot;1"/);
});
