// Real X key events (xdotool through XTEST) at a barcode reader's pace,
// with and without a space or Tab before Enter, and at people's paces, into
// the fields of every kind of screen: a read is a product where the screen
// sells or counts, is refused everywhere else with the field as it was, and
// a person's typing is the person's. Stored rows are read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { waitPage, pageValue, startSignedIn, storedDoc, click, By } = require('../frame-helpers');
const { xKeys, keyGaps } = require('../x-keys');

const LATA = '7891234567895';
const GELO = '4521';
const PRODUCTS = [
  { id: 'lata', name: 'Cerveja Lata 350ml', barcode: LATA, price: 500, cost: 300, stock: 200, minStock: 0 },
  { id: 'gelo', name: 'Gelo 5kg', barcode: GELO, price: 1000, cost: 400, stock: 500, minStock: 0 },
  { id: 'dez', name: 'Dose Dez', barcode: '10', price: 300, cost: 100, stock: 50, minStock: 0 },
];
const READER_MS = 8;
const SUFFIXES = [['Enter'], [' ', 'Enter'], ['Tab', 'Enter']];

async function seedShop(driver, adminId) {
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 10000 });
    Object.assign(db.settings, { allowNegativeStock: false });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true }, 'the shop is stored');
}

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const errors = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)");
const dropToasts = (driver) => inPage(driver, 'async () => { clearToasts(); }');
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";
const payOpen = "!!document.querySelector('#modal .pay #pay_amount')";
const valueOf = (driver, css) => pageValue(driver, `document.querySelector(${JSON.stringify(css)}).value`);

async function cartIs(driver, want, what) {
  const expr = `JSON.stringify(cart.items.map((i) => [i.id, i.qty])) === ${JSON.stringify(JSON.stringify(want))}`;
  await waitPage(driver, expr, 4000).catch(() => {});
  assert.deepStrictEqual(await cartItems(driver), want, what);
}

// The display delivered a read's keys stretched apart (the X server or the
// web view ran them late): what followed would test the machine, not the
// rule, so the case is skipped, and says so, rather than judged.
class Stretched extends Error {
  constructor(gaps) {
    super(`this display delivered real X keys sent ${READER_MS} ms apart at gaps of ${gaps.join(',')} ms: ` +
      'a reader cannot be tried here');
  }
}

// A case of the file: skipped when a read of it reached the page stretched.
function readerTest(t, name, fn) {
  return t.test(name, async (st) => {
    try {
      await fn();
    } catch (e) {
      if (!(e instanceof Stretched)) throw e;
      st.skip(e.message);
    }
  });
}

// Sends a read and checks that the page got it at a reader's pace: more
// than half of its gaps within the reader's, as the rule asks. A loaded
// machine that stretched the keys would test the machine, not the rule.
async function read(driver, code, end = ['Enter']) {
  await xKeys(driver, code, end, READER_MS);
  const keys = code.length + end.length;
  await waitPage(driver, `window.keyStamps.length >= ${keys}`, 8000);
  // The gaps up to the first end key: the rule judges the read there.
  const gaps = (await keyGaps(driver)).slice(0, code.length);
  const quick = gaps.filter((g) => g <= 25).length;
  if (quick * 2 <= gaps.length) throw new Stretched(gaps);
}

// Waits for the error toasts to be "want", then checks them.
async function errorsAre(driver, want, what) {
  const expr = `JSON.stringify([...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)) === ${
    JSON.stringify(JSON.stringify(want))}`;
  await waitPage(driver, expr, 4000).catch(() => {});
  assert.deepStrictEqual(await errors(driver), want, what);
}

async function newSale(driver) {
  await inPage(driver, 'async () => { if (modalOpen()) closeModal(); cart.items = []; cart.discountRaw = ""; go("pdv"); }');
  await waitPage(driver, "view === 'pdv' && document.activeElement.id === 'q'");
}

test('reads and people\'s keys with real X events', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1366, height: 768 });
  await seedShop(driver, admin.id);
  await click(driver, '#nav [data-view="pdv"]');
  await waitPage(driver, "view === 'pdv' && document.activeElement.id === 'q'");

  await readerTest(t, 'a shop code read into the payment amount is refused and sold after the dialog', async () => {
    for (const end of SUFFIXES) {
      await newSale(driver);
      await read(driver, LATA);
      await cartIs(driver, [['lata', 1]], 'the search field takes the read');
      await driver.actions().sendKeys(Key.F4).perform();
      await waitPage(driver, payOpen);
      await read(driver, GELO, end);
      await errorsAre(driver, [`Valor em Dinheiro: ${GELO} parece um código de barras. O campo não mudou. ` +
        'O produto entra na venda quando esta janela fechar.'], JSON.stringify(end));
      assert.strictEqual(await valueOf(driver, '#pay_amount'), '5,00', JSON.stringify(end));
      assert.strictEqual(await pageValue(driver, payOpen), true, 'the dialog stays');
      await dropToasts(driver);
      await click(driver, '#modal [data-action="payBack"]');
      await cartIs(driver, [['lata', 1], ['gelo', 1]], 'the ice joins the sale once the dialog is back');
      await driver.actions().sendKeys(Key.F4).perform();
      await waitPage(driver, payOpen);
      await driver.actions().sendKeys(Key.ENTER).perform();
      await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
      const sale = (await storedDoc(driver)).sales.at(-1);
      assert.deepStrictEqual([sale.items.map((i) => [i.productId, i.qty]), sale.total, sale.payments[0].amount, sale.change],
        [[['lata', 1], ['gelo', 1]], 1500, 1500, 0], JSON.stringify(end));
    }
  });

  await readerTest(t, 'a read into a quantity or the discount, with a suffix, changes neither', async () => {
    await newSale(driver);
    await read(driver, LATA);
    await cartIs(driver, [['lata', 1]], 'lata');
    const fields = [
      ['#pdv_lines [data-qty="lata"]', `Quantidade inválida: ${GELO} parece um código de barras. A linha continua com 1.`],
      ['#pdv_discount', `Desconto inválido: ${GELO} parece um código de barras. O desconto não mudou.`],
    ];
    let ice = 0;
    for (const [css, text] of fields) {
      for (const end of SUFFIXES) {
        await click(driver, css);
        await driver.executeScript('document.activeElement.select();');
        await read(driver, GELO, end);
        ice += 1;
        await cartIs(driver, [['lata', 1], ['gelo', ice]], `${css} ${JSON.stringify(end)}`);
        await errorsAre(driver, [text], `${css} ${JSON.stringify(end)}`);
        assert.strictEqual(await pageValue(driver, 'cart.discountRaw'), '', css);
        await dropToasts(driver);
      }
    }
  });

  await readerTest(t, 'a read into the delivery fee or the hold dialog\'s name names the field and goes to the sale', async () => {
    await newSale(driver);
    await read(driver, LATA);
    await cartIs(driver, [['lata', 1]], 'lata');
    await click(driver, '#pdv_delivery');
    await waitPage(driver, "!!document.querySelector('#dl_fee')");
    await click(driver, '#dl_fee');
    const fee = await pageValue(driver, 'cart.feeRaw');
    await read(driver, GELO, ['Tab', 'Enter']);
    await errorsAre(driver, [`Taxa de entrega (R$): ${GELO} parece um código de barras. O campo não mudou. ` +
      'O produto foi para a venda.'], 'fee');
    await cartIs(driver, [['lata', 1], ['gelo', 1]], 'read into the fee');
    assert.strictEqual(await pageValue(driver, 'cart.feeRaw'), fee);
    await click(driver, '#pdv_delivery');
    await dropToasts(driver);
    await driver.actions().sendKeys(Key.F8).perform();
    await waitPage(driver, "document.activeElement === document.querySelector('#modal #hs_nick')");
    await read(driver, GELO, [' ', 'Enter']);
    await waitPage(driver, "document.querySelectorAll('#toast .toast.err').length > 0", 4000).catch(() => {});
    const [said] = await errors(driver);
    assert.match(said || '', new RegExp(`^Nome[^:]*: ${GELO} parece um código de barras\\. O campo não mudou\\. ` +
      'O produto entra na venda quando esta janela fechar\\.$'));
    assert.deepStrictEqual([await valueOf(driver, '#hs_nick'), await pageValue(driver, `!${modalHidden}`)], ['', true]);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await cartIs(driver, [['lata', 1], ['gelo', 2]], 'the ice joins the sale once the hold dialog is gone');
    assert.deepStrictEqual((await storedDoc(driver)).heldSales, []);
    await dropToasts(driver);
  });

  await readerTest(t, 'a person typing "10" and Enter in a quantity, at 40, 60 and 150 ms a key, sets 10', async () => {
    for (const gap of [40, 60, 150]) {
      await newSale(driver);
      await read(driver, LATA);
      await cartIs(driver, [['lata', 1]], 'lata');
      await click(driver, '#pdv_lines [data-qty="lata"]');
      await driver.executeScript('document.activeElement.select();');
      await xKeys(driver, '10', ['Enter'], gap);
      await cartIs(driver, [['lata', 10]], `${gap} ms`);
      assert.deepStrictEqual(await errors(driver), [], `${gap} ms`);
      // The discount, typed the same way, is the person's too.
      await click(driver, '#pdv_discount');
      await xKeys(driver, '15', [' ', 'Enter'], gap);
      await waitPage(driver, "cart.discountRaw === '15'", 4000).catch(() => {});
      assert.strictEqual(await pageValue(driver, 'cart.discountRaw'), '15', `${gap} ms discount`);
    }
  });

  await readerTest(t, 'in the cash register a read moves no money and opens no dialog', async () => {
    await newSale(driver);
    await inPage(driver, 'async () => { go("cash"); }');
    await waitPage(driver, "view === 'cash' && !!document.querySelector('[data-action=\"bleed\"]')");
    const before = (await storedDoc(driver)).sessions.find((s) => s.id === 'cx1');
    for (const [action, field, name] of [['bleed', '#mv_amount', 'Valor (R$)'], ['supply', '#mv_amount', 'Valor (R$)'],
      ['close', '#cl_counted', 'Dinheiro contado na gaveta (R$)']]) {
      await click(driver, `[data-action="${action}"]`);
      await waitPage(driver, `document.activeElement === document.querySelector(${JSON.stringify(field)})`);
      const was = await valueOf(driver, field);
      await read(driver, GELO, [' ', 'Enter']);
      await errorsAre(driver, [`${name}: ${GELO} parece um código de barras. O campo não mudou.`], action);
      assert.strictEqual(await valueOf(driver, field), was, action);
      await dropToasts(driver);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitPage(driver, modalHidden);
    }
    // "Relatório X" closed with Esc leaves the focus on its button: the
    // read's Enter must not open it again.
    await click(driver, '[data-action="reportX"]');
    await waitPage(driver, `!${modalHidden}`);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitPage(driver, modalHidden);
    await read(driver, LATA);
    assert.strictEqual(await pageValue(driver, modalHidden), true, 'no dialog opened again');
    await errorsAre(driver, [`${LATA} parece um código de barras. Nada foi alterado nesta tela.`], 'Relatório X');
    await dropToasts(driver);
    const after = (await storedDoc(driver)).sessions.find((s) => s.id === 'cx1');
    assert.deepStrictEqual([after.moves || [], after.closedAt || null], [before.moves || [], null]);
  });

  await readerTest(t, 'a read into the product form\'s retail price saves nothing', async () => {
    await inPage(driver, 'async () => { go("products"); }');
    await waitPage(driver, "view === 'products' && !!document.querySelector('[data-action=\"edit\"][data-id=\"gelo\"]')");
    await click(driver, '[data-action="edit"][data-id="gelo"]');
    await waitPage(driver, "!!document.querySelector('#pf_price')");
    await click(driver, '#pf_price');
    await driver.executeScript('document.activeElement.select();');
    await read(driver, LATA, ['Tab', 'Enter']);
    await errorsAre(driver, [`Preço varejo (R$): ${LATA} parece um código de barras. O campo não mudou.`], 'price');
    assert.strictEqual(await valueOf(driver, '#pf_price'), '10,00');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#pf_price')"), true, 'the form stays open');
    await dropToasts(driver);
    assert.strictEqual((await storedDoc(driver)).products.find((p) => p.id === 'gelo').price, 1000);
    // The barcode field takes the code as its text, and its Enter saves nothing.
    await click(driver, '#pf_barcode');
    await driver.executeScript('document.activeElement.value = "";');
    await read(driver, '7890000000017', [' ', 'Enter']);
    assert.strictEqual(await valueOf(driver, '#pf_barcode'), '7890000000017');
    assert.deepStrictEqual(await errors(driver), []);
    assert.strictEqual((await storedDoc(driver)).products.find((p) => p.id === 'gelo').barcode, GELO);
    await inPage(driver, 'async () => { closeModal(); go("pdv"); }');
  });

  await readerTest(t, 'a read into receiving\'s "Qtd" picks the product of the row, its quantity stays empty', async () => {
    await inPage(driver, 'async () => { go("receive"); }');
    await waitPage(driver, "view === 'receive' && !!document.querySelector('.rc-row [data-field=\"qty\"]')");
    await click(driver, '.rc-row [data-field="qty"]');
    await read(driver, LATA, [' ', 'Enter']);
    const row = await pageValue(driver, "[...document.querySelectorAll('.rc-row')].map((tr) => " +
      "[tr.querySelector('[data-field=\"product\"]').value, tr.querySelector('[data-field=\"qty\"]').value])");
    assert.deepStrictEqual(row[0], ['lata', '']);
    assert.strictEqual(await pageValue(driver, "document.activeElement === document.querySelector('.rc-row [data-field=\"qty\"]')"), true);
    await dropToasts(driver);
    await xKeys(driver, '6', ['Tab'], 150);
    await driver.findElement(By.css('[data-action="register"]')).click();
    await waitPage(driver, "view === 'stock'");
    const lata = (await storedDoc(driver)).products.find((p) => p.id === 'lata');
    const sold = (await storedDoc(driver)).sales.reduce((n, s) => n + s.items.filter((i) => i.productId === 'lata')
      .reduce((m, i) => m + i.qty, 0), 0);
    assert.strictEqual(lata.stock, 200 - sold + 6);
  });
  await readerTest(t, 'a read into an inventory count stores no count and goes to its product\'s count', async () => {
    await inPage(driver, 'async () => { go("inventory"); }');
    await waitPage(driver, "view === 'inventory' && !!document.querySelector('[data-action=\"start\"]')");
    await click(driver, '[data-action="start"]');
    await waitPage(driver, "!!document.querySelector('.inv-count[data-id=\"gelo\"]')");
    await click(driver, '.inv-count[data-id="gelo"]');
    await read(driver, LATA, [' ', 'Enter']);
    await errorsAre(driver, [`Contagem: ${LATA} parece um código de barras. A contagem não mudou.`], 'count');
    assert.strictEqual(await valueOf(driver, '.inv-count[data-id="gelo"]'), '');
    assert.strictEqual(await pageValue(driver, "document.activeElement.dataset.id || ''"), 'lata');
    // The count then typed by the person is lata's.
    await xKeys(driver, '12', ['Enter'], 150);
    await waitPage(driver, "!!(db.inventory.counts || {}).lata", 4000).catch(() => {});
    await inPage(driver, 'async () => flushSave()');
    const counts = (await storedDoc(driver)).inventory.counts || {};
    assert.deepStrictEqual(Object.keys(counts), ['lata']);
  });
});
