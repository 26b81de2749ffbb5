// The sales screen in the real web view: ringing up by name and by barcode,
// the quantity prefix, the stock rule, totals and the discount cap per role.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { startApp, inPage, screenshot } = require('../harness');
const { lastToast, ADMIN_PIN, waitPage, pageValue, seedAdmin, seedShop, signIn, resizeWindow, By, painted } = require('../frame-helpers');

const OP_PIN = '135790';

const PRODUCTS = [
  { id: 'p1', name: 'Cerveja Artesanal IPA', barcode: '7891234567895', category: 'Cervejas', brand: 'Serra',
    price: 1290, stock: 40, minStock: 0, packSize: 6 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, stock: 3, minStock: 5, packSize: 1 },
  { id: 'p3', name: 'Água mineral com gás', barcode: '7890000000011', category: 'Águas', brand: '',
    price: 350, wholesalePrice: 300, wholesaleMin: 12, stock: 100, minStock: 0, packSize: 12 },
];

// Products, an open cash session and an operador with a PIN, stored.
const SHOP = {
  products: PRODUCTS,
  users: [{ id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }],
  pins: { op1: OP_PIN },
};

async function typeQuery(driver, text, withShift = false) {
  const q = await driver.findElement(By.css('#q'));
  await q.sendKeys(text);
  if (withShift) await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.ENTER).keyUp(Key.SHIFT).perform();
  else await q.sendKeys(Key.ENTER);
}

// Page text with the currency format's no-break spaces as plain ones.
const text = (expr) => `(${expr}).replace(/\u00a0/g, ' ')`;
// Replaces what field "el" holds by typing, then leaves it (which commits).
async function retype(driver, el, value) {
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(value, Key.TAB);
}

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');

async function openPDV(driver) {
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
}

test('sales screen', async (t) => {
  const app = await startApp();
  const { driver } = app;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedShop(driver, admin.id, SHOP);
  await openPDV(driver);

  await t.test('typing shows ranked results with marks; Enter adds the selection', async () => {
    const q = await driver.findElement(By.css('#q'));
    assert.strictEqual(await pageValue(driver, 'document.activeElement.id'), 'q');
    await q.sendKeys('cer art');
    const names = await pageValue(driver, "[...document.querySelectorAll('#pdv_results .pdv-res-name')].map((e) => e.innerHTML)");
    assert.deepStrictEqual(names, ['<mark>Cer</mark>veja <mark>Art</mark>esanal IPA']);
    assert.match(await pageValue(driver, "document.querySelector('#pdv_results .pdv-res-bar').textContent"),
      /^1 produto↑ ↓ escolhe · Enter adiciona · Shift\+Enter caixa · Esc limpa$/);
    await q.sendKeys(Key.ENTER);
    assert.deepStrictEqual(await cartItems(driver), [['p1', 1]]);
    assert.strictEqual(await q.getAttribute('value'), '');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pdv_results').classList.contains('hidden')"), true);
  });

  await t.test('a barcode adds its product; an unregistered full code finds nothing', async () => {
    await typeQuery(driver, '7891234567895');
    assert.deepStrictEqual(await cartItems(driver), [['p1', 2]]);
    await typeQuery(driver, '7890000000000');
    assert.deepStrictEqual(await lastToast(driver), ['Produto não encontrado.', true]);
    assert.deepStrictEqual(await cartItems(driver), [['p1', 2]]);
    await driver.findElement(By.css('#q')).sendKeys(Key.ESCAPE);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#q').value"), '');
  });

  await t.test('the quantity prefix, Shift+Enter for a case, and the stock rule', async () => {
    await typeQuery(driver, '6*cerveja');
    assert.deepStrictEqual(await cartItems(driver), [['p1', 8]]);
    await typeQuery(driver, '2x agua', true);
    assert.deepStrictEqual(await cartItems(driver), [['p1', 8], ['p3', 24]]);
    await typeQuery(driver, '6*');
    assert.deepStrictEqual(await lastToast(driver), ['Digite o produto depois da quantidade (ex.: 6*cerveja).', true]);
    await driver.findElement(By.css('#q')).clear();
    await inPage(driver, "async () => { document.querySelector('#q').dispatchEvent(new Event('input')); }");
    await typeQuery(driver, '5*gelo');
    assert.deepStrictEqual(await lastToast(driver), ['Estoque insuficiente de "Gelo em cubos 5kg" (disponível: 3).', true]);
    assert.deepStrictEqual(await cartItems(driver), [['p1', 8], ['p3', 24], ['p2', 3]]);
  });

  await t.test('the cart and the totals show what cartCalc gives', async () => {
    const rows = await pageValue(driver, "[...document.querySelectorAll('.pdv-cart tbody tr')].map((r) => " +
      "[...r.cells].slice(0, 5).map((c) => c.querySelector('input') ? c.querySelector('input').value : c.textContent.trim().replace(/\u00a0/g, ' ')))");
    assert.deepStrictEqual(rows, [
      ['1', 'Cerveja Artesanal IPA', '8', 'R$ 12,90', 'R$ 103,20'],
      ['2', 'Água mineral com gás atacado', '24', 'R$ 3,00', 'R$ 72,00'],
      ['3', 'Gelo em cubos 5kg', '3', 'R$ 15,00', 'R$ 45,00'],
    ]);
    const totals = await pageValue(driver, "[...document.querySelectorAll('#pdv_totals .sum-row')].map((r) => r.textContent.replace(/\u00a0/g, ' '))");
    assert.deepStrictEqual(totals, ['Subtotal · 35 itensR$ 220,20', 'TotalR$ 220,20']);
    await driver.findElement(By.css('#pdv_service')).click();
    const calc = await pageValue(driver, 'cartCalc(cart, db.settings, currentUser)');
    assert.deepStrictEqual([calc.subtotal, calc.service, calc.total], [22020, 2202, 24222]);
    assert.deepStrictEqual(
      await pageValue(driver, "[...document.querySelectorAll('#pdv_totals .sum-row')].map((r) => r.textContent.replace(/\u00a0/g, ' '))"),
      ['Subtotal · 35 itensR$ 220,20', 'Serviço 10%R$ 22,02', 'TotalR$ 242,22']);
    await driver.findElement(By.css('#pdv_service')).click();
    const qty = await driver.findElement(By.css('.pdv-qty-in[data-qty="p1"]'));
    await retype(driver, qty, '10');
    assert.deepStrictEqual(await cartItems(driver), [['p1', 10], ['p3', 24], ['p2', 3]]);
    await inPage(driver, 'async () => { clearToasts(); }');
    await screenshot(driver, 'pos-cart-1280x800');
  });

  await t.test('an operador over the cap is told the limit and cannot finish', async () => {
    await inPage(driver, 'async () => { await logout(); }');
    await signIn(driver, 'op1', OP_PIN);
    await openPDV(driver);
    // The cart stays with the page only for one session.
    assert.deepStrictEqual(await cartItems(driver), []);
    await typeQuery(driver, '10*cerveja');
    const disc = await driver.findElement(By.css('#pdv_discount'));
    await disc.sendKeys('10%', Key.TAB);
    const over = await pageValue(driver, text("document.querySelector('.pdv-over').textContent"));
    assert.strictEqual(over, 'Seu limite é 5% (R$ 6,45). Reduza o desconto ou chame um gerente.');
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"pay\"]').disabled"), true);
    await inPage(driver, 'async () => { clearToasts(); }');
    await screenshot(driver, 'pos-over-cap-1280x800');
    const field = await driver.findElement(By.css('#pdv_discount'));
    await retype(driver, field, '6,45');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.pdv-over')"), false);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"pay\"]').disabled"), false);
    assert.strictEqual(await pageValue(driver, 'cartCalc(cart, db.settings, currentUser).total'), 12900 - 645);
  });

  await t.test('with the cash register closed nothing is added', async () => {
    await inPage(driver, "async () => { db.sessions[0].closedAt = Date.now(); cart.items = []; go('pdv'); }");
    assert.match(await pageValue(driver, "document.querySelector('.pdv-closed').textContent"), /^CAIXA FECHADO/);
    await typeQuery(driver, 'gelo');
    assert.deepStrictEqual(await lastToast(driver), ['Abra o caixa para vender.', true]);
    assert.deepStrictEqual(await cartItems(driver), []);
  });

  await t.test('clicking a result card or its case button adds and gives the field back', async () => {
    await inPage(driver, "async () => { delete db.sessions[0].closedAt; clearToasts(); go('pdv'); }");
    await driver.findElement(By.css('#q')).sendKeys('3*água');
    assert.match(await pageValue(driver, text("document.querySelector('#pdv_results').textContent")),
      /1 produto3×.*Atacado: 12\+ un\. por R\$ 3,00/);
    await screenshot(driver, 'pos-results-1280x800');
    await driver.findElement(By.css('#pdv_results [data-action="addBox"]')).click();
    assert.deepStrictEqual(await cartItems(driver), [['p3', 36]]);
    assert.deepStrictEqual(await pageValue(driver, "[document.activeElement.id, document.activeElement.value]"), ['q', '']);
    await driver.findElement(By.css('#q')).sendKeys('gelo');
    await driver.findElement(By.css('#pdv_results [data-action="addResult"]')).click();
    assert.deepStrictEqual(await cartItems(driver), [['p3', 36], ['p2', 1]]);
  });

  await t.test('the client field takes one match, refuses several or none', async () => {
    await inPage(driver, `async () => {
      db.clients.push({ id: 'c1', name: 'Rita Souza', phone: '(11) 98888-7777' },
        { id: 'c2', name: 'Rita Lima', phone: '' }, { id: 'c3', name: 'João', phone: '(21) 3333-4444' });
      clearToasts(); go('pdv');
    }`);
    const cases = [
      ['rita', '', '', 'Mais de um cliente com esse nome. Digite um pouco mais ou escolha na lista.'],
      ['98888', 'c1', 'Rita Souza — (11) 98888-7777', null],
      ['Rita Lima', 'c2', 'Rita Lima', null],
      ['zzz', '', '', 'Cliente não encontrado. Cadastre em Clientes.'],
      ['joao', 'c3', 'João — (21) 3333-4444', null],
    ];
    for (const [typed, id, shown, err] of cases) {
      await inPage(driver, 'async () => { clearToasts(); }');
      await retype(driver, await driver.findElement(By.css('#pdv_client')), typed);
      assert.strictEqual(await pageValue(driver, 'cart.clientId'), id, typed);
      assert.strictEqual(await pageValue(driver, "document.querySelector('#pdv_client').value"), shown, typed);
      assert.deepStrictEqual(await lastToast(driver), err ? [err, true] : null, typed);
    }
    await driver.findElement(By.css('#pdv_delivery')).click();
    assert.strictEqual(await pageValue(driver, 'cart.delivery && cart.clientId'), 'c3');
  });

  await t.test('an exchange credit shows against the total and can be dropped', async () => {
    const rows = async () => pageValue(driver,
      "[...document.querySelectorAll('.pdv-exchange .sum-row')].map((r) => r.textContent.replace(/\\u00a0/g, ' '))");
    await inPage(driver, `async () => {
      cart.items = [{ id: 'p3', qty: 10 }];
      cart.discountRaw = ''; cart.delivery = false;
      cart.exchange = { saleId: 'v1', number: 12, qty: {}, toStock: true, reason: '', credit: 5000 };
      clearToasts(); drawCart();
    }`);
    assert.deepStrictEqual(await rows(), ['Crédito da troca (venda #12)− R$ 35,00', 'Sobra a devolver em dinheiroR$ 15,00']);
    await inPage(driver, 'async () => { cart.exchange.credit = 1000; drawCart(); }');
    assert.deepStrictEqual(await rows(), ['Crédito da troca (venda #12)− R$ 10,00', 'A pagarR$ 25,00']);
    await driver.findElement(By.css('[data-action="cancelExchange"]')).click();
    assert.strictEqual(await pageValue(driver, 'cart.exchange'), null);
    assert.deepStrictEqual(await lastToast(driver), ['Troca cancelada. Nada foi registrado.', false]);
  });

  await t.test('the narrow minimum window keeps the screen usable', async () => {
    await resizeWindow(driver, { width: 960, height: 600 });
    await inPage(driver, "async () => { cart.items = [{ id: 'p1', qty: 2 }, { id: 'p3', qty: 12 }]; clearToasts(); go('pdv'); }");
    await driver.findElement(By.css('#q')).sendKeys('cerveja');
    // The results of the whole word are drawn, and painted two frames later.
    await waitPage(driver, "pdvQuery === 'cerveja' && document.querySelectorAll('#pdv_results .pdv-res').length > 0 && " +
      "Object.assign(document.createElement('div'), { innerHTML: resultsView().html }).innerHTML === " +
      "document.querySelector('#pdv_results').innerHTML");
    await painted(driver);
    await screenshot(driver, 'pos-960x600');
    const pay = await pageValue(driver, "document.querySelector('[data-action=\"pay\"]').getBoundingClientRect().width");
    assert.ok(pay > 200, `pay button ${pay}px wide`);
  });
});
