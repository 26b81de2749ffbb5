// The customer-facing state the main window sends: idle, the thanks with
// the change, the cart lines and totals, the Pix being paid; and the ticker
// that sends it on both channels, again only when it changed or went stale.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('vm');
const { loadTested } = require('../load.js');
const { emptyDoc, plain, POS_FILES } = require('../pos-load.js');

const NOW = 1765800000000;
const FILES = [...POS_FILES, 'ui/app/counter/payment-pix.js', 'ui/app/counter/customer-display.js'];
const UNREACHED = ['db', 'currentUser', 'ui/app/frame/ui-kit.js', 'audit', 'save', 'drawCart', 'view', 'redrawPDV', 'go',
  'copyText'];

// A context over "doc"; rec.sent holds what went out on each channel,
// rec.toasts the toasts; rec.modal tells whether the dialog holds the Pix panel.
function load(doc = emptyDoc()) {
  const rec = { calls: [], answers: [], event: [], broadcast: [], toasts: [], intervals: [], opened: 0, pixPanel: false, emitFails: false };
  class FakeChannel {
    constructor(name) { rec.channel = name; }
    postMessage(m) { rec.broadcast.push(plain(m)); }
  }
  const host = {
    invoke: (name) => {
      rec.calls.push(name);
      return rec.answers.shift();
    },
    emit: (event, m) => {
      if (rec.emitFails) return Promise.reject('falhou');
      rec.event.push([event, plain(m)]);
      return Promise.resolve(null);
    },
  };
  const ctx = loadTested(FILES, {
    window: { pdvHost: host },
    BroadcastChannel: FakeChannel,
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    modalOpen: () => rec.pixPanel,
    navigator: {},
    document: {},
    setInterval: (fn, ms) => { rec.intervals.push(ms); return 1; },
    confirmBox: () => new Promise(() => {}),
  }, { unreached: UNREACHED });
  ctx.$ = (sel) => (rec.pixPanel && sel === '#modal #pay_pix' ? {} : null);
  ctx.db = doc;
  ctx.currentUser = { id: 'u1', role: 'admin' };
  ctx.rec = rec;
  ctx.setNow = (ms) => vm.runInContext(`Date.now = () => ${ms};`, ctx);
  ctx.setNow(NOW);
  return ctx;
}

function shop(settings = {}) {
  const doc = emptyDoc();
  doc.products = [
    { id: 'b', name: 'Cerveja <IPA>', price: 1000, cost: 600, stock: 20 },
    { id: 'g', name: 'Gelo', price: 500, cost: 200, stock: 10, promo: { kind: 'bundle', take: 3, pay: 2 } },
  ];
  doc.settings = { storeName: 'Adega da Rua', servicePct: 10, ...settings };
  return load(doc);
}

test('CustomerState: idle, and the thanks with the change until it runs out', () => {
  const P = shop();
  assert.deepEqual(plain(P.customerStateAt(NOW, false)), { store: 'Adega da Rua', state: 'idle' });
  P.setCustomerThanks(2500, 2500, NOW);
  const cases = [
    [NOW, { store: 'Adega da Rua', state: 'done', total: 2500, change: 2500 }],
    [NOW + 8999, { store: 'Adega da Rua', state: 'done', total: 2500, change: 2500 }],
    [NOW + 9000, { store: 'Adega da Rua', state: 'idle' }],
  ];
  for (const [at, want] of cases) assert.deepEqual(plain(P.customerStateAt(at, false)), want, String(at - NOW));
  // A sale rung up during the thanks replaces it.
  P.cart.items = [{ id: 'b', qty: 1 }];
  assert.equal(P.customerStateAt(NOW + 1, false).state, 'cart');
  P.db.settings = {};
  P.cart.items = [];
  assert.equal(P.customerStateAt(NOW + 9000, false).store, '');
});

test('CustomerState: the cart lines and totals, with nothing but what the customer may see', () => {
  const P = shop();
  Object.assign(P.cart, { items: [{ id: 'b', qty: 2 }, { id: 'gone', qty: 1 }, { id: 'g', qty: 7 }],
    discountRaw: '5,00', delivery: true, feeRaw: '8,00', service: true, clientId: 'c1', nick: 'Mesa do canto' });
  assert.deepEqual(plain(P.customerStateAt(NOW, false)), {
    store: 'Adega da Rua', state: 'cart',
    items: [{ name: 'Cerveja <IPA>', qty: 2, free: 0, total: 2000 }, { name: 'Gelo', qty: 7, free: 2, total: 2500 }],
    subtotal: 4500, discount: 500, fee: 800, service: 400, total: 5200,
  });
});

test('CustomerState: the Pix being paid while the dialog shows its panel, and back to the cart', () => {
  const P = shop({ pixKey: 'loja@example.com', pixCity: 'CAMPINAS' });
  P.cart.items = [{ id: 'b', qty: 3 }];
  P.pixPanelHtml(1800);
  const code = P.pixPayload(P.shopPixConfig(), 1800);
  assert.ok(code.includes('540518.00'), code);
  P.rec.pixPanel = true;
  const cases = [
    // [dialog shows the panel, amount typed in the panel, state, pix]
    [true, null, 'pay', { code, amount: 1800 }],
    [false, null, 'cart', undefined],
    [true, 0, 'cart', undefined],
    [true, 3000, 'pay', { code: P.pixPayload(P.shopPixConfig(), 3000), amount: 3000 }],
  ];
  for (const [shown, typed, state, pix] of cases) {
    if (typed !== null) P.pixPanelHtml(typed);
    const s = plain(P.customerStateAt(NOW, shown));
    assert.equal(s.state, state, JSON.stringify([shown, typed]));
    assert.deepEqual(s.pix, pix, JSON.stringify([shown, typed]));
    assert.equal(s.total, 3000);
  }
  // The ticker asks the page whether the open dialog holds the panel.
  assert.equal(P.customerState().state, 'pay');
  P.rec.pixPanel = false;
  assert.equal(P.customerState().state, 'cart');
});

test('CustomerSeq: above the last one and never behind the clock', () => {
  const cases = [[0, NOW, NOW], [NOW, NOW, NOW + 1], [NOW + 5, NOW, NOW + 6], [NOW, NOW + 400, NOW + 400]];
  for (const [prev, now, want] of cases) {
    const state = loadTested(['ui/app/counter/customer-state.js'], {},
      { unreached: ['db', 'cart', 'customerThanks', 'cartCalc', 'currentUser', 'customerPay'] });
    assert.equal(state.nextCustomerSeq(prev, now), want);
  }
});

test('CustomerTick: a change goes at once on both channels, an unchanged state every 2.5 s', () => {
  const P = shop();
  P.customerTick();
  P.setNow(NOW + 400);
  P.customerTick();
  P.setNow(NOW + 2400);
  P.customerTick();
  P.setNow(NOW + 2500);
  P.customerTick();
  P.cart.items = [{ id: 'b', qty: 1 }];
  P.setNow(NOW + 2900);
  P.customerTick();
  assert.equal(P.rec.channel, 'quenvar-cliente');
  assert.deepEqual(P.rec.broadcast.map((m) => [m.state, m.seq]),
    [['idle', NOW], ['idle', NOW + 2500], ['cart', NOW + 2900]]);
  assert.deepEqual(P.rec.event, P.rec.broadcast.map((m) => ['customer-state', m]));
});

test('CustomerTick: a failing emit or state is ignored', async () => {
  const P = shop();
  P.rec.emitFails = true;
  P.customerTick();
  await new Promise((r) => setImmediate(r));
  assert.equal(P.rec.broadcast.length, 1);
  P.cart.items = null;
  P.setNow(NOW + 5000);
  P.customerTick();
  assert.equal(P.rec.broadcast.length, 1);
});

test('OpenCustomerDisplay: starts the ticker once, opens the window, tells how it went', async () => {
  const P = shop();
  P.rec.answers = [Promise.resolve(null), Promise.reject('Não foi possível abrir a tela do cliente: x')];
  await P.openCustomerDisplay();
  await P.openCustomerDisplay();
  assert.deepEqual(P.rec.calls, ['open_customer_display', 'open_customer_display']);
  assert.deepEqual(P.rec.intervals, [400]);
  assert.deepEqual(P.rec.toasts, [
    ['Tela do cliente aberta. Arraste para o segundo monitor e dê duplo clique para tela cheia.', false],
    ['Não foi possível abrir a tela do cliente: x', true],
  ]);
});
