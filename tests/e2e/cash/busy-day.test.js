// A busy shop day in the real web view: 80 sales, where the fifth is
// found by its number and returned and another cancelled from the reports;
// promotional units given back and the promotion figures read against the
// stored sales; the report printed whole from its frame; the closing's Z
// reprinted a day later.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage } = require('../harness');
const { PERSON_GAP_MS } = require('../person-keys');
const { startSignedIn, waitPage, pageValue, settled, storedDoc, click, typeInto, dropToasts, setPageClock, setDate } =
  require('../frame-helpers');

const SALES = 80;
const PAPER_PRODUCTS = 500;
const PROMO_SALE = 40;
const PIX_SALE = 12;

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const text = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const modalText = (driver) => pageValue(driver, text("document.querySelector('#modal').textContent"));
// The rows under "css" as their cells' texts joined by ";".
const rowTexts = (driver, css) => pageValue(driver, `[...document.querySelectorAll(${JSON.stringify(css)})]
  .map((r) => [...r.cells].map((c) => c.textContent).join(';').replace(/\\u00a0/g, ' '))`);
const rows = (driver, cls) => rowTexts(driver, `.${cls} tbody tr`);
const money = async (driver, cents) => (await pageValue(driver, `brl(${cents})`)).replace(/\u00a0/g, ' ');

// Types "keys" into the focused field as a quick hand does, PERSON_GAP_MS
// apart, then Enter (keys at a reader's pace would be a read, which the
// program takes for a code and refuses in this field).
async function quickType(driver, keys) {
  for (const k of keys) {
    await driver.actions().sendKeys(k).perform();
    await pause(PERSON_GAP_MS);
  }
  await driver.actions().sendKeys('\uE007').perform();
}

// 80 sales since the business day began, one cash sale of two beers each,
// but for sale 12 paid by Pix and sale 40 of three vodkas on promotion; an
// older return record (before returns carried the promotion mark) gave
// one of those vodkas back.
async function seedBusyDay(driver) {
  const r = await inPage(driver, `async () => {
    const t0 = bizDayStart(Date.now()) + 1000;
    db.products.push(
      { id: 'p1', name: 'Cerveja lata', price: 1000, cost: 600, stock: 500, minStock: 0 },
      { id: 'p2', name: 'Vodka 1L', price: 4500, cost: 2500, stock: 50, minStock: 0 });
    db.sessions.push({ id: 'cx1', openedAt: t0 - 500, openedBy: currentUser.id, opening: 10000, moves: [] });
    const base = { discount: 0, fee: 0, service: 0, change: 0, clientId: '', delivery: null, sessionId: 'cx1',
      userId: currentUser.id };
    for (let n = 1; n <= ${SALES}; n++) {
      const promo = n === ${PROMO_SALE};
      const items = promo
        ? [{ productId: 'p2', name: 'Vodka 1L', cost: 2500, listPrice: 4500, qty: 3, price: 4000, promo: true }]
        : [{ productId: 'p1', name: 'Cerveja lata', cost: 600, qty: 2, price: 1000 }];
      const total = items.reduce((t, it) => t + it.qty * it.price, 0);
      db.sales.push({ ...base, id: 'v' + n, number: n, at: t0 + n * 1000, items, subtotal: total, total,
        payments: [{ method: n === ${PIX_SALE} ? 'pix' : 'dinheiro', amount: total }] });
    }
    db.sales.push({ ...base, id: 'old-ret', number: ${SALES + 1}, at: t0 + ${SALES + 1} * 1000,
      items: [{ productId: 'p2', name: 'Vodka 1L', cost: 2500, qty: -1, price: 4000 }], subtotal: -4000, total: -4000,
      payments: [{ method: 'dinheiro', amount: -4000 }],
      ret: { of: 'v${PROMO_SALE}', ofNumber: ${PROMO_SALE}, reason: 'antiga', toStock: true, lines: [{ i: 0, qty: 1 }], by: '' } });
    db.counters.sale = ${SALES + 1};
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

async function openReports(driver) {
  await inPage(driver, "async () => { go('reports'); }");
  await waitPage(driver, "view === 'reports' && !!document.querySelector('.rep-sales')");
}

// Types "number" into the find field at reader pace and waits for its row.
async function findSale(driver, number) {
  await click(driver, '#rp_find');
  await quickType(driver, String(number));
  await waitPage(driver, `(() => { const r = document.querySelector('.rep-sales tr.found');
    return !!r && r.cells[0].textContent.startsWith('#${number}'); })()`);
}

// Opens the cancel dialog of the found sale; with "reason" cancels it
// there. Returns the dialog's text as it opened.
async function cancelFound(driver, reason = null) {
  await click(driver, '.rep-sales tr.found [data-action="cancel"]');
  await waitPage(driver, "!!document.querySelector('#cn_reason')");
  const said = await modalText(driver);
  if (reason === null) {
    await click(driver, '#modal [data-close]');
  } else {
    await typeInto(driver, '#cn_reason', reason);
    await click(driver, '#modal [data-ok]');
  }
  return said;
}

// Whether the found row lies within the visible part of the main area.
const foundInView = (driver) => pageValue(driver, `(() => {
  const main = document.querySelector('#main').getBoundingClientRect();
  const r = document.querySelector('.rep-sales tr.found').getBoundingClientRect();
  return r.top >= main.top && r.bottom <= main.bottom;
})()`);

// The stored sales of the business day holding "now" (not cancelled).
function todaysSales(doc, from, to) {
  return doc.sales.filter((s) => !s.canceled && s.at >= from && s.at <= to);
}

// The promotion lines of "sales" by the rule: lines sold on promotion, and
// the lines of returns that gave promotional units back (a return's own
// mark, else the returned sale's line).
function promoLines(sales, all) {
  const out = [];
  for (const s of sales) {
    s.items.forEach((it, k) => {
      if (it.promo) out.push(it);
      else if (s.ret) {
        const src = all.find((x) => x.id === s.ret.of);
        const line = src && src.items[s.ret.lines[k].i];
        if (line && line.promo) out.push({ ...it, listPrice: line.listPrice });
      }
    });
  }
  return out;
}

test('a busy day at the back office', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1280, height: 800 });
  await seedBusyDay(driver);
  await settled(driver);
  const day = await pageValue(driver, '(() => { const k = businessDate(); return businessBounds(k, k); })()');

  await t.test('every sale of the day is listed as the table scrolls; the fifth is found by its number and returned', async () => {
    await openReports(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('.rep-sales tbody tr').length"), 40);
    await waitPage(driver, `(() => {
      document.querySelector('#main').scrollTop += 600;
      return document.querySelectorAll('.rep-sales tbody tr').length === ${SALES + 1};
    })()`, 20000);
    const numbers = (await rows(driver, 'rep-sales')).map((r) => Number(/^#(\d+)/.exec(r)[1]));
    assert.deepStrictEqual(numbers, Array.from({ length: SALES + 1 }, (_, i) => SALES + 1 - i));

    await inPage(driver, "async () => { document.querySelector('#main').scrollTop = 0; }");
    await findSale(driver, 5);
    assert.strictEqual(await foundInView(driver), true);
    // The Enter that found it opened nothing; the focus waits on its actions.
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    assert.strictEqual(await pageValue(driver, "document.activeElement.closest('tr').classList.contains('found')"), true);
    await click(driver, '.rep-sales tr.found [data-action="ret"]');
    await waitPage(driver, "!!document.querySelector('#modal .ret-qty')");
    await typeInto(driver, '#modal .ret-qty', '1');
    await typeInto(driver, '#ret_reason', 'garrafa estourada');
    await waitPage(driver, "document.querySelector('#ret_sum').textContent.startsWith('Valor a devolver')");
    assert.strictEqual(await pageValue(driver, text("document.querySelector('#ret_sum').textContent")),
      `Valor a devolver: ${await money(driver, 1000)}`);
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, `db.sales.some((s) => s.ret && s.ret.of === 'v5')`);

    const doc = await storedDoc(driver);
    const ret = doc.sales.find((s) => s.ret && s.ret.of === 'v5');
    assert.deepStrictEqual([ret.number, ret.total, ret.payments, ret.items.map((i) => [i.productId, i.qty, i.price])],
      [SALES + 2, -1000, [{ method: 'dinheiro', amount: -1000 }], [['p1', -1, 1000]]]);
    assert.deepStrictEqual(ret.ret.lines, [{ i: 0, qty: 1 }]);
    assert.strictEqual(doc.products.find((p) => p.id === 'p1').stock, 501);
  });

  await t.test('a Pix sale is found and cancelled; the dialog says the refund is made outside', async () => {
    await openReports(driver);
    await dropToasts(driver);
    await findSale(driver, PIX_SALE);
    assert.match(await cancelFound(driver),
      new RegExp(`Pago em PIX ${(await money(driver, 2000)).replace('$', '\\$')}: o estorno em si \\(cartão, Pix\\) você faz fora do sistema\\.`));
    // A cash sale has no such point.
    await findSale(driver, 7);
    assert.doesNotMatch(await cancelFound(driver), /estorno em si/);

    await findSale(driver, PIX_SALE);
    await cancelFound(driver, 'cliente desistiu');
    await waitPage(driver, `db.sales.find((s) => s.id === 'v${PIX_SALE}').canceled === true`);
    const doc = await storedDoc(driver);
    const v = doc.sales.find((s) => s.id === `v${PIX_SALE}`);
    assert.deepStrictEqual([v.canceled, v.canceledBy, v.cancelReason], [true, admin.id, 'cliente desistiu']);
    // A number no sale has is said so, and the next number typed replaces it.
    await click(driver, '#rp_find');
    await quickType(driver, '999');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent === 'Venda nº 999 não encontrada.')");
    await quickType(driver, '9');
    await waitPage(driver, `(() => { const r = document.querySelector('.rep-sales tr.found');
      return !!r && r.cells[0].textContent.startsWith('#9') && document.querySelector('#rp_find').value === ''; })()`);
  });

  await t.test('a promotional unit given back lowers the dashboard and the report figures', async () => {
    await openReports(driver);
    await findSale(driver, PROMO_SALE);
    await click(driver, '.rep-sales tr.found [data-action="ret"]');
    await waitPage(driver, "!!document.querySelector('#modal .ret-qty')");
    await typeInto(driver, '#modal .ret-qty', '1');
    await typeInto(driver, '#ret_reason', 'lacre violado');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, `db.sales.filter((s) => s.ret && s.ret.of === 'v${PROMO_SALE}').length === 2`);

    const doc = await storedDoc(driver);
    const fresh = doc.sales.filter((s) => s.ret && s.ret.of === `v${PROMO_SALE}`).at(-1);
    assert.deepStrictEqual(fresh.items.map((i) => [i.qty, i.promo, i.listPrice]), [[-1, true, 4500]]);
    const lines = promoLines(todaysSales(doc, day.start, day.end), doc.sales);
    const units = lines.reduce((t, l) => t + l.qty, 0);
    const revenue = lines.reduce((t, l) => t + l.qty * l.price, 0);
    const foregone = lines.reduce((t, l) => t + (l.listPrice - l.price) * l.qty, 0);
    const profit = lines.reduce((t, l) => t + l.qty * l.price - l.qty * l.cost, 0);
    assert.deepStrictEqual([units, revenue, foregone], [3 - 2, 4000, 500]);

    await openReports(driver);
    assert.deepStrictEqual(await rows(driver, 'rep-promo'),
      [`Vodka 1L;${units};—;${await money(driver, revenue)};${await money(driver, foregone)};${await money(driver, profit)}`]);
    const cards = await pageValue(driver,
      text("[...document.querySelectorAll('#rp_promo .stat')].map((c) => c.textContent).join('|')"));
    assert.strictEqual(cards, `Unidades em promoção${units}|Receita em promoção${await money(driver, revenue)}|` +
      `Deixou de ganhar${await money(driver, foregone)}|Lucro nas promoções${await money(driver, profit)}`);

    await inPage(driver, "async () => { go('dash'); }");
    await waitPage(driver, "view === 'dash' && !!document.querySelector('.dash-best')");
    const dayRows = await rowTexts(driver, 'tr');
    assert.ok(dayRows.includes(`Em promoção;${units} un. · ${await money(driver, revenue)}`), dayRows.join('\n'));
  });

  await t.test('an exchange whose new sale is cancelled leaves one drawer line: the cash withdrawal', async () => {
    const r = await inPage(driver, `async () => {
      const base = { discount: 0, fee: 0, service: 0, change: 0, clientId: '', delivery: null, sessionId: 'cx1',
        userId: currentUser.id, at: Date.now() };
      const ret = db.counters.sale + 1;
      db.counters.sale += 2;
      db.sales.push(
        { ...base, id: 'xr', number: ret, items: [{ productId: 'p1', name: 'Cerveja lata', cost: 600, qty: -1, price: 1000 }],
          subtotal: -1000, total: -1000, payments: [{ method: 'troca', amount: -1000 }],
          ret: { of: 'v3', ofNumber: 3, reason: 'troca', toStock: true, exchange: true, lines: [{ i: 0, qty: 1 }], by: '' } },
        { ...base, id: 'xn', number: ret + 1, items: [{ productId: 'p2', name: 'Vodka 1L', cost: 2500, qty: 1, price: 1000 }],
          subtotal: 1000, total: 1000, payments: [{ method: 'troca', amount: 1000 }] });
      save();
      if (!(await flushSave())) throw new Error('save failed');
    }`);
    assert.ok('ok' in r, JSON.stringify(r));
    await openReports(driver);
    await findSale(driver, await pageValue(driver, "db.sales.find((s) => s.id === 'xn').number"));
    assert.match(await cancelFound(driver, 'desistiu da troca'), /será registrada uma retirada de R\$ 10,00 no caixa aberto/);
    await waitPage(driver, "db.sales.find((s) => s.id === 'xn').canceled === true");
    const doc = await storedDoc(driver);
    const moves = doc.sessions.find((s) => s.id === 'cx1').moves;
    assert.deepStrictEqual(moves.map((m) => [m.type, m.amount]), [['sangria', 1000]]);

    await inPage(driver, "async () => { go('cash'); }");
    await waitPage(driver, "view === 'cash' && !!document.querySelector('.cash-screen')");
    const lines = await rowTexts(driver, '.cash-screen tr');
    assert.ok(!lines.some((l) => l.includes('Crédito de troca')), lines.join('\n'));
    assert.ok(lines.includes(`Sangrias;${await money(driver, -1000)}`), lines.join('\n'));
  });

  await t.test('the printed report holds every row of its long tables', async () => {
    const r = await inPage(driver, `async () => {
      const items = [];
      for (let i = 0; i < ${PAPER_PRODUCTS}; i++) {
        const p = { id: 'x' + i, name: 'Item ' + String(i).padStart(3, '0'), price: 100000 - i * 100, cost: 10, stock: 5 };
        db.products.push(p);
        items.push({ productId: p.id, name: p.name, qty: 1, price: p.price, cost: p.cost });
      }
      const total = items.reduce((t, it) => t + it.price, 0);
      db.counters.sale += 1;
      db.sales.push({ id: 'big', number: db.counters.sale, at: Date.now(), sessionId: 'cx1', items, subtotal: total,
        discount: 0, fee: 0, service: 0, change: 0, total, clientId: '', delivery: null, userId: currentUser.id,
        payments: [{ method: 'pix', amount: total }] });
      save();
      if (!(await flushSave())) throw new Error('save failed');
    }`);
    assert.ok('ok' in r, JSON.stringify(r));
    await openReports(driver);
    const shownAbc = await pageValue(driver, "document.querySelectorAll('.rep-abc tbody tr').length");
    assert.ok(shownAbc < PAPER_PRODUCTS, `the screen draws ${shownAbc} rows first`);
    await inPage(driver, `async () => {
      window.printedReports = [];
      document.querySelector('[data-action="printReport"]').click();
      const f = document.getElementById('print-frame');
      f.contentWindow.print = () => {
        const d = f.contentDocument;
        const names = (cls, col) => [...d.querySelectorAll('.' + cls + ' tbody tr')].map((r) => r.cells[col].textContent);
        printedReports.push({ abc: names('rep-abc', 1), sales: names('rep-sales', 0),
          laidOut: [...d.querySelectorAll('.rep-abc tbody tr')].every((r) => r.getBoundingClientRect().height > 0),
          buttons: [...d.querySelectorAll('button')].filter((b) => getComputedStyle(b).display !== 'none').length });
      };
    }`);
    await waitPage(driver, 'printedReports.length === 1');
    const [paper] = await pageValue(driver, 'printedReports');
    const doc = await storedDoc(driver);
    const sold = todaysSales(doc, day.start, day.end);
    // The ABC rows are every product sold in the period, by revenue.
    const revenue = new Map();
    for (const s of sold) for (const it of s.items) revenue.set(it.name, (revenue.get(it.name) || 0) + it.qty * it.price);
    assert.strictEqual(paper.abc.length, revenue.size);
    assert.deepStrictEqual(paper.abc.filter((n) => n.startsWith('Item ')),
      Array.from({ length: PAPER_PRODUCTS }, (_, i) => `Item ${String(i).padStart(3, '0')}`));
    assert.strictEqual(paper.sales.length, sold.length);
    assert.strictEqual(paper.laidOut, true);
    assert.strictEqual(paper.buttons, 0);
  });

  await t.test('the Z shown at the closing, and reprinted a day later with the closing time', async () => {
    await inPage(driver, "async () => { go('cash'); }");
    await waitPage(driver, "view === 'cash' && !!document.querySelector('.cash-screen [data-action=\"close\"]')");
    await click(driver, '.cash-screen [data-action="close"]');
    await waitPage(driver, "!!document.querySelector('#cl_counted')");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!!document.querySelector('#modal .rc')");
    const head = () => pageValue(driver, text("document.querySelector('#modal .rc .meta').innerText"));
    const doc = await storedDoc(driver);
    const closed = doc.sessions.find((s) => s.id === 'cx1');
    const stamp = (await pageValue(driver, `fmtDate(${closed.closedAt})`)).replace(/\u00a0/g, ' ');
    assert.strictEqual(await head(), `FECHAMENTO (Z)\n${stamp}`);
    // The drawer's bleed line and difference use the money format's minus.
    const bleed = await pageValue(driver, text("[...document.querySelectorAll('#modal .rc .row')].find((r) => r.textContent.startsWith('Sangrias')).lastChild.textContent"));
    assert.strictEqual(bleed, await money(driver, -1000));
    await click(driver, '#modal [data-close]');

    const later = closed.closedAt + 86400000 + 5 * 60000;
    await setPageClock(driver, later);
    await inPage(driver, "async () => { go('closings'); }");
    await waitPage(driver, `!!document.querySelector('.closings-table [data-action="view"][data-id="cx1"]')`);
    await click(driver, '.closings-table [data-action="view"][data-id="cx1"]');
    await waitPage(driver, "!!document.querySelector('#modal .rc')");
    const again = (await pageValue(driver, `fmtDate(${later})`)).replace(/\u00a0/g, ' ');
    // The receipt's head is set in capitals.
    assert.strictEqual(await head(), `FECHAMENTO (Z)\n${stamp}\nREIMPRESSÃO EM ${again}`);
    await inPage(driver, `async () => {
      window.printedZ = [];
      document.querySelector('#modal [data-action="print"]').click();
      const f = document.getElementById('print-frame');
      f.contentWindow.print = () => printedZ.push(f.contentDocument.querySelector('.rc .meta').innerText);
    }`);
    await waitPage(driver, 'printedZ.length === 1');
    assert.deepStrictEqual((await pageValue(driver, 'printedZ')).map((s) => s.replace(/\u00a0/g, ' ')),
      [`FECHAMENTO (Z)\n${stamp}\nREIMPRESSÃO EM ${again}`]);
    await click(driver, '#modal [data-close]');
  });

  await t.test('a sale found by its number from another period brings its day up', async () => {
    await openReports(driver);
    await setDate(driver, 'rp_from', '2001-01-01');
    await setDate(driver, 'rp_to', '2001-01-01');
    await waitPage(driver, "rep.to === '2001-01-01' && !!document.querySelector('#rp_find')");
    await findSale(driver, 5);
    const soldOn = await pageValue(driver, "businessDate(db.sales.find((s) => s.id === 'v5').at)");
    assert.deepStrictEqual(await pageValue(driver, '[rep.from, rep.to]'), [soldOn, soldOn]);
    assert.strictEqual(await foundInView(driver), true);
  });
});
