// Adding to the cart: the open cash session, the stock rule and the offer to
// open a package for a dose.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPos, emptyDoc, plain } = require('../pos-load.js');

function shop(products, settings = {}) {
  const doc = emptyDoc();
  doc.products = products;
  doc.settings = settings;
  return loadPos(doc);
}

const tick = () => new Promise((res) => setImmediate(res));

test('SetQty: the stock rule', () => {
  const cases = [
    // [stock, allowNegative, asked, line after, toast]
    [3, false, 5, 3, 'Estoque insuficiente de "Gelo" (disponível: 3).'],
    [0, false, 5, null, 'Estoque insuficiente de "Gelo" (disponível: 0).'],
    [-2, false, 1, null, 'Estoque insuficiente de "Gelo" (disponível: -2).'],
    [0, true, 5, 5, null],
    [9, false, 5, 5, null],
    [9, false, 0, null, null],
  ];
  for (const [stock, neg, qty, line, msg] of cases) {
    const P = shop([{ id: 'g', name: 'Gelo', price: 100, stock }], { allowNegativeStock: neg });
    P.setQty('g', qty);
    const item = P.cart.items.find((i) => i.id === 'g');
    assert.equal(item ? item.qty : null, line, `stock ${stock} qty ${qty}`);
    assert.deepEqual(plain(P.rec.toasts), msg ? [[msg, true]] : [], `stock ${stock} qty ${qty}`);
  }
});

test('SetQty: an unknown product changes nothing; 0 removes the line', () => {
  const P = shop([{ id: 'g', name: 'Gelo', price: 100, stock: 9 }]);
  P.setQty('nada', 2);
  assert.deepEqual(plain(P.cart.items), []);
  P.setQty('g', 2);
  P.setQty('g', 0);
  assert.deepEqual(plain(P.cart.items), []);
});

test('AddToCart needs an open cash session and adds to the units already there', () => {
  const P = shop([{ id: 'g', name: 'Gelo', price: 100, stock: 9 }]);
  P.addToCart('g', 2);
  P.addToCart('g', 3);
  assert.deepEqual(plain(P.cart.items), [{ id: 'g', qty: 5 }]);
  P.db.sessions[0].closedAt = 5;
  P.addToCart('g', 1);
  assert.deepEqual(plain(P.cart.items), [{ id: 'g', qty: 5 }]);
  assert.deepEqual(plain(P.rec.toasts), [['Abra o caixa para vender.', true]]);
});

function doseShop(bottleStock) {
  return shop([
    { id: 'dose', name: 'Dose de cachaça', price: 500, stock: 0, cost: 0 },
    { id: 'garrafa', name: 'Cachaça 1L', price: 4000, stock: bottleStock, cost: 2000,
      dose: { productId: 'dose', count: 20 } },
  ]);
}

test('SetQty offers to open a package once, however often it is asked', async () => {
  const P = doseShop(2);
  P.setQty('dose', 1);
  P.setQty('dose', 1);
  P.setQty('dose', 1);
  assert.deepEqual(plain(P.rec.asked), [[
    'Faltam unidades de "Dose de cachaça". Abrir 1 embalagem de "Cachaça 1L" agora (+20 unidades)?', 'Abrir']]);
  assert.deepEqual(plain(P.cart.items), []);
  // A question closed without an answer no longer blocks the next one.
  P.rec.modal = false;
  P.rec.answer = true;
  P.setQty('dose', 2);
  await tick();
  await tick();
  assert.equal(P.rec.asked.length, 2);
  assert.deepEqual(plain(P.cart.items), [{ id: 'dose', qty: 2 }]);
  const [bottle, dose] = [P.db.products[1], P.db.products[0]];
  assert.deepEqual([bottle.stock, dose.stock, dose.cost], [1, 20, 100]);
  assert.deepEqual(plain(P.rec.audits), ['Abriu 1 garrafa de Cachaça 1L (+20 Dose de cachaça) na venda']);
});

test('SetQty: no offer without a package in stock; a refused offer leaves the cart', async () => {
  const P = doseShop(0);
  P.setQty('dose', 1);
  assert.deepEqual(plain(P.rec.asked), []);
  assert.deepEqual(plain(P.rec.toasts), [['Estoque insuficiente de "Dose de cachaça" (disponível: 0).', true]]);
  const Q = doseShop(1);
  Q.rec.answer = false;
  Q.setQty('dose', 1);
  await tick();
  await tick();
  assert.deepEqual(plain(Q.cart.items), []);
  assert.equal(Q.db.products[1].stock, 1);
});

test('ClearCart keeps the client and the delivery, drops the rest', async () => {
  const P = shop([{ id: 'g', name: 'Gelo', price: 100, stock: 9 }, { id: 'h', name: 'Copo', price: 50, stock: 9 }]);
  Object.assign(P.cart, { items: [{ id: 'g', qty: 1 }, { id: 'h', qty: 1 }], nick: 'João', table: 3,
    discountRaw: '10%', service: true, clientId: 'c1', delivery: true, feeRaw: '5,00' });
  P.rec.answer = true;
  await P.clearCart();
  assert.deepEqual(plain(P.rec.asked), [['Remover os 2 itens do carrinho?', 'Limpar']]);
  assert.deepEqual([P.cart.items.length, P.cart.nick, P.cart.table, P.cart.discountRaw, P.cart.service],
    [0, '', 0, '', null]);
  assert.deepEqual([P.cart.clientId, P.cart.delivery, P.cart.feeRaw], ['c1', true, '5,00']);
});
