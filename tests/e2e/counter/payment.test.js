// The payment dialog in the real web view: cash with change, cash and Pix
// split with the QR code read back, a card in instalments with its fee, the
// bill split, and each sale stored by the host with its number and stock.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { PNG } = require('pngjs');
const jsQR = require('jsqr');
const { startApp, inPage, callCommand, screenshot } = require('../harness');
const { lastToast, ADMIN_PIN, waitPage, pageValue, seedAdmin, seedShop, signIn, settled, resizeWindow, By } = require('../frame-helpers');

const OP_PIN = '135790';
const PRODUCTS = [
  { id: 'p1', name: 'Cerveja Artesanal IPA', barcode: '7891234567895', category: 'Cervejas', brand: '',
    price: 1290, cost: 700, stock: 40, minStock: 0, packSize: 6 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, cost: 500, stock: 10, minStock: 0, packSize: 1 },
];
const SETTINGS = {
  pixKey: 'loja@example.com', pixName: 'ADEGA TESTE', pixCity: 'SAO PAULO',
  drawerAuto: true, thermalPrinter: 'Termica',
  paymentMethods: [
    { id: 'dinheiro', name: 'Dinheiro', kind: 'dinheiro', enabled: true, fee: 0, days: 0 },
    { id: 'pix', name: 'PIX', kind: 'outro', enabled: true, fee: 0, days: 0 },
    { id: 'debito', name: 'Débito', kind: 'debito', enabled: true, fee: 1.2, days: 1 },
    { id: 'credito', name: 'Crédito', kind: 'credito', enabled: true, fee: 3.5, days: 30 },
  ],
};

const SHOP = {
  products: PRODUCTS,
  settings: SETTINGS,
  users: [{ id: 'op1', name: 'Beto', role: 'operador', commissionPct: 1.5 }],
  pins: { op1: OP_PIN },
};

// The driver of the running test; the helpers below read the page through it.
let currentDriver = null;
const text = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const shown = (sel) => pageValue(currentDriver, text(`document.querySelector(${JSON.stringify(sel)}).textContent`));

async function ringUp(driver, query) {
  const q = await driver.findElement(By.css('#q'));
  await q.sendKeys(query, Key.ENTER);
}

// Opens the dialog with the button, or with the key F4 when "byKey".
async function openPay(driver, byKey = false) {
  if (byKey) await driver.actions().sendKeys(Key.F4).perform();
  else await driver.findElement(By.css('[data-action="pay"]')).click();
  await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
}

const click = (driver, sel) => driver.findElement(By.css(sel)).click();

// Replaces what field "sel" holds by typing "keys" over its selected text.
async function retype(driver, sel, ...keys) {
  const el = await driver.findElement(By.css(sel));
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(...keys);
}

async function choose(driver, sel, value) {
  await driver.executeScript(`const s = document.querySelector(arguments[0]); s.value = arguments[1];
    s.dispatchEvent(new Event('change', { bubbles: true }));`, sel, value);
}

const figures = async () => [await shown('#pay_missing'), await shown('#pay_change'),
  await pageValue(currentDriver, "document.querySelector('#pay_warn').classList.contains('hidden')"),
  await pageValue(currentDriver, "document.querySelector('#pay_finish').disabled")];

const listed = () => pageValue(currentDriver, text("[...document.querySelectorAll('.pay-list li')]" +
  ".map((li) => li.textContent).join(' | ')"));

// The sale stored by the host with number "n".
async function storedSale(driver, n) {
  await settled(driver);
  const r = await callCommand(driver, 'load_db');
  const doc = typeof r.ok === 'string' ? JSON.parse(r.ok) : r.ok;
  return { sale: doc.sales.find((s) => s.number === n), doc };
}

// Reads the QR code drawn in the Pix panel back from a picture of the
// window: the centre of each module's square (the SVG's own grid, quiet zone
// included) is sampled and redrawn 4 px a module, since the 200 px drawing
// gives modules of uneven width that the reader does not take as they are.
async function readQr(driver) {
  const [x0, y0, side, n] = await driver.executeScript(`const el = document.querySelector('.pay-qr svg');
    el.scrollIntoView({ block: 'center' });
    const b = el.getBoundingClientRect();
    return [b.left, b.top, b.width].map((v) => v * devicePixelRatio).concat(el.viewBox.baseVal.width);`);
  const png = PNG.sync.read(Buffer.from(await driver.takeScreenshot(), 'base64'));
  const s = 4;
  const w = n * s;
  const px = new Uint8ClampedArray(w * w * 4).fill(255);
  for (let my = 0; my < n; my++) {
    for (let mx = 0; mx < n; mx++) {
      const cx = Math.floor(x0 + (mx + 0.5) * side / n);
      const cy = Math.floor(y0 + (my + 0.5) * side / n);
      if (png.data[(cy * png.width + cx) * 4] >= 128) continue;
      for (let y = my * s; y < (my + 1) * s; y++) px.fill(0, (y * w + mx * s) * 4, (y * w + (mx + 1) * s) * 4);
    }
  }
  for (let i = 3; i < px.length; i += 4) px[i] = 255;
  const got = jsQR(px, w, w);
  return got ? got.data : null;
}

test('payment dialog', async (t) => {
  const app = await startApp();
  const { driver } = app;
  currentDriver = driver;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1280, height: 860 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedShop(driver, admin.id, SHOP);
  await click(driver, '#nav [data-view="pdv"]');
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  // The receipt belongs to another part of the program; here it only records.
  await inPage(driver, `async () => {
    window.receiptsShown = [];
    window.showReceipt = (sale, isNew) => { receiptsShown.push([sale.number, isNew]); closeModal(); };
  }`);

  await t.test('a cash sale with change, typed on the keypad', async () => {
    await ringUp(driver, '2*cerveja');
    await openPay(driver);
    assert.strictEqual(await shown('#modal h2'), 'Pagamento×');
    assert.deepStrictEqual(await pageValue(driver, '[document.activeElement.id, document.activeElement.value]'),
      ['pay_amount', '25,80']);
    assert.deepStrictEqual(await figures(), ['R$ 0,00', 'R$ 0,00', true, false]);
    for (const k of ['5', '0', '00']) await click(driver, `[data-action="payKey"][data-key="${k}"]`);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_amount').value"), '50,00');
    assert.deepStrictEqual(await figures(), ['R$ 0,00', 'R$ 24,20', true, false]);
    await click(driver, '[data-action="payKey"][data-key="⌫"]');
    assert.deepStrictEqual(await figures(), ['R$ 20,80', 'R$ 0,00', true, true]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_missing').className"), 'bad');
    await click(driver, '[data-action="payQuick"][data-reais="50"]');
    assert.deepStrictEqual(await figures(), ['R$ 0,00', 'R$ 29,20', true, false]);
    await inPage(driver, 'async () => { clearToasts(); }');
    await screenshot(driver, 'pay-cash-1280x860');
    await driver.findElement(By.css('#pay_amount')).sendKeys(Key.ENTER);
    await waitPage(driver, 'receiptsShown.length === 1');
    assert.deepStrictEqual(await pageValue(driver, 'receiptsShown'), [[1, true]]);
    // No printer answers here: the pulse was tried and its failure told.
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.includes('gaveta'))");
    assert.deepStrictEqual(await lastToast(currentDriver),
      ['Venda concluída, mas a gaveta não abriu. Verifique a impressora e o cabo.', true]);
    assert.deepStrictEqual(await pageValue(driver, 'cart.items'), []);
    const { sale, doc } = await storedSale(driver, 1);
    assert.deepStrictEqual(sale.payments, [{ method: 'dinheiro', amount: 5500, installments: 1, feePct: 0 }]);
    assert.deepStrictEqual([sale.total, sale.change, sale.sessionId, sale.userId], [2580, 2920, 'cx1', admin.id]);
    assert.deepStrictEqual(sale.items, [{ productId: 'p1', name: 'Cerveja Artesanal IPA', cost: 700, qty: 2, price: 1290 }]);
    assert.strictEqual(doc.counters.sale, 1);
    assert.strictEqual(doc.products.find((p) => p.id === 'p1').stock, 38);
    assert.deepStrictEqual(doc.stockMoves.map((m) => [m.productId, m.qty, m.type, m.note, m.saleId]),
      [['p1', -2, 'venda', 'Venda #1', sale.id]]);
    assert.strictEqual(doc.auditLog[0].action, 'Venda #1 finalizada (R$\u00a025,80)');
  });

  await t.test('cash and Pix split, the QR code carrying the rest', async () => {
    await inPage(driver, 'async () => { clearToasts(); }');
    await ringUp(driver, '3*gelo');
    await openPay(driver);
    await driver.findElement(By.css('#pay_amount')).sendKeys('2000');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_amount').value"), '20,00');
    await click(driver, '[data-action="payAdd"]');
    assert.strictEqual(await listed(), 'DinheiroR$ 20,00×');
    await click(driver, '[data-action="payMethod"][data-id="pix"]');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_amount').value"), '25,00');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.pay-keys')"), false);
    assert.strictEqual(await shown('.pay-pix-amt'), 'R$ 25,00 via Pix');
    const code = await pageValue(driver, "document.querySelector('#pay_pix_code').value");
    assert.match(code, /^000201.*540525\.00.*6304[0-9A-F]{4}$/);
    assert.deepStrictEqual(await pageValue(driver, 'customerPay'), { code, amount: 2500 });
    await screenshot(driver, 'pay-pix-1280x860');
    assert.strictEqual(await readQr(driver), code);
    // Change comes out of the R$ 20,00 in cash, and never beyond it.
    await retype(driver, '#pay_amount', '3000');
    assert.deepStrictEqual(await figures(), ['R$ 0,00', 'R$ 5,00', true, false]);
    await retype(driver, '#pay_amount', '5000');
    assert.deepStrictEqual(await figures(), ['R$ 0,00', 'R$ 25,00', false, true]);
    await driver.findElement(By.css('#pay_amount')).sendKeys(Key.ENTER);
    assert.deepStrictEqual(await lastToast(currentDriver), ['Valor insuficiente.', true]);
    await retype(driver, '#pay_amount', Key.BACK_SPACE);
    assert.strictEqual(await shown('#pay_pix'), 'Digite o valor para gerar o QR Code.');
    assert.strictEqual(await pageValue(driver, 'customerPay'), null);
    await driver.findElement(By.css('#pay_amount')).sendKeys('2500');
    assert.deepStrictEqual(await figures(), ['R$ 0,00', 'R$ 0,00', true, false]);
    await click(driver, '#pay_finish');
    await waitPage(driver, 'receiptsShown.length === 2');
    const { sale, doc } = await storedSale(driver, 2);
    assert.deepStrictEqual(sale.payments, [
      { method: 'dinheiro', amount: 2000, installments: 1, feePct: 0 },
      { method: 'pix', amount: 2500, installments: 1, feePct: 0 }]);
    assert.deepStrictEqual([sale.total, sale.change], [4500, 0]);
    assert.strictEqual(doc.products.find((p) => p.id === 'p2').stock, 7);
  });

  await t.test('a card sale in instalments with its fee; a new method starts over', async () => {
    await inPage(driver, 'async () => { clearToasts(); }');
    await ringUp(driver, '10*cerveja');
    await openPay(driver, true);
    await click(driver, '[data-action="payMethod"][data-id="credito"]');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_fee').value"), '3,5');
    await choose(driver, '#pay_inst', '6');
    const fee = await driver.findElement(By.css('#pay_fee'));
    await fee.clear();
    await fee.sendKeys('4,25');
    await choose(driver, '#pay_people', '1');
    assert.deepStrictEqual(await pageValue(driver,
      "[document.querySelector('#pay_inst').value, document.querySelector('#pay_fee').value]"), ['6', '4,25']);
    await click(driver, '[data-action="payMethod"][data-id="pix"]');
    await click(driver, '[data-action="payMethod"][data-id="credito"]');
    assert.deepStrictEqual(await pageValue(driver,
      "[document.querySelector('#pay_inst').value, document.querySelector('#pay_fee').value]"), ['1', '3,5']);
    await choose(driver, '#pay_inst', '3');
    const fee2 = await driver.findElement(By.css('#pay_fee'));
    await fee2.clear();
    await fee2.sendKeys('4,25');
    await click(driver, '#pay_finish');
    await waitPage(driver, 'receiptsShown.length === 3');
    const { sale, doc } = await storedSale(driver, 3);
    assert.deepStrictEqual(sale.payments,
      [{ method: 'credito', amount: 12900, installments: 3, feePct: 4.25, days: 30 }]);
    assert.strictEqual(doc.products.find((p) => p.id === 'p1').stock, 28);
    assert.ok(!(await pageValue(driver,
      "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.includes('gaveta'))")));
  });

  await t.test('the bill split between three people', async () => {
    await ringUp(driver, '1*gelo');
    await ringUp(driver, '7*cerveja');
    await openPay(driver);
    assert.strictEqual(await shown('.sum-row.total'), 'TotalR$ 105,30');
    await choose(driver, '#pay_people', '3');
    assert.strictEqual(await shown('.pay-turn'), 'Pessoa 1 de 3 · R$ 35,10');
    await click(driver, '[data-action="payAdd"]');
    await click(driver, '[data-action="payMethod"][data-id="debito"]');
    assert.strictEqual(await shown('.pay-turn'), 'Pessoa 2 de 3 · R$ 35,10');
    await click(driver, '[data-action="payAdd"]');
    assert.strictEqual(await listed(), 'DinheiroR$ 35,10× | Débito · taxa 1,2%R$ 35,10×');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_amount').value"), '35,10');
    await click(driver, '[data-action="payAdd"]');
    assert.deepStrictEqual(await lastToast(currentDriver), ['O valor já cobre o total — clique em Concluir venda.', false]);
    await click(driver, '.pay-list [data-action="payRemove"][data-i="0"]');
    assert.strictEqual(await listed(), 'Débito · taxa 1,2%R$ 35,10×');
    // A card payment listed is not dropped without a question.
    await click(driver, '[data-action="payBack"]');
    await waitPage(driver, "/Já há pagamento lançado/.test(document.querySelector('#modal').textContent)");
    await click(driver, '#modal [data-ok]');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 3);
  });

  await t.test('an exchange credit pays first and its excess goes back in cash', async () => {
    await inPage(driver, `async () => {
      window.returnCalls = [];
      window.returnAnswer = false;
      window.registerReturn = (sale, qty, o) => { returnCalls.push([sale.number, qty, o]); return returnAnswer; };
      cart.items = [{ id: 'p2', qty: 3 }];
      cart.exchange = { saleId: db.sales[0].id, number: 1, qty: { 0: 2 }, toStock: true, reason: 'vencida',
        credit: 8000 };
      clearToasts(); go('pdv');
    }`);
    await openPay(driver);
    assert.strictEqual(await listed(), 'Crédito de trocaR$ 45,00');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pay_amount').value"), '0,00');
    assert.strictEqual(await shown('.pay-excess'), 'Entregue R$ 35,00 em dinheiro ao cliente.' +
      'É a diferença entre o crédito da troca e os produtos novos. O valor sai do caixa e fica registrado.');
    assert.strictEqual(await shown('.pay-figures .sum-row:nth-child(2)'), 'Dinheiro a devolver ao clienteR$ 35,00');
    await click(driver, '#pay_finish');
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 3);
    assert.strictEqual(await pageValue(driver, 'db.counters.sale'), 3);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .pay')"), true);
    await inPage(driver, 'async () => { returnAnswer = true; }');
    await click(driver, '#pay_finish');
    await waitPage(driver, 'receiptsShown.length === 4');
    assert.deepStrictEqual(await pageValue(driver, 'returnCalls[1]'), [1, { 0: 2 }, {
      reason: 'Troca: vencida', toStock: true, amount: 8000, exchange: true, silent: true,
      payments: [{ method: 'troca', amount: -4500 }, { method: 'dinheiro', amount: -3500 }] }]);
    const { sale } = await storedSale(driver, 4);
    assert.deepStrictEqual([sale.total, sale.change, sale.payments, sale.exch],
      [4500, 0, [{ method: 'troca', amount: 4500 }], { of: sale.exch.of, ofNumber: 1, back: 3500 }]);
    assert.strictEqual(await pageValue(driver, 'cart.exchange'), null);
  });

  await t.test('an operador finishes a delivery with service charge; the host takes it', async () => {
    await inPage(driver, 'async () => { await logout(); }');
    await signIn(driver, 'op1', OP_PIN);
    await click(driver, '#nav [data-view="pdv"]');
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await ringUp(driver, '2*cerveja');
    await inPage(driver, `async () => {
      Object.assign(cart, { delivery: true, address: 'Rua das Flores, 10', feeRaw: '5,00', cod: true, service: true });
      clearToasts(); drawCart();
    }`);
    await resizeWindow(driver, { width: 960, height: 600 });
    await openPay(driver, true);
    assert.match(await shown('.pay-note'), /^Cobrança na entrega\. Escolha a forma/);
    assert.strictEqual(await shown('.pay .muted'), 'Inclui serviço (10%)');
    assert.strictEqual(await shown('.sum-row.total'), 'TotalR$ 33,38');
    await screenshot(driver, 'pay-delivery-960x600');
    await retype(driver, '#pay_amount', '5000', Key.ENTER);
    await waitPage(driver, 'receiptsShown.length === 5');
    const { sale, doc } = await storedSale(driver, 5);
    assert.deepStrictEqual([sale.subtotal, sale.fee, sale.service, sale.servicePct, sale.total, sale.change],
      [2580, 500, 258, 10, 3338, 1662]);
    assert.deepStrictEqual([sale.userId, sale.commissionPct, sale.delivery.address, sale.delivery.status,
      sale.delivery.cod], ['op1', 1.5, 'Rua das Flores, 10', 'pendente', true]);
    assert.strictEqual(doc.counters.sale, 5);
    assert.strictEqual(await pageValue(driver, 'saveState'), 'saved');
  });
});
