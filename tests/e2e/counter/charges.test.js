// What the counter charges and stores matches what the screen shows, driven
// by real keys and clicks: F4 from a field still being typed in, a click
// right after a quantity edit, a barcode read into the amount field or a
// quantity field, promotion list prices and the report's foregone figure,
// and a held tab resumed against stock sold in the meantime.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, screenshot, sendKeysAtOnce } = require('../harness');
const { resizeWindow, waitPage, pageValue, startSignedIn, storedDoc, seedOperator, seedShop, signIn, By } = require('../frame-helpers');

const CODE = '7891234567895';
const PRODUCTS = [
  { id: 'lata', name: 'Cerveja Lata 350ml', barcode: CODE, price: 500, cost: 300, stock: 50, minStock: 0 },
  { id: 'kit', name: 'Kit Presente', barcode: '2000000000015', price: 10000, cost: 6000, stock: 10, minStock: 0 },
  { id: 'gin', name: 'Gin Seco', barcode: '2000000000022', price: 3990, cost: 2000, stock: 20, minStock: 0,
    promo: { kind: 'price', price: 3490 } },
  { id: 'vinho', name: 'Vinho Tinto Reserva', barcode: '2000000000039', category: 'Vinhos', price: 10000,
    cost: 5000, stock: 10, minStock: 0 },
  { id: 'energ', name: 'Energético', barcode: '2000000000046', price: 1250, cost: 600, stock: 30, minStock: 0 },
  { id: 'guar', name: 'Guaraná Lata', barcode: '2000000000053', price: 600, cost: 250, stock: 3, minStock: 0 },
];

const SHOP = {
  products: PRODUCTS,
  settings: { categoryPromos: [{ id: 'cp1', category: 'Vinhos', pct: 20 }], tablesCount: 6, allowNegativeStock: false },
};

const pause = (ms) => new Promise((r) => setTimeout(r, ms));
const nbsp = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const shown = (driver, sel) => pageValue(driver, nbsp(`document.querySelector(${JSON.stringify(sel)}).textContent`));
const errors = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)");
const clearToasts = (driver) => inPage(driver, 'async () => { clearToasts(); }');
const payOpen = (driver) => pageValue(driver, "!!document.querySelector('#modal .pay #pay_amount')");

async function ringUp(driver, query) {
  await driver.findElement(By.css('#q')).sendKeys(query, Key.ENTER);
}

// Types "keys" into the focused element one at a time, "gap" ms apart, as a
// person does.
async function typeSlowly(driver, keys, gap = 150) {
  for (const k of keys) {
    await driver.actions().sendKeys(k).perform();
    await pause(gap);
  }
}

// Selects what the field holds and types over it, without leaving it.
async function typeOver(driver, sel, text) {
  const el = await driver.findElement(By.css(sel));
  await el.click();
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(text);
}

// The sales stored by the host and the stock of product "id".
async function stored(driver, id) {
  const doc = await storedDoc(driver);
  return { sales: doc.sales, stock: doc.products.find((p) => p.id === id).stock, doc };
}

async function closeReceipt(driver) {
  await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
  await driver.findElement(By.css('#modal [data-close="1"].primary')).click();
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden') && !!document.querySelector('#q')");
}

// Enter in the amount field with its preset (the exact total).
async function finishExact(driver) {
  await driver.findElement(By.css('#pay_amount')).sendKeys(Key.ENTER);
  await closeReceipt(driver);
}

test('the counter charges what the screen shows', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1366, height: 768 });
  await seedShop(driver, admin.id, SHOP);
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");

  await t.test('F4 straight from the discount field charges the discount typed', async () => {
    await ringUp(driver, 'kit presente');
    await typeOver(driver, '#pdv_discount', '10%');
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    assert.strictEqual(await shown(driver, '.pay-head .sum-row.total b'), 'R$ 90,00');
    await finishExact(driver);
    const { sales, stock } = await stored(driver, 'kit');
    const s = sales.at(-1);
    assert.deepStrictEqual([s.subtotal, s.discount, s.total, s.payments[0].amount], [10000, 1000, 9000, 9000]);
    assert.strictEqual(stock, 9);
  });

  await t.test('F4 straight from a quantity field sells the units typed', async () => {
    await ringUp(driver, CODE);
    await typeOver(driver, '#pdv_lines [data-qty="lata"]', '3');
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    assert.strictEqual(await shown(driver, '.pay-head .sum-row.total b'), 'R$ 15,00');
    await finishExact(driver);
    const { sales, stock, doc } = await stored(driver, 'lata');
    const s = sales.at(-1);
    assert.deepStrictEqual(s.items.map((i) => [i.productId, i.qty, i.price]), [['lata', 3, 500]]);
    assert.strictEqual(s.total, 1500);
    assert.strictEqual(stock, 47);
    assert.deepStrictEqual(doc.stockMoves.filter((m) => m.saleId === s.id).map((m) => m.qty), [-3]);
  });

  await t.test('the dialog refuses to store a cart that changed under it and shows the new total', async () => {
    await ringUp(driver, CODE);
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    const before = (await stored(driver, 'lata')).sales.length;
    await driver.executeScript("cart.items[0].qty = 2;");
    await driver.findElement(By.css('#pay_amount')).sendKeys(Key.ENTER);
    await waitPage(driver, "document.querySelector('.pay-head .sum-row.total b').textContent.includes('10,00')");
    assert.strictEqual((await stored(driver, 'lata')).sales.length, before, 'nothing stored');
    assert.ok((await errors(driver)).includes('O carrinho mudou: confira o novo total antes de concluir.'));
    await clearToasts(driver);
    await finishExact(driver);
    const { sales, stock } = await stored(driver, 'lata');
    assert.deepStrictEqual([sales.at(-1).total, sales.at(-1).items[0].qty, stock], [1000, 2, 45]);
  });

  await t.test('a barcode read into the amount field is not taken as an amount', async () => {
    await ringUp(driver, 'energetico');
    await driver.findElement(By.css('[data-action="pay"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    const before = (await stored(driver, 'energ')).sales.length;
    // The reader types the whole code and its Enter at once.
    await sendKeysAtOnce(driver.findElement(By.css('#pay_amount')), CODE, Key.ENTER);
    await waitPage(driver, "document.querySelector('#pay_amount').value === '12,50'");
    assert.ok(await payOpen(driver), 'the dialog stays open');
    assert.deepStrictEqual(await errors(driver),
      [`Valor em Dinheiro: ${CODE} parece um código de barras. O campo não mudou. ` +
        'O produto entra na venda quando esta janela fechar.']);
    assert.strictEqual((await stored(driver, 'energ')).sales.length, before, 'nothing stored');
    await clearToasts(driver);
    await screenshot(driver, 'charges-scan-refused-1366x768');
    // The code read goes to the sale once the dialog is back.
    await driver.findElement(By.css('#modal [data-action="payBack"]')).click();
    await waitPage(driver, "cart.items.length === 2 && cart.items.some((i) => i.id === 'lata')");
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");

    // A person typing R$ 500,00 for R$ 17,50 is asked to confirm the change.
    await driver.executeScript("document.querySelector('#pay_amount').select();");
    await typeSlowly(driver, ['5', '0', '0', '0', '0', Key.ENTER]);
    await waitPage(driver, "!document.querySelector('#pay_confirm').classList.contains('hidden')");
    assert.strictEqual(await shown(driver, '#pay_confirm_text'),
      'Troco de R$ 482,50: confira o valor recebido antes de concluir.');
    assert.strictEqual((await stored(driver, 'energ')).sales.length, before, 'not stored before confirming');
    await screenshot(driver, 'charges-change-confirm-1366x768');
    await driver.findElement(By.css('[data-action="payConfirm"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
    assert.strictEqual(await shown(driver, '#modal .rc-change b'), 'R$ 482,50');
    await screenshot(driver, 'charges-concluded-1366x768');
    await closeReceipt(driver);
    const { sales, stock } = await stored(driver, 'energ');
    const s = sales.at(-1);
    assert.deepStrictEqual([s.total, s.payments.map((p) => [p.method, p.amount]), s.change],
      [1750, [['dinheiro', 50000]], 48250]);
    assert.strictEqual(stock, 29);
  });

  await t.test('a person typing an amount at their pace finishes with Enter', async () => {
    await ringUp(driver, 'energetico');
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await typeSlowly(driver, ['2', '0', '0', '0', Key.ENTER]);
    await closeReceipt(driver);
    const s = (await stored(driver, 'energ')).sales.at(-1);
    assert.deepStrictEqual([s.total, s.payments[0].amount, s.change], [1250, 2000, 750]);
  });

  // The code is not taken as units: the line keeps its one unit and the
  // code, read as the search field reads it, adds its product once more.
  await t.test('a barcode read into a quantity field is no quantity: its product goes to the sale', async () => {
    await ringUp(driver, CODE);
    await typeOver(driver, '#pdv_lines [data-qty="lata"]', CODE);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitPage(driver, "document.querySelectorAll('#toast .toast.err').length > 0");
    assert.deepStrictEqual(await errors(driver),
      [`Quantidade inválida: ${CODE} parece um código de barras. A linha continua com 1.`]);
    assert.deepStrictEqual(await pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])'), [['lata', 2]]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-qty=\"lata\"]').value"), '2');
    assert.strictEqual(await pageValue(driver, 'document.activeElement.id'), 'q');
    await clearToasts(driver);
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await finishExact(driver);
    const { sales, stock } = await stored(driver, 'lata');
    assert.deepStrictEqual(sales.at(-1).items.map((i) => [i.productId, i.qty]), [['lata', 2]]);
    assert.strictEqual(stock, 42);
  });

  await t.test('one click on "Finalizar venda" right after a quantity edit opens the payment', async () => {
    await ringUp(driver, CODE);
    await typeOver(driver, '#pdv_lines [data-qty="lata"]', '2');
    await driver.findElement(By.css('[data-action="pay"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    assert.strictEqual(await shown(driver, '.pay-head .sum-row.total b'), 'R$ 10,00');
    await finishExact(driver);
    const { sales, stock } = await stored(driver, 'lata');
    assert.deepStrictEqual(sales.at(-1).items.map((i) => [i.productId, i.qty]), [['lata', 2]]);
    assert.strictEqual(stock, 40);
  });

  await t.test('promotion lines store the price without promotion and the report counts what was foregone', async () => {
    await ringUp(driver, '4*gin');
    await ringUp(driver, 'vinho');
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await finishExact(driver);
    const s = (await stored(driver, 'gin')).sales.at(-1);
    assert.deepStrictEqual(s.items.map((i) => [i.productId, i.qty, i.price, i.listPrice, i.promo]),
      [['gin', 4, 3490, 3990, true], ['vinho', 1, 8000, 10000, true]]);
    await driver.findElement(By.css('#nav [data-view="reports"]')).click();
    await waitPage(driver, "view === 'reports' && !!document.querySelector('#rp_promo')");
    const cards = await pageValue(driver, nbsp("[...document.querySelectorAll('#rp_promo .stat')]" +
      ".map((c) => c.querySelector('.label').textContent + ': ' + c.querySelector('.value').textContent).join(' | ')"));
    // 4 × (39,90 − 34,90) + (100,00 − 80,00)
    assert.match(cards, /Deixou de ganhar: R\$ 40,00/);
    const rows = await pageValue(driver, "[...document.querySelectorAll('#rp_promo tbody tr')]" +
      ".map((r) => [...r.cells].slice(0, 5).map((c) => c.textContent.replace(/\\u00a0/g, ' ')).join(' / '))");
    assert.deepStrictEqual(rows, ['Gin Seco / 4 / — / R$ 139,60 / R$ 20,00', 'Vinho Tinto Reserva / 1 / — / R$ 80,00 / R$ 20,00']);
    await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  });

  await t.test('the cans a tab holds are not sold at the counter, and the tab resumed pays them whole', async () => {
    const r = await inPage(driver, `async () => {
      db.heldSales.push({ id: 'h2', at: Date.now() - 50 * 60000, userId: '', nick: 'Rita', table: 2,
        label: 'Mesa 2 · Rita', items: [{ id: 'guar', qty: 3 }, { id: 'lata', qty: 2 }], discountRaw: '',
        clientId: '', delivery: false, address: '', feeRaw: '', zoneId: '', delivererId: '', dphone: '',
        district: '', service: false, cod: false });
      save();
      return flushSave();
    }`);
    assert.deepStrictEqual(r, { ok: true });
    await clearToasts(driver);
    await ringUp(driver, '3*guarana');
    assert.deepStrictEqual(await pageValue(driver, 'cart.items.length'), 0);
    assert.ok((await errors(driver)).includes('Estoque insuficiente de "Guaraná Lata" (disponível: 0).'));
    await clearToasts(driver);

    await driver.findElement(By.css('#nav [data-view="tables"]')).click();
    await waitPage(driver, "view === 'tables' && !!document.querySelector('[data-table=\"2\"]')");
    await driver.findElement(By.css('[data-table="2"]')).click();
    await driver.findElement(By.css('#modal [data-action="resume"]')).click();
    await waitPage(driver, "view === 'pdv' && cart.table === 2");
    assert.deepStrictEqual(await errors(driver), []);
    assert.deepStrictEqual(await pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])'), [['guar', 3], ['lata', 2]]);
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await finishExact(driver);
    const { sales, stock, doc } = await stored(driver, 'guar');
    assert.deepStrictEqual(sales.at(-1).items.map((i) => [i.productId, i.qty]), [['guar', 3], ['lata', 2]]);
    assert.strictEqual(stock, 0);
    assert.strictEqual(doc.heldSales.length, 0);
  });

  await t.test('a table card shows what the tab owes and its age since it was opened', async () => {
    const r = await inPage(driver, `async () => {
      db.heldSales.push({ id: 'h3', at: Date.now() - 50 * 60000, userId: '', nick: '', table: 3, label: 'Mesa 3',
        items: [{ id: 'kit', qty: 3 }, { id: 'lata', qty: 1 }], discountRaw: '', clientId: '', delivery: false,
        address: '', feeRaw: '', zoneId: '', delivererId: '', dphone: '', district: '', service: true, cod: false });
      save();
      return flushSave();
    }`);
    assert.deepStrictEqual(r, { ok: true });
    const card = () => shown(driver, '[data-table="3"]');
    await driver.findElement(By.css('#nav [data-view="tables"]')).click();
    await waitPage(driver, "view === 'tables' && !!document.querySelector('[data-table=\"3\"]')");
    // 3 × 100,00 + 5,00 = 305,00, and 10 % service: 335,50 owed.
    assert.strictEqual(await card(), 'Mesa 3R$ 335,504 itens · 50 min');
    await driver.findElement(By.css('[data-table="3"]')).click();
    await driver.findElement(By.css('#modal [data-action="resume"]')).click();
    await waitPage(driver, "view === 'pdv' && cart.table === 3");
    await ringUp(driver, CODE);
    await driver.findElement(By.css('#q')).sendKeys(Key.F8);
    await waitPage(driver, "!!document.querySelector('#modal #hs_nick')");
    await driver.findElement(By.css('#hs_nick')).sendKeys(Key.ENTER);
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    await driver.findElement(By.css('#nav [data-view="tables"]')).click();
    await waitPage(driver, "view === 'tables' && !!document.querySelector('[data-table=\"3\"]')");
    assert.strictEqual(await card(), 'Mesa 3R$ 341,005 itens · 50 min', 'the second round keeps the age');
    assert.match(await shown(driver, '.tables-summary'), /em aberto R\$ 341,00/);
  });
});

const OP_PIN = '135790';

// The totals panel, the pay button and the change fit the screen of a
// counter without scrolling, with every row of the panel shown.
test('the cashier sees total, pay button and change without scrolling', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1366, height: 768 });
  await seedShop(driver, admin.id, SHOP);
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
  await inPage(driver, 'async () => { await logout(); }');
  await signIn(driver, 'op1', OP_PIN);
  const inView = (sel) => pageValue(driver, `(() => { const b = document.querySelector(${JSON.stringify(sel)})
    .getBoundingClientRect(); return b.top >= 0 && b.bottom <= innerHeight && b.height > 0; })()`);
  const fontPx = (sel) => pageValue(driver, `parseFloat(getComputedStyle(document.querySelector(${JSON.stringify(sel)})).fontSize)`);

  for (const size of [{ width: 1366, height: 768 }, { width: 1280, height: 800 }]) {
    const tag = `${size.width}x${size.height}`;
    await resizeWindow(driver, size);
    await inPage(driver, "async () => { cart.table = 4; cart.nick = 'Aniversário'; cart.service = true; go('pdv'); }");
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await ringUp(driver, 'kit presente');
    await ringUp(driver, CODE);
    await typeOver(driver, '#pdv_discount', '10%');
    await driver.findElement(By.css('#pdv_discount')).sendKeys(Key.TAB);
    await waitPage(driver, "!!document.querySelector('.pdv-over')");
    await screenshot(driver, `charges-totals-cap-${tag}`);
    assert.ok(await pageValue(driver, "(() => { const r = document.querySelector('.pdv-right'); " +
      'return r.scrollHeight <= r.clientHeight + 1; })()'), `${tag}: the totals panel needs no scroll bar`);
    for (const sel of ['.pdv-over', '.pdv-totals .sum-row.total', '[data-action="pay"]', '[data-action="clear"]']) {
      assert.ok(await inView(sel), `${tag}: ${sel} on screen`);
    }

    await typeOver(driver, '#pdv_discount', '5%');
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await driver.findElement(By.css('[data-action="payQuick"][data-reais="50"]')).click();
    await screenshot(driver, `charges-payment-${tag}`);
    for (const sel of ['.pay-head .sum-row.total', '#pay_change', '#pay_finish']) {
      assert.ok(await inView(sel), `${tag}: ${sel} on screen`);
    }
    const totalPx = await fontPx('.pay-head .sum-row.total b');
    assert.ok(await fontPx('#pay_change') >= totalPx, `${tag}: change as large as the total`);
    await driver.findElement(By.css('#pay_finish')).click();
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
    await screenshot(driver, `charges-concluded-${tag}`);
    assert.ok(await inView('#modal .rc-change'), `${tag}: the change on screen after the sale`);
    assert.ok(await fontPx('#modal .rc-change b') >= totalPx,
      `${tag}: the change as large as the total`);
    await closeReceipt(driver);
  }
});
