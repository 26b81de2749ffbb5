// A sale the host refuses is undone and said so, and the sales after it are
// stored; a discount at the operator's exact cap is stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { startApp, inPage, callCommand } = require('../harness');
const { resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, seedShop, signIn, payCart, storedDoc, By } = require('../frame-helpers');

const OP_PIN = '135790';
const ICE = { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
  price: 1500, cost: 500, stock: 10, minStock: 0, packSize: 1 };
const LIMIT_TENTHS = 23; // the operator's limit, 2,3 %

// The cap of a percentage discount by the rule: price x tenths / 1000, halves upward.
const capOf = (cents, tenths) => Math.floor((2 * cents * tenths + 1000) / 2000);

const SHOP = {
  products: [ICE],
  settings: { discountLimits: { gerente: 20, operador: LIMIT_TENTHS / 10 } },
  users: [{ id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }],
  pins: { op1: OP_PIN },
};

async function ringUpIce(driver) {
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  await driver.findElement(By.css('#q')).sendKeys(ICE.barcode, Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
}

// Types "text" over the discount field's text; Tab commits it.
async function typeDiscount(driver, text) {
  const el = await driver.findElement(By.css('#pdv_discount'));
  await driver.executeScript('arguments[0].select();', el);
  await el.sendKeys(text || Key.BACK_SPACE, Key.TAB);
  await waitPage(driver, `cart.discountRaw === ${JSON.stringify(text)}`);
}

// One bag of ice at 10 % off, paid in full: over the host's cap.
async function sellIceAtTenPercent(driver) {
  await ringUpIce(driver);
  await typeDiscount(driver, '10%');
  await driver.findElement(By.css('[data-action="pay"]')).click();
  await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
  await driver.findElement(By.css('#pay_finish')).click();
}

async function newSale(driver) {
  await driver.findElement(By.css('#modal [data-close]')).click();
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
}

test('refused and allowed sales at the counter', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedShop(driver, admin.id, SHOP);
  await callCommand(driver, 'logout');
  await driver.navigate().refresh();
  await signIn(driver, 'op1', OP_PIN);
  await inPage(driver, "async () => { go('pdv'); }");

  await t.test('"2,3%" on R$ 15,00 for a 2,3 % limit is stored', async () => {
    await ringUpIce(driver);
    await typeDiscount(driver, '2,3%');
    await waitPage(driver, `cartCalc(cart, db.settings, currentUser).discount === ${capOf(ICE.price, LIMIT_TENTHS)}`);
    await payCart(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').firstChild.textContent"),
      'Venda concluída ✓');
    const doc = await storedDoc(driver);
    assert.deepStrictEqual(doc.sales.map((s) => [s.number, s.discount, s.total]),
      [[1, capOf(ICE.price, LIMIT_TENTHS), ICE.price - capOf(ICE.price, LIMIT_TENTHS)]]);
    await newSale(driver);
  });

  await t.test('a refused sale is undone and said; the two after it are stored', async () => {
    // A page whose cap disagrees with the host's lets a 10 % discount through.
    await inPage(driver, 'async () => { window.discountLimitPct = () => 50; }');
    await sellIceAtTenPercent(driver);
    const said = await waitPage(driver, "document.querySelector('#modal [data-refusal]') && document.querySelector('#modal').innerText");
    assert.match(said, /Desconto acima do limite do seu perfil \(2\.3%\)/);
    assert.doesNotMatch(said, /Venda concluída/);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .receipt-view')"), false);
    // A click beside the dialog does not dismiss it; its button does.
    await driver.executeScript("document.querySelector('#modal').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))");
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal [data-refusal]')"), true);
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.strictEqual(await pageValue(driver, 'cart.items.length'), 1, 'the cart is back to be corrected');
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 1);

    await typeDiscount(driver, '');
    await payCart(driver);
    await newSale(driver);
    await ringUpIce(driver);
    await payCart(driver);
    await newSale(driver);

    await driver.navigate().refresh();
    await waitPage(driver, "typeof currentUser !== 'undefined' && !!currentUser && db.sales.length > 0");
    const doc = await storedDoc(driver);
    const cap = capOf(ICE.price, LIMIT_TENTHS);
    assert.deepStrictEqual(doc.sales.map((s) => [s.discount, s.total]),
      [[cap, ICE.price - cap], [0, ICE.price], [0, ICE.price]]);
    assert.strictEqual(doc.products.find((p) => p.id === ICE.id).stock, ICE.stock - 3);
    assert.strictEqual(doc.stockMoves.filter((m) => m.type === 'venda').length, 3);
  });
  await t.test('a refusal answered while the next customer is rung up leaves that cart alone', async () => {
    // The next send waits in the page until the test lets it go: its
    // refusal arrives as late as a slow disk would bring it.
    await inPage(driver, `async () => {
      window.discountLimitPct = () => 50;
      window.heldSends = [];
      const send = persistNow;
      window.persistNow = () => {
        if (!window.holdSends) return send();
        return new Promise((resolve) => window.heldSends.push(resolve)).then(() => send());
      };
      window.holdSends = true;
      go('pdv');
    }`);
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await sellIceAtTenPercent(driver);
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden') && window.heldSends.length > 0");
    // The next customer: one bag of ice, no discount.
    await ringUpIce(driver);
    await inPage(driver, 'async () => { window.holdSends = false; window.heldSends.splice(0).forEach((go) => go()); }');
    const said = await waitPage(driver, "document.querySelector('#modal [data-refusal-rest]') && " +
      "/O restante continua gravado normalmente/.test(document.querySelector('#modal').innerText) && document.querySelector('#modal').innerText");
    assert.match(said, /Desconto acima do limite/);
    assert.match(said, /guardada como a comanda "Venda recusada"/);
    assert.deepStrictEqual(await pageValue(driver, '[cart.items, cart.discountRaw, cartCalc(cart, db.settings, currentUser).total]'),
      [[{ id: ICE.id, qty: 1 }], '', ICE.price], 'the next cart stays as it is');
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");

    await payCart(driver);
    await newSale(driver);
    const doc = await storedDoc(driver);
    const last = doc.sales.at(-1);
    assert.deepStrictEqual([last.number, last.discount, last.total, last.items.map((i) => [i.productId, i.qty])],
      [doc.sales.length, 0, ICE.price, [[ICE.id, 1]]], 'charged for one bag, numbered without a gap');
    assert.deepStrictEqual(doc.sales.map((s) => s.number), doc.sales.map((_, i) => i + 1));
    assert.deepStrictEqual(doc.heldSales.map((h) => [h.label, h.discountRaw, h.items]),
      [['Venda recusada', '10%', [{ id: ICE.id, qty: 1 }]]], 'the refused cart waits as a held sale');
  });
});
