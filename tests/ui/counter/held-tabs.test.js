// Tabs hold their stock, and a tab taken up stays stored until it is paid or held again.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('vm');
const { loadPos, emptyDoc, plain } = require('../pos-load.js');

// Beer, ice, a kit of 2 beers + 1 ice, a dose sold from a bottle.
function shop(held, stock = {}) {
  const doc = emptyDoc();
  doc.products = [
    { id: 'c', name: 'Cerveja', price: 1000, stock: stock.c ?? 5 },
    { id: 'g', name: 'Gelo', price: 500, stock: stock.g ?? 4 },
    { id: 'k', name: 'Balde', price: 2200, isKit: true, kit: [{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }] },
    { id: 'd', name: 'Dose de Cachaça', price: 800, stock: stock.d ?? 3 },
    { id: 'b', name: 'Cachaça 1L', price: 5000, stock: 0, dose: { productId: 'd', count: 20 } },
  ];
  doc.heldSales = held;
  return loadPos(doc, { id: 'u1', name: 'Ana', role: 'admin' }, ['ui/app/counter/held-panel.js']);
}

const cartOf = (P) => vm.runInContext('cart', P);
const tab = (id, items, more = {}) => ({ id, at: 1000, label: id, items, ...more });

// The rule: a product's stock less the units waiting tabs hold of it, a
// kit's units counted in its components; the tab the cart serves holds none.
function ruleFree(products, held, servedId) {
  const byId = new Map(products.map((p) => [p.id, p]));
  const holds = new Map();
  const add = (id, n) => {
    const p = byId.get(id);
    if (p && p.isKit) for (const l of p.kit) add(l.id, n * l.qty);
    else holds.set(id, (holds.get(id) || 0) + n);
  };
  for (const h of held) if (h.id !== servedId) for (const i of h.items) add(i.id, i.qty);
  const free = (p) => (p.isKit ? Math.min(...p.kit.map((l) => Math.floor(free(byId.get(l.id)) / l.qty)))
    : (p.stock || 0) - (holds.get(p.id) || 0));
  return Object.fromEntries(products.map((p) => [p.id, free(p)]));
}

test('HeldStock: the counter sells only what waiting tabs do not hold', () => {
  const cases = [
    // [label, held sales, id of the tab the cart serves]
    ['no tabs', [], ''],
    ['one tab of 2 beers', [tab('t1', [{ id: 'c', qty: 2 }])], ''],
    ['a kit on a tab holds its parts', [tab('t1', [{ id: 'k', qty: 2 }])], ''],
    ['two tabs add up', [tab('t1', [{ id: 'c', qty: 1 }, { id: 'd', qty: 2 }]), tab('t2', [{ id: 'c', qty: 3 }])], ''],
    ['a tab holding more than the stock', [tab('t1', [{ id: 'c', qty: 7 }])], ''],
    ['the served tab holds nothing', [tab('t1', [{ id: 'c', qty: 2 }]), tab('t2', [{ id: 'g', qty: 3 }])], 't1'],
    ['a removed product holds nothing', [tab('t1', [{ id: 'gone', qty: 9 }])], ''],
  ];
  for (const [label, held, served] of cases) {
    const P = shop(plain(held));
    P.cart.heldId = served;
    const want = ruleFree(P.db.products, held, served);
    for (const p of P.db.products) assert.equal(P.saleAvail(p, P.db.heldSales, P.cart), want[p.id], `${label}: ${p.id}`);
    // Beers the stock still has go in; one more is refused with what is left.
    const free = Math.max(0, want.c);
    P.addToCart('c', free + 1);
    assert.equal(P.qtyOf(P.cart, 'c'), free, `${label}: beers sold`);
    assert.deepEqual(plain(P.rec.toasts.at(-1)), [`Estoque insuficiente de "Cerveja" (disponível: ${want.c}).`, true],
      label);
  }
});

test('HeldStock: a tab of 5 beers with 2 in stock comes back whole, and the counter cannot sell its beers', async () => {
  const P = shop([tab('t1', [{ id: 'c', qty: 5 }, { id: 'd', qty: 4 }], { table: 3, nick: 'João' })], { c: 2, d: 1 });
  P.addToCart('c', 1);
  assert.equal(P.qtyOf(P.cart, 'c'), 0, 'the tab holds more beers than the stock has');
  P.cart.items = [];
  await P.resumeHeld('t1');
  assert.deepEqual(plain(P.cart.items), [{ id: 'c', qty: 5 }, { id: 'd', qty: 4 }], 'no unit dropped');
  assert.deepEqual(plain(P.rec.asked), [], 'no question about opening a bottle');
  assert.deepEqual(plain(P.rec.toasts.at(-1)), ['Estoque insuficiente para a comanda: faltam 3× Cerveja, 3× Dose de ' +
    'Cachaça. Os itens continuam na conta.', true]);
});

// The stored held sales after each step, as a shop would go through a tab.
test('HeldTabs: a tab taken up stays stored until it is paid or held again', async () => {
  const P = shop([tab('t1', [{ id: 'c', qty: 2 }], { table: 4, nick: 'Rita', userId: 'u0' })]);
  const stored = () => plain(P.db.heldSales).map((h) => [h.id, h.items, h.inService === true, h.table]);
  await P.resumeHeld('t1');
  assert.deepEqual(stored(), [['t1', [{ id: 'c', qty: 2 }], true, 4]], 'resumed: in service');
  assert.equal(P.heldOfTable(4), undefined, 'the table is served at the counter');
  assert.deepEqual(P.heldWaiting(P.db.heldSales, vm.runInContext('cart', P)), [], 'not in the panel while served');

  P.addToCart('g', 1);
  P.keepTabStored();
  assert.deepEqual(stored(), [['t1', [{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }], true, 4]], 'a round is stored');
  const saves = P.rec.saves;
  P.keepTabStored();
  assert.equal(P.rec.saves, saves, 'nothing changed, nothing saved');

  P.doSuspend(false);
  assert.deepEqual(stored(), [['t1', [{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }], false, 4]], 'held again, one record');
  assert.equal(P.db.heldSales[0].at, 1000, 'the tab keeps its opening time');

  await P.resumeHeld('t1');
  // The program stops (a power cut, a sign-out): the cart is gone, the tab is not.
  vm.runInContext('cart = emptyCart()', P);
  assert.deepEqual(stored(), [['t1', [{ id: 'c', qty: 2 }, { id: 'g', qty: 1 }], true, 4]]);
  assert.equal(P.heldOfTable(4).id, 't1', 'after the restart it waits again');
  assert.deepEqual(P.heldWaiting(P.db.heldSales, vm.runInContext('cart', P)).map((h) => h.id), ['t1']);

  await P.resumeHeld('t1');
  P.closeServedTab();
  assert.deepEqual(stored(), [], 'paid: gone');
});

test('HeldTabs: taking another tab up puts the served one back to wait; clearing a served tab puts it back too', async () => {
  const P = shop([tab('t1', [{ id: 'c', qty: 1 }]), tab('t2', [{ id: 'g', qty: 2 }])]);
  await P.resumeHeld('t1');
  P.addToCart('c', 1);
  P.rec.answer = true;
  await P.resumeHeld('t2');
  const byId = Object.fromEntries(plain(P.db.heldSales).map((h) => [h.id, h]));
  assert.deepEqual(byId.t1.items, [{ id: 'c', qty: 2 }], 'the round added to t1 is kept');
  assert.equal(byId.t1.inService, undefined);
  assert.equal(byId.t2.inService, true);
  assert.equal(cartOf(P).heldId, 't2');
  P.rec.answer = false;
  await P.clearCart();
  assert.deepEqual(plain(P.db.heldSales).map((h) => [h.id, h.items, h.inService]),
    [['t1', [{ id: 'c', qty: 2 }], undefined], ['t2', [{ id: 'g', qty: 2 }], undefined]], 'nothing asked, nothing lost');
  assert.equal(cartOf(P).heldId, '');
  assert.deepEqual(plain(P.cart.items), []);
  // Taking the lines off one by one ("×", "−") does the same: the last stored round stays.
  await P.resumeHeld('t2');
  P.setQty('g', 1);
  P.keepTabStored();
  P.setQty('g', 0);
  P.keepTabStored();
  assert.deepEqual(plain(P.db.heldSales).map((h) => [h.id, h.items, h.inService]),
    [['t1', [{ id: 'c', qty: 2 }], undefined], ['t2', [{ id: 'g', qty: 1 }], undefined]]);
  assert.deepEqual([cartOf(P).heldId, cartOf(P).table], ['', 0]);
});

test('HeldTabs: the panel shows what a tab owes; a resumed tab brings back its own postal code', async () => {
  const P = shop([tab('t1', [{ id: 'c', qty: 2 }], { discountRaw: '5,00', delivery: true, feeRaw: '7,00',
    service: true, cep: '01310-100' }), tab('t2', [{ id: 'g', qty: 1 }])]);
  P.db.settings.servicePct = 10;
  // 2 × 10,00 − 5,00 + 7,00 delivery + 10% of 15,00 service = 23,50.
  assert.match(P.heldPanelHtml(), /data-held="t1">.*?<span class="held-total">R\$\s23,50<\/span>/s);
  P.cart.cep = '99999-999';
  await P.resumeHeld('t2');
  assert.equal(P.cart.cep, '', 'a tab without one clears the last cart\'s');
  P.doSuspend(false);
  await P.resumeHeld('t1');
  assert.equal(cartOf(P).cep, '01310-100');
});
