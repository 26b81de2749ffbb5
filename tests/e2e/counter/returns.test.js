// Returns, exchanges and cancellations in the real web view: a manager
// returns part of a sale to stock, exchanges an item for a new product and
// cancels a sale of a closed drawer; the host stores each record with its
// stock moves and cash withdrawal, and refuses what an operator, or a
// manager the administrator did not allow, tries to change.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, callCommand, screenshot } = require('../harness');
const { lastToast, ADMIN_PIN, startSignedIn, seedOperator, waitPage, pageValue, signIn, settled, By, painted } = require('../frame-helpers');

const MANAGER_PIN = '975310';
const OP_PIN = '135790';
const DAY = 86400000;
const PRODUCTS = [
  { id: 'p1', name: 'Cerveja Artesanal IPA', barcode: '7891234567895', category: 'Cervejas', brand: '',
    price: 1000, cost: 600, stock: 40, minStock: 0, packSize: 6 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, cost: 500, stock: 10, minStock: 0, packSize: 1 },
];

// Yesterday's closed drawer and its cash sale #1 of one bag of ice.
function earlierDrawer(now, adminId) {
  const at = now - DAY;
  return {
    session: { id: 'cx0', openedAt: at - 3600000, openedBy: adminId, opening: 0, moves: [], counted: 1500,
      expectedAtClose: 1500, closedAt: at + 3600000, closedBy: adminId },
    sale: { id: 'v0', number: 1, at, sessionId: 'cx0',
      items: [{ productId: 'p2', name: 'Gelo em cubos 5kg', cost: 500, qty: 1, price: 1500 }],
      subtotal: 1500, discount: 0, fee: 0, service: 0, servicePct: 0, total: 1500,
      payments: [{ method: 'dinheiro', amount: 2000, installments: 1, feePct: 0 }], change: 500,
      delivery: null, clientId: '', userId: adminId, commissionPct: 0 },
  };
}

async function seedShop(driver, adminId) {
  const r = await inPage(driver, `async () => {
    const old = ${JSON.stringify(earlierDrawer(Date.now(), adminId))};
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.sessions.push(old.session, { id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 0, moves: [] });
    db.sales.push(old.sale);
    db.counters.sale = 1;
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(r, { ok: true });
  await seedOperator(driver, { id: 'g1', name: 'Gil', role: 'gerente', commissionPct: 0 }, MANAGER_PIN);
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
}

let driver = null;
const nbsp = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const shown = (sel) => pageValue(driver, nbsp(`document.querySelector(${JSON.stringify(sel)}).textContent`));
const click = (sel) => driver.findElement(By.css(sel)).click();

async function clearToasts() {
  await driver.executeScript("document.querySelectorAll('#toast .toast').forEach((e) => e.remove());");
}

async function type(sel, text) {
  const el = await driver.findElement(By.css(sel));
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(text);
}

// Runs page expression "call" (a dialog call on sale number "n", held as "sale").
async function openOn(n, call) {
  await clearToasts();
  const r = await inPage(driver, `async () => {
    const sale = db.sales.find((s) => s.number === ${n});
    window.afterDialog = 0;
    ${call};
    return true;
  }`);
  assert.deepStrictEqual(r, { ok: true });
}

async function stored() {
  await settled(driver);
  const r = await callCommand(driver, 'load_db');
  return typeof r.ok === 'string' ? JSON.parse(r.ok) : r.ok;
}

const stockOf = (doc, id) => doc.products.find((p) => p.id === id).stock;
const saleNo = (doc, n) => doc.sales.find((s) => s.number === n);

async function switchTo(id, pin) {
  await inPage(driver, 'async () => { await logout(); }');
  await signIn(driver, id, pin);
}

// Ring up "query" on the sales screen and pay what is missing in the field.
async function ringUpAndPay(query) {
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  await driver.findElement(By.css('#q')).sendKeys(query, Key.ENTER);
  await click('[data-action="pay"]');
  await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
}

test('returns, exchanges and cancellations', async (t) => {
  const started = await startSignedIn(t, { width: 1280, height: 860 });
  driver = started.driver;
  const admin = started.admin;
  await seedShop(driver, admin.id);

  await t.test('a sale of 3 with a discount is finished at the counter', async () => {
    await click('#nav [data-view="pdv"]');
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await driver.findElement(By.css('#q')).sendKeys('3*cerveja', Key.ENTER);
    await driver.executeScript(`const d = document.querySelector('#pdv_discount'); d.value = '3,00';
      d.dispatchEvent(new Event('change', { bubbles: true }));`);
    await click('[data-action="pay"]');
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await type('#pay_amount', '5000');
    await click('#pay_finish');
    await waitPage(driver, "db.sales.some((s) => s.number === 2)");
    await driver.executeScript('closeModal();');
    const doc = await stored();
    assert.deepStrictEqual([saleNo(doc, 2).total, saleNo(doc, 2).change, stockOf(doc, 'p1')], [2700, 2300, 37]);
  });

  await t.test('a manager returns one unit to stock; the money leaves the drawer', async () => {
    await switchTo('g1', MANAGER_PIN);
    await openOn(2, 'returnItemDialog(sale, () => { window.afterDialog++; })');
    await waitPage(driver, "!!document.querySelector('#modal .ret-table')");
    assert.strictEqual(await shown('#modal h2'), 'Devolver item da venda #2×');
    assert.deepStrictEqual(await pageValue(driver, nbsp("[...document.querySelectorAll('.ret-table tbody td')]" +
      ".map((td) => td.textContent).slice(0, 3).join(' | ')")), 'Cerveja Artesanal IPA | R$ 10,00 | 3');
    assert.strictEqual(await shown('#ret_sum'), 'Informe a quantidade de pelo menos um item.');
    await type('.ret-qty[data-line="0"]', '9');
    assert.strictEqual(await pageValue(driver, "document.querySelector('.ret-qty').value"), '3');
    assert.strictEqual(await shown('#ret_sum'), 'Valor a devolver: R$ 27,00');
    await type('.ret-qty[data-line="0"]', '1');
    assert.strictEqual(await shown('#ret_sum'), 'Valor a devolver: R$ 9,00');
    assert.strictEqual(await shown('#ret_hint'),
      'O dinheiro sai do caixa aberto: a devolução fica registrada nele e baixa o dinheiro esperado.');
    await type('#ret_reason', 'ok');
    await click('#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe o motivo da devolução.', true]);
    await type('#ret_reason', 'Garrafa com defeito');
    // The last keys are in the field; two frames later they are painted.
    await waitPage(driver, "document.querySelector('#ret_reason').value === 'Garrafa com defeito'");
    await painted(driver);
    await screenshot(driver, 'returns-dialog');
    await click('#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Devolução registrada (R$ 9,00).', false]);
    assert.strictEqual(await pageValue(driver, 'afterDialog'), 1);
    const doc = await stored();
    const r = saleNo(doc, 3);
    assert.deepStrictEqual(r.ret, { of: saleNo(doc, 2).id, ofNumber: 2, reason: 'Garrafa com defeito', toStock: true,
      lines: [{ i: 0, qty: 1 }], by: 'g1' });
    assert.deepStrictEqual([r.total, r.payments, r.items[0].qty, r.items[0].cost], [-900,
      [{ method: 'dinheiro', amount: -900, feePct: 0 }], -1, 600]);
    assert.strictEqual(stockOf(doc, 'p1'), 38);
    const move = doc.stockMoves.find((m) => m.saleId === r.id);
    assert.deepStrictEqual([move.productId, move.qty, move.type, move.note], ['p1', 1, 'estorno', 'Devolução da venda #2']);
    assert.strictEqual(await pageValue(driver, "sessionSummary(openSession()).cashIn"), 2700 - 900);
  });

  await t.test('an exchange turns one unit into credit for a new product', async () => {
    await openOn(2, 'exchangeDialog(sale)');
    await waitPage(driver, "!!document.querySelector('#modal .ret-table')");
    assert.strictEqual(await shown('#modal h2'), 'Trocar item da venda #2×');
    await type('.ret-qty[data-line="0"]', '1');
    assert.strictEqual(await shown('#ret_sum'), 'Crédito da troca: R$ 9,00');
    await type('#ret_reason', 'Cliente preferiu gelo');
    await click('#modal [data-ok]');
    await waitPage(driver, "view === 'pdv' && !!cart.exchange");
    assert.deepStrictEqual(await lastToast(driver),
      ['Troca: crédito de R$ 9,00. Adicione os produtos novos e finalize a venda.', false]);
    await ringUpAndPay('gelo');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_amount').value"), '6,00');
    await click('#pay_finish');
    await waitPage(driver, "db.sales.some((s) => s.number === 5)");
    await driver.executeScript('closeModal();');
    const doc = await stored();
    const [r, sale] = [saleNo(doc, 4), saleNo(doc, 5)];
    assert.deepStrictEqual([r.ret.exchange, r.ret.reason, r.ret.lines, r.payments, r.total],
      [true, 'Troca: Cliente preferiu gelo', [{ i: 0, qty: 1 }], [{ method: 'troca', amount: -900 }], -900]);
    assert.deepStrictEqual(sale.exch, { of: saleNo(doc, 2).id, ofNumber: 2 });
    assert.deepStrictEqual(sale.payments.map((p) => [p.method, p.amount]), [['troca', 900], ['dinheiro', 600]]);
    assert.deepStrictEqual([stockOf(doc, 'p1'), stockOf(doc, 'p2')], [39, 9]);
    assert.ok(doc.auditLog.some((a) => a.action.startsWith('Troca: devolução #4 da venda #2')));
  });

  await t.test('cancelling a sale of a closed drawer, with its reason', async () => {
    await openOn(2, 'cancelSaleDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver),
      ['Esta venda teve itens devolvidos e não pode mais ser cancelada inteira.', true]);
    await openOn(1, 'cancelSaleDialog(sale, () => { window.afterDialog++; })');
    await waitPage(driver, "!!document.querySelector('#cn_reason')");
    assert.strictEqual(await shown('#modal h2'), 'Cancelar venda #1×');
    assert.strictEqual(await shown('.ret-points'), 'O estoque dos itens será devolvido.' +
      'Venda de um caixa já fechado: será registrada uma retirada de R$ 15,00 no caixa aberto (devolução em dinheiro).');
    await type('#cn_reason', 'x');
    await click('#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe o motivo do cancelamento.', true]);
    await type('#cn_reason', 'Cobrado em dobro');
    await click('#modal [data-ok]');
    await waitPage(driver, 'afterDialog === 1');
    assert.deepStrictEqual(await lastToast(driver), ['Venda #1 cancelada.', false]);
    const doc = await stored();
    const v0 = saleNo(doc, 1);
    assert.deepStrictEqual([v0.canceled, v0.cancelReason, v0.canceledBy, typeof v0.canceledAt],
      [true, 'Cobrado em dobro', 'g1', 'number']);
    const cx1 = doc.sessions.find((s) => s.id === 'cx1');
    assert.deepStrictEqual(cx1.moves.map((m) => [m.type, m.amount, m.note, m.by]),
      [['sangria', 1500, 'Estorno da venda #1', 'g1']]);
    assert.strictEqual(stockOf(doc, 'p2'), 10);
    assert.ok(doc.stockMoves.some((m) => m.saleId === 'v0' && m.type === 'estorno' && m.qty === 1));
    await openOn(1, 'cancelSaleDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver), ['Esta venda já foi cancelada.', true]);
  });

  await t.test('the new sale of an exchange refunds its credit in cash, never as credit', async () => {
    await openOn(5, 'returnItemDialog(sale, () => {})');
    await waitPage(driver, "!!document.querySelector('#modal .ret-table')");
    assert.deepStrictEqual(await pageValue(driver, "[...document.querySelectorAll('#ret_method option')]" +
      '.map((o) => o.value)'), ['dinheiro']);
    await type('.ret-qty[data-line="0"]', '1');
    await type('#ret_reason', 'Derreteu');
    assert.strictEqual(await shown('#ret_sum'), 'Valor a devolver: R$ 15,00');
    assert.strictEqual(await shown('#ret_hint'), 'O que foi pago com crédito de troca volta em dinheiro. ' +
      'O dinheiro sai do caixa aberto: a devolução fica registrada nele e baixa o dinheiro esperado.');
    await click('#modal [data-close]');
    assert.strictEqual((await stored()).sales.some((s) => s.ret && s.ret.ofNumber === 5), false);
  });

  await t.test('an operator is turned away, by the dialogs and by the host', async () => {
    await switchTo('op1', OP_PIN);
    await openOn(5, 'returnItemDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver), ['Só gerente ou administrador faz devolução.', true]);
    await openOn(5, 'exchangeDialog(sale)');
    assert.deepStrictEqual(await lastToast(driver), ['Só gerente ou administrador faz troca.', true]);
    await openOn(5, 'cancelSaleDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver),
      ['O administrador não liberou o cancelamento de vendas para o seu perfil.', true]);
    // Past the dialogs, the host refuses the stored change and the page reloads.
    await openOn(5, "registerReturn(sale, { 0: 1 }, { reason: 'abc', method: 'dinheiro', toStock: true })");
    await waitPage(driver, "!!document.querySelector('#toast .toast.err')");
    assert.deepStrictEqual(await lastToast(driver), ['Sem permissão para alterar vendas.', true]);
    const doc = await stored();
    assert.strictEqual(doc.sales.some((s) => s.ret && s.ret.ofNumber === 5), false);
    assert.strictEqual(stockOf(doc, 'p2'), 10);
  });

  await t.test('a manager without the acts is refused a return and a cancellation', async () => {
    await switchTo(admin.id, ADMIN_PIN);
    await inPage(driver, "async () => { db.settings.permissions = { acts: { gerente: ['custo'] } }; save(); return flushSave(); }");
    await switchTo('g1', MANAGER_PIN);
    await openOn(5, 'returnItemDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver), ['Só gerente ou administrador faz devolução.', true]);
    await openOn(5, 'cancelSaleDialog(sale, () => {})');
    assert.deepStrictEqual(await lastToast(driver),
      ['O administrador não liberou o cancelamento de vendas para o seu perfil.', true]);
    await openOn(5, "cancelSale(sale, { reason: 'abc', refundCash: 0 })");
    await waitPage(driver, "!!document.querySelector('#toast .toast.err')");
    assert.deepStrictEqual(await lastToast(driver),
      ['Sem permissão: o administrador não liberou o cancelamento de vendas para o seu perfil.', true]);
    const doc = await stored();
    assert.strictEqual(saleNo(doc, 5).canceled, undefined);
    assert.strictEqual(stockOf(doc, 'p2'), 10);
  });
});
