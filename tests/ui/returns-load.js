// The return, exchange and cancel logic loaded over the real payment and
// stock files, with toasts, audit and saving recorded.
'use strict';
const vm = require('vm');
const { loadTested } = require('./load.js');
const { emptyDoc, POS_FILES } = require('./pos-load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const RETURNS_FILES = [...POS_FILES, 'ui/app/counter/returns-record.js'];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'db', 'currentUser', 'ui/app/frame/ui-kit.js', 'drawCart', 'redrawPDV', 'go', 'ui/app/frame/history-load.js',
  'pctText', 'deliveryAddress', 'deliveryExtras',
];

const NOW = 1765800000000;

// 3 x R$ 10,00 with R$ 3,00 off, and a bundle's free unit.
function beerSale(extra = {}) {
  return {
    id: 'v1', number: 7, at: 1, sessionId: 's1',
    items: [
      { productId: 'b', name: 'Cerveja', cost: 600, qty: 3, price: 1000 },
      { productId: 'b', name: 'Cerveja', cost: 600, qty: 1, price: 0, promo: true, free: true },
    ],
    subtotal: 3000, discount: 300, fee: 0, service: 0, total: 2700,
    payments: [{ method: 'dinheiro', amount: 2700, installments: 1, feePct: 0 }], change: 0,
    ...extra,
  };
}

// A context with "doc" as db and "user" signed in, the clock at NOW.
function loadReturns(doc = emptyDoc(), user = { id: 'u1', name: 'Ana', role: 'admin' }) {
  let seq = 0;
  const rec = { toasts: [], audits: [], saves: 0, flushes: 0 };
  const ctx = loadTested(RETURNS_FILES, {
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    audit: (a) => rec.audits.push(a),
    save: () => { rec.saves++; },
    flushSave: () => { rec.flushes++; return Promise.resolve(true); },
    markChanged: () => {},
  }, { unreached: UNREACHED });
  ctx.uid = () => `id${++seq}`;
  vm.runInContext(`Date.now = () => ${NOW};`, ctx);
  ctx.db = doc;
  ctx.currentUser = user;
  ctx.rec = rec;
  return ctx;
}

module.exports = { loadReturns, emptyDoc, beerSale, NOW };
