// Cart lines and totals: discount text, the cap per role, the service charge
// and the delivery fee.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPos, emptyDoc, plain } = require('../pos-load.js');

// A context whose cart holds "qty" units of one product priced "price".
function cartOf(price, qty, { role = 'admin', settings = {}, cart = {} } = {}) {
  const doc = emptyDoc();
  doc.settings = settings;
  doc.products.push({ id: 'p1', name: 'Cerveja', price, stock: 999 });
  const P = loadPos(doc, { id: 'u1', role });
  Object.assign(P.cart, { items: [{ id: 'p1', qty }] }, cart);
  return P;
}

// The totals of that cart, worked out over its settings and its operator.
function calcOf(price, qty, opts = {}) {
  const P = cartOf(price, qty, opts);
  return P.cartCalc(P.cart, opts.settings || {}, { id: 'u1', role: opts.role || 'admin' });
}

test('CartCalc: the discount text as money or percent, clamped to the subtotal', () => {
  const cases = [
    // [raw, subtotal, discount]
    ['', 3333, 0],
    ['10%', 3333, 333],
    ['10 %', 3333, 333],
    ['12,5%', 1000, 125],
    ['150%', 3333, 3333],
    ['-5%', 3333, 0],
    ['abc%', 3333, 0],
    ['5,00', 3333, 500],
    ['R$ 1,50', 3333, 150],
    ['99,00', 3333, 3333],
    ['-3,00', 3333, 0],
  ];
  for (const [raw, subtotal, want] of cases) {
    const c = calcOf(subtotal, 1, { cart: { discountRaw: raw } });
    assert.equal(c.subtotal, subtotal, raw);
    assert.equal(c.discount, want, raw);
    assert.equal(c.total, subtotal - want, raw);
  }
});

test('CartCalc: the discount cap of the signed-in role', () => {
  const cases = [
    // [role, settings.discountLimits, raw, limitPct, maxDiscount, overLimit]
    ['operador', undefined, '5,00', 5, 500, false],
    ['operador', undefined, '5,01', 5, 500, true],
    ['gerente', undefined, '20%', 20, 2000, false],
    ['gerente', { gerente: 10 }, '10,01', 10, 1000, true],
    ['admin', undefined, '100%', null, 10000, false],
    ['caixa', undefined, '6,00', 5, 500, true],
    ['operador', { operador: 2.5 }, '2,50', 2.5, 250, false],
    ['operador', { operador: 0 }, '0,01', 0, 0, true],
  ];
  for (const [role, limits, raw, pct, max, over] of cases) {
    const settings = limits ? { discountLimits: limits } : {};
    const c = calcOf(10000, 1, { role, settings, cart: { discountRaw: raw } });
    assert.deepEqual([c.limitPct, c.maxDiscount, c.overLimit], [pct, max, over], `${role} ${raw}`);
  }
});

test('CartCalc: a percentage at the limit is within the cap, to the centavo', () => {
  const cases = [
    // [operador's limit, subtotal, raw, discount, maxDiscount, overLimit]
    [2.3, 1500, '2,3%', 35, 35, false],
    [2.3, 1500, '0,36', 36, 35, true],
    [1.15, 3000, '1,15%', 35, 35, false],
    [0.1, 499, '0,1%', 0, 0, false],
  ];
  for (const [limit, subtotal, raw, discount, max, over] of cases) {
    const settings = { discountLimits: { operador: limit } };
    const c = calcOf(subtotal, 1, { role: 'operador', settings, cart: { discountRaw: raw } });
    assert.deepEqual([c.discount, c.maxDiscount, c.overLimit], [discount, max, over], `${limit} ${subtotal} ${raw}`);
  }
});

test('DiscountLimits: a stored value outside 0..100 or not a number falls back', () => {
  const cases = [
    [undefined, { gerente: 20, operador: 5 }],
    [{ gerente: 150, operador: '3' }, { gerente: 20, operador: 5 }],
    [{ gerente: 0, operador: 100 }, { gerente: 0, operador: 100 }],
    [{ gerente: -1, operador: NaN }, { gerente: 20, operador: 5 }],
    ['x', { gerente: 20, operador: 5 }],
  ];
  for (const [stored, want] of cases) {
    const P = cartOf(100, 1);
    assert.deepEqual(plain(P.discountLimits({ discountLimits: stored })), want, JSON.stringify(stored));
  }
});

test('CartCalc: the service charge follows the cart, else the default; the fee is outside its base', () => {
  const cases = [
    // [settings, cart, service, servicePct, fee, total]
    [{ serviceDefault: true }, { discountRaw: '1,00' }, 90, 10, 0, 990],
    [{ serviceDefault: true }, { service: false }, 0, 0, 0, 1000],
    [{}, { service: true, discountRaw: '1,00', delivery: true, feeRaw: '5,00' }, 90, 10, 500, 1490],
    [{ servicePct: 12.5 }, { service: true }, 125, 12.5, 0, 1125],
    [{ servicePct: 31 }, { service: true }, 100, 10, 0, 1100],
    [{ servicePct: 0 }, { service: true }, 100, 10, 0, 1100],
    [{}, { delivery: false, feeRaw: '5,00' }, 0, 0, 0, 1000],
    [{}, { delivery: true, feeRaw: '-5,00' }, 0, 0, 0, 1000],
  ];
  for (const [settings, cart, service, pct, fee, total] of cases) {
    const c = calcOf(1000, 1, { settings, cart });
    assert.deepEqual([c.service, c.servicePct, c.fee, c.total], [service, pct, fee, total], JSON.stringify(cart));
  }
});

test('CartCalc: lines carry wholesale, promotion and free units', () => {
  const doc = emptyDoc();
  doc.products.push(
    { id: 'w', name: 'Água', price: 300, wholesalePrice: 250, wholesaleMin: 6, stock: 99 },
    { id: 'b', name: 'Long neck', price: 500, promo: { kind: 'bundle', take: 3, pay: 2 }, stock: 99 },
    { id: 'x', name: 'Sumiu', price: 100, stock: 99 },
  );
  const P = loadPos(doc);
  P.cart.items = [{ id: 'w', qty: 6 }, { id: 'b', qty: 7 }, { id: 'x', qty: 1 }];
  doc.products.pop();
  const c = P.cartCalc(P.cart, doc.settings, { id: 'u1', role: 'admin' });
  const lines = c.lines.map((l) => [l.id, l.price, l.listPrice, l.free, l.total, l.wholesale, l.promo]);
  assert.deepEqual(plain(lines), [
    ['w', 250, 250, 0, 1500, true, false],
    ['b', 500, 500, 2, 2500, false, true],
  ]);
  assert.equal(c.subtotal, 4000);
});

test('CartCalc: the list price is the price without promotion', () => {
  const doc = emptyDoc();
  doc.settings = { categoryPromos: [{ id: 'cp', category: 'Vinhos', pct: 20 }] };
  doc.products.push(
    { id: 'pp', name: 'Gin', price: 3990, promo: { kind: 'price', price: 3490 }, stock: 99 },
    { id: 'cat', name: 'Tinto', price: 10000, category: 'Vinhos', stock: 99 },
    { id: 'wc', name: 'Rosé', price: 2000, wholesalePrice: 1900, wholesaleMin: 6, category: 'Vinhos', stock: 99 },
    { id: 'wp', name: 'Água', price: 300, wholesalePrice: 250, wholesaleMin: 6, promo: { kind: 'price', price: 200 }, stock: 99 },
    { id: 'no', name: 'Gelo', price: 500, stock: 99 },
  );
  const cases = [
    // [product, qty, price, listPrice, promo]
    ['pp', 1, 3490, 3990, true],
    ['cat', 1, 8000, 10000, true],
    ['wc', 2, 1600, 2000, true],
    ['wc', 6, 1600, 1900, true],
    ['wp', 6, 200, 250, true],
    ['no', 1, 500, 500, false],
  ];
  for (const [id, qty, price, listPrice, promo] of cases) {
    const P = loadPos(doc);
    P.cart.items = [{ id, qty }];
    const l = P.cartCalc(P.cart, doc.settings, { id: 'u1', role: 'admin' }).lines[0];
    assert.deepEqual([l.price, l.listPrice, l.promo], [price, listPrice, promo], `${id} × ${qty}`);
  }
});

test('LastSale skips cancelled sales and returns', () => {
  const P = cartOf(100, 1);
  const sales = [
    { id: 'a', at: 10 }, { id: 'b', at: 30, canceled: true }, { id: 'c', at: 40, ret: { saleId: 'a' } },
    { id: 'd', at: 20 },
  ];
  assert.equal(P.lastSale(sales).id, 'd');
  assert.equal(P.lastSale([{ id: 'b', at: 30, canceled: true }]), null);
});

test('ClientLabel shows the phone when there is one', () => {
  const P = cartOf(100, 1);
  assert.equal(P.clientLabel({ name: 'Rita', phone: '(11) 98888-7777' }), 'Rita — (11) 98888-7777');
  assert.equal(P.clientLabel({ name: 'Rita', phone: '' }), 'Rita');
});

// A discount equal to the subtotal is a shop's free sale: the field takes
// it, the cart totals 0 and the payment finishes with nothing paid, as long
// as the operator's cap reaches it; a centavo more is refused.
test('CartCalc: a discount at the subtotal, the free sale, within and beyond the cap', () => {
  const P = cartOf(5000, 1);
  const rules = loadPos(emptyDoc(), { id: 'u1', role: 'admin' },
    ['ui/app/counter/payment-math.js', 'ui/app/counter/cart-field-rules.js']);
  const cases = [
    // [role, settings.discountLimits, raw, field refusal, discount, total, overLimit]
    ['admin', undefined, '50,00', null, 5000, 0, false],
    ['admin', undefined, '100%', null, 5000, 0, false],
    ['admin', undefined, '50,01', `Desconto maior que o subtotal (${P.brl(5000)}): 50,01.`, 5000, 0, false],
    ['gerente', { gerente: 100 }, '50,00', null, 5000, 0, false],
    ['gerente', undefined, '50,00', null, 5000, 0, true],
    ['operador', { operador: 100 }, '100%', null, 5000, 0, false],
    ['operador', undefined, '49,99', null, 4999, 1, true],
    ['operador', { operador: 99 }, '50,00', null, 5000, 0, true],
    ['operador', { operador: 0 }, '0,00', null, 0, 5000, false],
  ];
  for (const [role, limits, raw, refusal, discount, total, over] of cases) {
    const tag = `${role} ${JSON.stringify(limits)} ${raw}`;
    assert.equal(rules.discountProblem(raw, 5000), refusal, tag);
    const settings = limits ? { discountLimits: limits } : {};
    const c = calcOf(5000, 1, { role, settings, cart: { discountRaw: raw } });
    assert.deepEqual([c.discount, c.total, c.overLimit], [discount, total, over], tag);
    if (total === 0) assert.equal(rules.payFigures(c.total, [], 0, 'dinheiro').canFinish, true, tag);
  }
});
