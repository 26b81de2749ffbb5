// Money after the sale in the real web view: returns of a discounted sale
// one unit at a time, the new sale of an exchange cancelled or returned,
// goods refused at the door with the courier's settlement, and the day per
// courier late at night. Each step is checked in what the host stored
// (sales, stock, cash moves) and against the drawer's expected cash and the
// courier's cash as this test works them out from the rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { lastToast, startSignedIn, waitPage, pageValue, By, storedDoc, payCart } = require('../frame-helpers');

const OPENING = 10000;
const PRODUCTS = [
  { id: 'p1', name: 'Cerveja Artesanal IPA', barcode: '7891234567895', category: 'Cervejas', brand: '',
    price: 1000, cost: 600, stock: 40, minStock: 0, packSize: 6 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, cost: 500, stock: 40, minStock: 0, packSize: 1 },
  { id: 'p3', name: 'Whisky Doze Anos 1L', barcode: '7891000000017', category: 'Destilados', brand: '',
    price: 8100, cost: 4000, stock: 10, minStock: 0, packSize: 1 },
];
const price = (id) => PRODUCTS.find((p) => p.id === id).price;

let driver;
const nbsp = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const shown = (sel) => pageValue(driver, nbsp(`document.querySelector(${JSON.stringify(sel)}).textContent`));
const click = (sel) => driver.findElement(By.css(sel)).click();

async function type(sel, text) {
  const el = await driver.findElement(By.css(sel));
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(text);
}

// Runs "call" in the page with "sale" = the sale numbered "n".
async function onSale(n, call) {
  await driver.executeScript("document.querySelectorAll('#toast .toast').forEach((e) => e.remove());");
  const r = await inPage(driver, `async () => { const sale = db.sales.find((s) => s.number === ${n}); ${call}; return true; }`);
  assert.deepStrictEqual(r, { ok: true });
}

// Rings up "queries" (search texts) on an empty sales screen.
async function ringUp(...queries) {
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  for (const q of queries) await driver.findElement(By.css('#q')).sendKeys(q, Key.ENTER);
}

async function closeDialog() {
  await driver.executeScript('closeModal();');
}

const lastNumber = () => pageValue(driver, 'db.sales[db.sales.length - 1].number');

// The stored document with the figures the drawer and the couriers show.
async function snapshot() {
  const doc = await storedDoc(driver);
  const figures = await pageValue(driver, '({ expected: sessionSummary(openSession()).expected, owed: codPendingAll() })');
  const stock = Object.fromEntries(doc.products.map((p) => [p.id, p.stock]));
  return { doc, stock, ...figures, sale: (n) => doc.sales.find((s) => s.number === n) };
}

// Returns "units" of line "line" of sale "n" through the dialog, refunded in
// the method offered first; gives the summary line the dialog showed.
async function returnThroughDialog(n, line, units, reason) {
  await onSale(n, 'returnItemDialog(sale, () => {})');
  await waitPage(driver, "!!document.querySelector('#modal .ret-table')");
  await type(`.ret-qty[data-line="${line}"]`, String(units));
  await type('#ret_reason', reason);
  const summary = await shown('#ret_sum');
  const hint = await shown('#ret_hint');
  const methods = await pageValue(driver, "[...document.querySelectorAll('#ret_method option')].map((o) => o.value)");
  await click('#modal [data-ok]');
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
  return { summary, hint, methods };
}

// An exchange of one unit of line 0 of sale "n" for "queries", paid with the
// credit and cash for the rest. Gives the new sale's number.
async function exchangeFor(n, ...queries) {
  await onSale(n, 'exchangeDialog(sale)');
  await waitPage(driver, "!!document.querySelector('#modal .ret-table')");
  await type('.ret-qty[data-line="0"]', '1');
  await type('#ret_reason', 'Cliente trocou');
  await click('#modal [data-ok]');
  await waitPage(driver, "view === 'pdv' && !!cart.exchange");
  await ringUp(...queries);
  await payCart(driver);
  await closeDialog();
  return lastNumber();
}

// A bag of ice sold for cash, then exchanged for two beers: the credit
// pays for the ice's worth, cash for the rest. Gives the new sale's number.
async function iceExchangedForBeer() {
  await ringUp('gelo');
  await payCart(driver);
  await closeDialog();
  return exchangeFor(await lastNumber(), '2*cerveja');
}

test('money after the sale', async (t) => {
  const started = await startSignedIn(t, { width: 1280, height: 860 });
  driver = started.driver;
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.deliverers = [{ id: 'd1', name: 'Rafa' }];
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(started.admin.id)},
      opening: ${OPENING}, moves: [] });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });
  await click('#nav [data-view="pdv"]');
  // The drawer's expected cash, kept here as each step's rule says.
  let drawer = OPENING;

  await t.test('returned one unit at a time, a discounted sale gives back exactly what was paid', async () => {
    await ringUp('3*cerveja');
    await driver.executeScript(`const d = document.querySelector('#pdv_discount'); d.value = '10,00';
      d.dispatchEvent(new Event('change', { bubbles: true }));`);
    await payCart(driver);
    await closeDialog();
    const n = await lastNumber();
    const paid = 3 * price('p1') - 1000;
    drawer += paid;
    const share = Math.round(price('p1') * paid / (3 * price('p1')));
    const refunds = [share, share, paid - 2 * share];
    for (const [k, amount] of refunds.entries()) {
      const r = await returnThroughDialog(n, 0, 1, `Garrafa ${k + 1} quebrada`);
      assert.strictEqual(r.summary, `Valor a devolver: R$ ${(amount / 100).toFixed(2).replace('.', ',')}`);
      assert.deepStrictEqual(await lastToast(driver), [`Devolução registrada (R$ ${(amount / 100).toFixed(2).replace('.', ',')}).`, false]);
      drawer -= amount;
    }
    const s = await snapshot();
    const returns = s.doc.sales.filter((x) => x.ret && x.ret.ofNumber === n);
    assert.deepStrictEqual(returns.map((x) => [x.total, x.payments[0].method, x.payments[0].amount]),
      refunds.map((a) => [-a, 'dinheiro', -a]));
    assert.deepStrictEqual([s.stock.p1, s.expected, s.owed], [40, drawer, 0]);
    await onSale(n, 'returnItemDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver), ['Todos os itens desta venda já foram devolvidos.', true]);
  });

  await t.test('cancelling the new sale of an exchange gives the credit back in cash', async () => {
    const n = await iceExchangedForBeer();
    drawer += price('p2');
    const credit = price('p2');
    const cashPart = 2 * price('p1') - credit;
    drawer += cashPart;
    let s = await snapshot();
    assert.deepStrictEqual(s.sale(n).payments.map((p) => [p.method, p.amount]), [['troca', credit], ['dinheiro', cashPart]]);
    assert.strictEqual(s.expected, drawer);
    await onSale(n, 'cancelSaleDialog(sale, () => {})');
    await waitPage(driver, "!!document.querySelector('#cn_reason')");
    assert.strictEqual(await shown('.ret-points'), 'O estoque dos itens será devolvido.' +
      'Paga com R$ 15,00 de crédito de troca, que volta ao cliente em dinheiro: será registrada uma retirada de ' +
      'R$ 15,00 no caixa aberto (devolução em dinheiro).');
    await type('#cn_reason', 'Desistiu da troca');
    await click('#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    // The cancelled sale's own cash leaves the drawer with it; the credit goes out as a withdrawal.
    drawer -= cashPart + credit;
    s = await snapshot();
    assert.strictEqual(s.sale(n).canceled, true);
    const cx1 = s.doc.sessions.find((x) => x.id === 'cx1');
    assert.deepStrictEqual(cx1.moves.map((m) => [m.type, m.amount, m.note]), [['sangria', credit, `Estorno da venda #${n}`]]);
    assert.deepStrictEqual([s.stock.p1, s.stock.p2, s.expected, s.owed], [40, 40, drawer, 0]);
  });

  await t.test('returning the new sale of an exchange refunds its credit in cash', async () => {
    const n = await iceExchangedForBeer();
    drawer += price('p2');
    drawer += 2 * price('p1') - price('p2');
    const r = await returnThroughDialog(n, 0, 2, 'Não gostou');
    assert.deepStrictEqual(r.methods, ['dinheiro']);
    assert.strictEqual(r.summary, 'Valor a devolver: R$ 20,00');
    assert.strictEqual(r.hint, 'O que foi pago com crédito de troca volta em dinheiro. ' +
      'O dinheiro sai do caixa aberto: a devolução fica registrada nele e baixa o dinheiro esperado.');
    drawer -= 2 * price('p1');
    const s = await snapshot();
    const back = s.doc.sales.find((x) => x.ret && x.ret.ofNumber === n);
    assert.deepStrictEqual(back.payments.map((p) => [p.method, p.amount]), [['dinheiro', -2 * price('p1')]]);
    assert.deepStrictEqual([s.stock.p1, s.stock.p2, s.expected, s.owed], [40, 40, drawer, 0]);
  });

  await t.test('goods refused at the door: the courier brings the cash less the refund', async () => {
    await ringUp('whisky', 'gelo');
    await click('#pdv_delivery');
    await waitPage(driver, "!!document.querySelector('.pdv-delivery #dl_address')");
    await driver.findElement(By.css('#dl_address')).sendKeys('Rua das Flores, 12');
    await driver.executeScript(`const s = document.querySelector('#dl_courier'); s.value = 'd1';
      s.dispatchEvent(new Event('change', { bubbles: true }));`);
    await click('#dl_cod');
    await payCart(driver, '10000');
    await closeDialog();
    const n = await lastNumber();
    const total = price('p3') + price('p2');
    drawer += total;
    let s = await snapshot();
    assert.deepStrictEqual([s.sale(n).total, s.sale(n).change, s.owed], [total, 10000 - total, total]);
    await click('#nav [data-view="deliveries"]');
    await waitPage(driver, "view === 'deliveries' && !!document.querySelector('.dlv-list')");
    const id = s.sale(n).id;
    await click(`[data-action="next"][data-id="${id}"]`);
    await waitPage(driver, `db.sales.find((x) => x.id === '${id}').delivery.status === 'em rota'`);
    await click(`[data-action="next"][data-id="${id}"]`);
    await waitPage(driver, `db.sales.find((x) => x.id === '${id}').delivery.status === 'entregue'`);
    await returnThroughDialog(n, 1, 1, 'Recusado na porta');
    drawer -= price('p2');
    const owed = total - price('p2');
    await inPage(driver, "async () => { renderDeliveries(document.querySelector('#main')); }");
    assert.deepStrictEqual(await pageValue(driver, nbsp("[...document.querySelectorAll('.dlv-cod tbody td')]" +
      ".slice(0, 3).map((td) => td.textContent).join(' | ')")), 'Rafa | R$ 0,00 | R$ 81,00');
    s = await snapshot();
    assert.deepStrictEqual([s.stock.p3, s.stock.p2, s.expected, s.owed], [9, 40, drawer, owed]);
    await click('.dlv-cod [data-action="settle"]');
    await waitPage(driver, "!!document.querySelector('#st_got')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#st_got').value"), '81,00');
    await click('#st_ok');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Acerto registrado.', false]);
    s = await snapshot();
    assert.deepStrictEqual(s.sale(n).delivery.settled.owed, owed);
    assert.strictEqual('diff' in s.sale(n).delivery.settled, false);
    assert.deepStrictEqual([s.expected, s.owed], [drawer, 0]);
    await click('#nav [data-view="pdv"]');
  });

  await t.test('at 00:33 the day per courier still holds the night\'s deliveries', async () => {
    const day = new Date();
    day.setDate(day.getDate() - 7);
    const at = (dayShift, h, m) => new Date(day.getFullYear(), day.getMonth(), day.getDate() + dayShift, h, m).getTime();
    const now = at(0, 0, 33);
    const night = [
      { id: 'n1', at: at(-1, 23, 0), fee: 700, deliverer: 'Rafa' },
      { id: 'n2', at: at(0, 0, 10), fee: 500 },
      { id: 'n3', at: at(-1, 5, 50), fee: 900, deliverer: 'Rafa' },
      { id: 'n4', at: at(0, 6, 0), fee: 300, deliverer: 'Rafa' },
    ];
    // The business day of 00:33 began at 06:00 the day before and ends at 06:00.
    const from = at(-1, 6, 0);
    const to = at(0, 6, 0);
    const want = new Map();
    for (const d of night.filter((x) => x.at >= from && x.at < to)) {
      const name = d.deliverer || 'Sem entregador';
      const g = want.get(name) || [name, 0, 0];
      want.set(name, [name, g[1] + 1, g[2] + d.fee]);
    }
    const rows = await inPage(driver, `async () => {
      for (const d of ${JSON.stringify(night)}) {
        db.sales.push({ id: d.id, number: 900 + db.sales.length, at: d.at, sessionId: 'old', items: [], subtotal: 0,
          discount: 0, fee: d.fee, service: 0, servicePct: 0, total: d.fee, change: 0, clientId: '', userId: '',
          commissionPct: 0, payments: [{ method: 'pix', amount: d.fee, installments: 1, feePct: 0 }],
          delivery: Object.assign({ address: 'Rua ' + d.id, status: 'entregue' }, d.deliverer ? { delivererId: 'd1', deliverer: d.deliverer } : {}) });
      }
      const realNow = Date.now;
      Date.now = () => ${now};
      try {
        renderDeliveries(document.querySelector('#main'));
      } finally {
        Date.now = realNow;
      }
      return [...document.querySelectorAll('.dlv-today tbody tr')].map((r) => [...r.cells].map((c) => c.textContent));
    }`);
    const money = (c) => `R$ ${(c / 100).toFixed(2).replace('.', ',')}`;
    assert.deepStrictEqual(rows.ok.map((r) => r.map((c) => c.replace(/\u00a0/g, ' '))),
      [...want.values()].sort((a, b) => a[0].localeCompare(b[0], 'pt-BR')).map(([name, n, fees]) => [name, String(n), money(fees)]));
    await inPage(driver, "async () => { db.sales = db.sales.filter((s) => !/^n\\d$/.test(s.id)); }");
  });
});
