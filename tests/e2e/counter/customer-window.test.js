// The customer window in the real web view: opened from the menu, it shows
// the cart as it is rung up, the Pix QR code while a Pix payment is taken,
// the thanks with the change after a cash sale; a second open presents the
// same window; it closes itself when the main page stops sending, and goes
// with the main window.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { callCommand, screenshot, STATE_WAIT_MS } = require('../harness');
const { lastToast, startSignedIn, waitPage, pageValue, By } = require('../frame-helpers');

const PRODUCTS = [
  { id: 'p1', name: 'Cerveja <IPA>', barcode: '7891234567895', category: 'Cervejas', brand: '',
    price: 1290, cost: 700, stock: 40, minStock: 0, packSize: 6 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, cost: 500, stock: 10, minStock: 0, packSize: 1 },
];
const SETTINGS = { pixKey: 'loja@example.com', pixName: 'ADEGA TESTE', pixCity: 'SAO PAULO' };

const plainText = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const screenText = (driver) => pageValue(driver, plainText("document.querySelector('#cliente').innerText"));

async function seedShop(driver, adminId) {
  const r = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 0 });
    Object.assign(db.settings, ${JSON.stringify(SETTINGS)});
    save();
    flushSave().then(done);`);
  assert.strictEqual(r, true);
}

async function openFromMenu(driver) {
  await driver.findElement(By.css('#topmenu .menu-btn[data-accel="v"]')).click();
  await driver.findElement(By.css('#topmenu [data-menu="a:customer"]')).click();
}

// The handle of the window that is not "main", once there is one.
async function otherWindow(driver, main) {
  let other;
  await driver.wait(async () => {
    other = (await driver.getAllWindowHandles()).find((h) => h !== main);
    return other !== undefined;
  }, 10000, 'waiting for the customer window');
  return other;
}

// Waits in the customer window "handle" until its screen says "want"
// (a regular expression); returns the text; back in "main" afterwards.
async function customerSays(driver, handle, main, want, ms = STATE_WAIT_MS) {
  await driver.switchTo().window(handle);
  let last = '';
  try {
    await driver.wait(async () => want.test(last = await screenText(driver)), ms);
  } catch (e) {
    throw new Error(`customer window shows ${JSON.stringify(last)}, wanted ${want}`);
  } finally {
    await driver.switchTo().window(main);
  }
  return last;
}

async function ringUp(driver, query) {
  await driver.findElement(By.css('#q')).sendKeys(query, Key.ENTER);
}

async function retype(driver, sel, ...keys) {
  const el = await driver.findElement(By.css(sel));
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(...keys);
}


test('customer window', async (t) => {
  const { app, driver, admin } = await startSignedIn(t);
  await seedShop(driver, admin.id);
  const main = await driver.getWindowHandle();
  // The receipt belongs to another part of the program; here it only records.
  await driver.executeScript(`window.receiptsShown = [];
    window.showReceipt = (sale) => { receiptsShown.push(sale.number); closeModal(); };`);
  let customer;

  await t.test('opens from the menu and greets', async () => {
    await openFromMenu(driver);
    customer = await otherWindow(driver, main);
    assert.deepStrictEqual(await lastToast(driver),
      ['Tela do cliente aberta. Arraste para o segundo monitor e dê duplo clique para tela cheia.', false]);
    await customerSays(driver, customer, main, /^ADEGA TESTE\s+Bem-vindo!\s+Pode chamar o próximo cliente/);
    await driver.switchTo().window(customer);
    assert.deepStrictEqual(await pageValue(driver,
      "[document.title, document.querySelector('.cl-hint').textContent, pdvHost.label]"),
    ['Quenvar — Tela do cliente', 'Duplo clique: tela cheia', 'customer']);
    // An unchanged state still arrives, about every 2.5 s.
    // Each copy comes on both channels and is rendered once.
    await driver.executeScript(`window.__seen = []; window.__bc = []; window.__renders = [];
      pdvHost.listen('customer-state', (e) => __seen.push(e.payload));
      new BroadcastChannel('quenvar-cliente').onmessage = (e) => __bc.push(e.data.seq);
      const render = clienteRender;
      window.clienteRender = (m) => { __renders.push(m.seq); render(m); };`);
    await waitPage(driver, '__seen.length >= 2 && __bc.length >= 2');
    const got = await pageValue(driver, '({ seen: __seen, bc: __bc, renders: __renders })');
    assert.deepStrictEqual(got.seen.slice(0, 2).map((m) => m.state), ['idle', 'idle']);
    const second = got.seen[1].seq;
    assert.ok(got.bc.includes(second), JSON.stringify(got));
    assert.deepStrictEqual(got.renders.filter((seq) => seq === second), [second]);
    assert.deepStrictEqual([...new Set(got.renders)], got.renders);
    // A double click anywhere toggles full screen. WebKit ignores a request
    // while it is still changing over, so the way back may take a few tries.
    await driver.executeScript(`window.__fs = [];
      document.addEventListener('fullscreenchange', () => __fs.push(!!document.fullscreenElement));`);
    await driver.actions().doubleClick(await driver.findElement(By.css('#cliente'))).perform();
    await waitPage(driver, '__fs.join() === "true"');
    for (let i = 0; i < 8 && (await pageValue(driver, '__fs.join()')) === 'true'; i++) {
      await driver.actions().doubleClick(await driver.findElement(By.css('#cliente'))).perform();
      await waitPage(driver, '__fs.join() === "true,false"', 700).catch(() => {});
    }
    assert.strictEqual(await pageValue(driver, '__fs.join()'), 'true,false');
    await driver.switchTo().window(main);
  });

  await t.test('a second open presents the same window', async () => {
    await openFromMenu(driver);
    await app.output.waitFor(/invoke open_customer_display[\s\S]*invoke open_customer_display/);
    await waitPage(driver, "!!document.querySelector('#toast .toast')");
    assert.deepStrictEqual(await lastToast(driver),
      ['Tela do cliente aberta. Arraste para o segundo monitor e dê duplo clique para tela cheia.', false]);
    assert.deepStrictEqual((await driver.getAllWindowHandles()).sort(), [main, customer].sort());
    assert.strictEqual(app.output.text.match(/window created customer/g).length, 1);
  });

  await t.test('the cart updates as items are rung up', async () => {
    await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await ringUp(driver, '2*cerveja');
    let shown = await customerSays(driver, customer, main, /Cerveja <IPA>\s+2 un\.\s+R\$ 25,80\s+Total\s+R\$ 25,80/);
    assert.ok(!shown.includes('Subtotal'), shown);
    await ringUp(driver, 'gelo');
    shown = await customerSays(driver, customer, main, /Gelo em cubos 5kg\s+1 un\.\s+R\$ 15,00\s+Total\s+R\$ 40,80/);
    await driver.switchTo().window(customer);
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('.cl-row')].map((r) => [r.querySelector('.cl-name').textContent, r.classList.contains('cl-new')])"),
    [['Cerveja <IPA>', false], ['Gelo em cubos 5kg', true]]);
    await screenshot(driver, 'customer-cart-1000x700');
    await driver.switchTo().window(main);
  });

  await t.test('the Pix QR code during a Pix payment, back to the cart without an amount', async () => {
    await driver.findElement(By.css('[data-action="pay"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await driver.findElement(By.css('[data-action="payMethod"][data-id="pix"]')).click();
    const code = await waitPage(driver, "document.querySelector('#pay_pix_code') && document.querySelector('#pay_pix_code').value");
    await customerSays(driver, customer, main, /Pague com Pix\s+R\$ 40,80\s+Aponte a câmera do celular ou use o app do seu banco\./);
    await driver.switchTo().window(customer);
    // The picture is the encoder's drawing of the very code in the dialog.
    const same = await pageValue(driver, `(() => {
      const want = new DOMParser().parseFromString(qrSvg(qrEncode(${JSON.stringify(code)}), 480), 'image/svg+xml');
      const path = (root) => root.querySelector('path').getAttribute('d');
      return path(document.querySelector('.cl-qr svg')) === path(want);
    })()`);
    assert.strictEqual(same, true);
    await screenshot(driver, 'customer-pix-1000x700');
    await driver.switchTo().window(main);
    await retype(driver, '#pay_amount', Key.BACK_SPACE);
    await customerSays(driver, customer, main, /Gelo em cubos 5kg[\s\S]*Total\s+R\$ 40,80/);
    await driver.findElement(By.css('#pay_amount')).sendKeys('1000');
    await customerSays(driver, customer, main, /Pague com Pix\s+R\$ 10,00[\s\S]*Total da compra: R\$ 40,80/);
    await driver.findElement(By.css('[data-action="payBack"]')).click();
    await customerSays(driver, customer, main, /Total\s+R\$ 40,80\s*$/);
  });

  await t.test('the change after a cash payment, then the welcome', async () => {
    await driver.findElement(By.css('[data-action="pay"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await driver.findElement(By.css('[data-action="payMethod"][data-id="dinheiro"]')).click();
    await retype(driver, '#pay_amount', '5000');
    await driver.findElement(By.css('#pay_amount')).sendKeys(Key.ENTER);
    await waitPage(driver, 'receiptsShown.length === 1');
    const started = Date.now();
    await customerSays(driver, customer, main,
      /Obrigado!\s+Total da compra: R\$ 40,80\s+Troco: R\$ 9,20\s+Volte sempre/);
    await driver.switchTo().window(customer);
    await screenshot(driver, 'customer-thanks-1000x700');
    await driver.switchTo().window(main);
    await customerSays(driver, customer, main, /Bem-vindo!/);
    assert.ok(Date.now() - started >= 7000, `${Date.now() - started} ms`);
  });

  await t.test('a reloaded main page stops sending: the customer window closes itself', async () => {
    const before = app.output.text.length;
    await driver.navigate().refresh();
    await waitPage(driver, "typeof view !== 'undefined' && view === 'dash'");
    // The customer page waits 15 s without a message before it closes.
    await driver.sleep(9000);
    assert.ok(!app.output.text.slice(before).includes('window destroyed customer'), 'closed too early');
    await app.output.waitFor(/window destroyed customer/);
    assert.deepStrictEqual(await driver.getAllWindowHandles(), [main]);
  });

  await t.test('opened again, it goes with the main window', async () => {
    await openFromMenu(driver);
    customer = await otherWindow(driver, main);
    await customerSays(driver, customer, main, /Bem-vindo!/);
    assert.strictEqual(app.output.text.match(/window created customer/g).length, 2);
    // The host's own close takes it away; a second one finds nothing to do.
    assert.deepStrictEqual(await callCommand(driver, 'close_customer_display'), { ok: null });
    await app.output.waitFor(/window destroyed customer[\s\S]*window destroyed customer/);
    assert.deepStrictEqual(await callCommand(driver, 'close_customer_display'), { ok: null });
    await openFromMenu(driver);
    customer = await otherWindow(driver, main);
    await customerSays(driver, customer, main, /Bem-vindo!/);
    await driver.close().catch(() => {});
    await app.output.waitFor(/window destroyed main\s[\s\S]*window destroyed customer\s[\s\S]*exit 0/);
  });
});
