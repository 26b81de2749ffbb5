// Seven-digit figures in the real web view at the two small screens shops
// use: every stat card's figure is shown whole, inside its own card and the
// window, with its centavos, on each screen that shows money in cards.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage, screenshot, STATE_WAIT_MS } = require('../harness');
const { startSignedIn, resizeWindow, waitPage, settled } = require('../frame-helpers');

// A big shop's day and month: R$ 3.930.282,00 sold today with its service
// charge, a closing of R$ 248.379,50 counted short, R$ 1.297.186,70 of bills.
async function seedBigShop(driver) {
  const r = await inPage(driver, `async () => {
    const DAY = 86400000;
    const now = Date.now();
    const today = bizDayStart(now);
    const user = currentUser.id;
    db.products.push({ id: 'p1', name: 'Whisky 12 anos caixa', price: 393028200, cost: 123456789, stock: 9999999,
      minStock: 0 });
    const sale = (id, number, at, sessionId, price, service) => ({ id, number, at, sessionId,
      items: [{ productId: 'p1', name: 'Whisky 12 anos caixa', qty: 1, price, cost: 123456789 }],
      subtotal: price, discount: 0, fee: 0, service, servicePct: service ? 10 : undefined, change: 0,
      total: price + service, clientId: '', delivery: null, userId: user,
      payments: [{ method: 'dinheiro', amount: price + service }] });
    db.sessions.push({ id: 'cx0', openedAt: today - DAY, openedBy: user, opening: 0, moves: [],
      closedAt: today - 1000, closedBy: user, counted: 24837950 - 123456 });
    db.sessions.push({ id: 'cx1', openedAt: today, openedBy: user, opening: 99999999, moves: [] });
    db.sales.push(sale('v1', 1, today - DAY + 1000, 'cx0', 24837950, 0));
    db.sales.push(sale('v2', 2, today + 1000, 'cx1', 393028200, 39302820));
    db.counters.sale = 2;
    db.payables.push({ id: 'b1', supplierId: '', description: 'Importadora', amount: 129718670, due: isoDay(new Date(now)),
      paidAt: null }, { id: 'b2', supplierId: '', description: 'Frete', amount: 99999999, due: isoDay(new Date(now - 3 * DAY)),
      paidAt: null });
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

// Every stat figure of the main area once the display font is in and the
// figures are fitted: its text and what is wrong with its place.
async function figureProblems(driver) {
  const r = await inPage(driver, `async () => {
    await document.fonts.ready;
    await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
    const vw = document.documentElement.clientWidth;
    const main = document.querySelector('#main').getBoundingClientRect();
    const out = { texts: [], bad: [], pageWide: document.documentElement.scrollWidth > vw };
    for (const v of document.querySelectorAll('#main .stat .value')) {
      const card = v.closest('.stat').getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(v);
      const t = range.getBoundingClientRect();
      const text = v.textContent.replace(/\\u00a0/g, ' ').trim();
      const label = v.closest('.stat').querySelector('.label').textContent;
      out.texts.push(text);
      if (v.scrollWidth > v.clientWidth) out.bad.push([label, text, 'scrollWidth', v.scrollWidth, v.clientWidth]);
      if (t.width > 0 && (t.left < card.left - 0.5 || t.right > card.right + 0.5)) {
        out.bad.push([label, text, 'outside its card', t.right, card.right]);
      }
      if (card.right > Math.min(vw, main.right) + 0.5) out.bad.push([label, text, 'past the window', card.right, vw]);
    }
    return out;
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
  return r.ok;
}

const SCREENS = [
  // [view, figures that must be among the cards]
  ['dash', ['R$ 3.930.282,00', 'R$ 2.695.714,11', 'R$ 2.297.186,69']],
  ['cash', []],
  ['pagar', []],
  ['closings', ['R$ 248.379,50', 'R$ 1.234,56']],
  ['reports', ['R$ 393.028,20']],
  ['financeiro', []],
  ['fluxo', []],
  ['declaracao', []],
];

test('seven-digit figures fit their cards', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1366, height: 768 });
  await seedBigShop(driver);
  await settled(driver);
  for (const size of [{ width: 1366, height: 768 }, { width: 1024, height: 768 }]) {
    await resizeWindow(driver, size);
    for (const [view, want] of SCREENS) {
      await t.test(`${view} at ${size.width}×${size.height}`, async () => {
        await inPage(driver, `async () => { go(${JSON.stringify(view)}); }`);
        await waitPage(driver, `view === ${JSON.stringify(view)} && !!document.querySelector('#main .stat .value')`, STATE_WAIT_MS);
        const got = await figureProblems(driver);
        assert.deepStrictEqual(got.bad, [], JSON.stringify(got.texts));
        assert.strictEqual(got.pageWide, false, 'the page never scrolls sideways');
        for (const fig of want) assert.ok(got.texts.some((x) => x.includes(fig)), `${fig} in ${JSON.stringify(got.texts)}`);
        // Money shows its two centavo digits.
        for (const x of got.texts.filter((s) => s.includes('R$'))) assert.match(x, /R\$ [\d.]+,\d\d(?!\d)/, x);
        await screenshot(driver, `figures-${view}-${size.width}x${size.height}`);
      });
    }
  }
});
