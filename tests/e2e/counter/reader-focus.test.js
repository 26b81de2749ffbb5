// A busy counter in the real web view: codes read by a barcode reader (real
// keys, then Enter) into the discount, a quantity or the client
// field, after each cart action, after each dialog closed with Esc and with
// the receipt still up, all reach the sale and nothing else; F8 holds the
// sale with the field being typed in; a late answer for one sale never
// replaces the next sale's payment. Stored sales and stock are read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, sendKeysAtOnce, STATE_WAIT_MS } = require('../harness');
const { waitPage, pageValue, startSignedIn, storedDoc, delayAnswers, By } = require('../frame-helpers');

const LATA = '7891234567895';
const VINHO = '12345670';
const GELO = '4521';
const PRODUCTS = [
  { id: 'lata', name: 'Cerveja Lata 350ml', barcode: LATA, price: 500, cost: 300, stock: 200, minStock: 0 },
  { id: 'vinho', name: 'Vinho Tinto', barcode: VINHO, price: 3000, cost: 1500, stock: 20, minStock: 0 },
  { id: 'gelo', name: 'Gelo 5kg', barcode: GELO, price: 1000, cost: 400, stock: 500, minStock: 0 },
];
const PRICE = Object.fromEntries(PRODUCTS.map((p) => [p.id, p.price]));
const CLIENT = { id: 'c1', name: 'Ana Souza', phone: '11999998888' };

async function seedShop(driver, adminId) {
  const seeded = await inPage(driver, `async () => {
    const rows = ${JSON.stringify({ products: PRODUCTS, clients: [CLIENT] })};
    rows.sessions = [{ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 0 }];
    for (const [key, list] of Object.entries(rows)) db[key].push(...list);
    Object.assign(db.settings, { allowNegativeStock: false, servicePct: 10 });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true }, 'the shop is stored');
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A person's key comes at least this long (ms) before a read: the reader
// is picked up and aimed first. A key closer than the read rule's longest
// pause inside a read (READ_HICCUP_MS) is taken as the read's own, as a
// busy PC may hold a reader's key back that long.
const PICK_UP_MS = 400;

// "code" and Enter as a barcode reader sends them, to whatever has the
// focus, a pick-up time after the person's last key: real key events, made
// at once and handled back to back. WebDriver stamps the keys of one call
// with one time, so they reach the page at a reader's pace however loaded
// the machine is; keys sent one step at a time would leave the driver's
// own delays between them, which would test the machine and not the
// counter.
async function readCode(driver, code) {
  await pause(PICK_UP_MS);
  await sendKeysAtOnce(await driver.switchTo().activeElement(), code, Key.ENTER);
}

// The host's answers to every save reach the page "ms" late from now on
// (0: at once again), as from a slow store on a busy PC.
async function delaySaves(driver, ms) {
  await delayAnswers(driver, 'save_changes', ms);
}

// Keys as a person types them.
async function typeSlowly(driver, keys, gap = 150) {
  for (const k of keys) {
    await driver.actions().sendKeys(k).perform();
    await pause(gap);
  }
}

async function press(driver, key) {
  await driver.actions().sendKeys(key).perform();
}

async function click(driver, css) {
  await driver.findElement(By.css(css)).click();
}

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const focused = (driver) => pageValue(driver, 'document.activeElement.id || document.activeElement.tagName');
const errors = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)");
const toasts = (driver) => pageValue(driver, "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)");
const dropToasts = (driver) => inPage(driver, 'async () => { clearToasts(); }');
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";
const payOpen = "!!document.querySelector('#modal .pay #pay_amount')";
const receiptOpen = "!!document.querySelector('#modal .receipt-view .rc')";

// Waits until the cart holds "want" ([id, qty] pairs).
async function cartIs(driver, want, what) {
  const expr = `JSON.stringify(cart.items.map((i) => [i.id, i.qty])) === ${JSON.stringify(JSON.stringify(want))}`;
  await waitPage(driver, expr, STATE_WAIT_MS).catch(() => {});
  assert.deepStrictEqual(await cartItems(driver), want, what);
}

// F4 and Enter on the preset amount (the exact total); waits for the receipt.
async function payExact(driver) {
  await press(driver, Key.F4);
  await waitPage(driver, payOpen);
  await press(driver, Key.ENTER);
  await waitPage(driver, receiptOpen);
}

async function lastSaleAndStock(driver) {
  const doc = await storedDoc(driver);
  const stock = Object.fromEntries(doc.products.map((p) => [p.id, p.stock]));
  return { sale: doc.sales.at(-1), sales: doc.sales, stock, doc };
}

const totalOf = (items) => items.reduce((t, [id, q]) => t + PRICE[id] * q, 0);
const soldItems = (sale) => sale.items.map((i) => [i.productId, i.qty]);

// Closes the receipt with its main button and waits for the sales screen.
async function newSale(driver) {
  await click(driver, '#modal [data-close="1"].primary');
  await waitPage(driver, `${modalHidden} && !!document.querySelector('#q')`);
}

test('codes read at a busy counter all reach the sale', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1366, height: 768 });
  await seedShop(driver, admin.id);
  await click(driver, '#nav [data-view="pdv"]');
  await waitPage(driver, "view === 'pdv' && document.activeElement.id === 'q'");
  let stock = Object.fromEntries(PRODUCTS.map((p) => [p.id, p.stock]));

  await t.test('a code read into "Desconto" is no discount: refused, read as a product', async () => {
    await readCode(driver, GELO);
    for (const [code, want] of [[LATA, [['gelo', 1], ['lata', 1]]], [VINHO, [['gelo', 1], ['lata', 1], ['vinho', 1]]]]) {
      await click(driver, '#pdv_discount');
      await readCode(driver, code);
      await cartIs(driver, want, code);
      assert.deepStrictEqual(await errors(driver),
        [`Desconto inválido: ${code} parece um código de barras. O desconto não mudou.`], code);
      assert.deepStrictEqual(await pageValue(driver, "[cart.discountRaw, document.querySelector('#pdv_discount').value]"),
        ['', ''], code);
      assert.strictEqual(await focused(driver), 'q', code);
      await dropToasts(driver);
    }
    // A discount no shop gives, typed by a person, is refused with its reason.
    await click(driver, '#pdv_discount');
    await typeSlowly(driver, ['9', '9', '9', Key.ENTER]);
    assert.deepStrictEqual(await errors(driver), [`Desconto maior que o subtotal (R$\u00a045,00): 999.`]);
    await dropToasts(driver);
    await click(driver, '#q');
    await payExact(driver);
    const { sale, stock: now } = await lastSaleAndStock(driver);
    const want = [['gelo', 1], ['lata', 1], ['vinho', 1]];
    assert.deepStrictEqual(soldItems(sale), want);
    assert.deepStrictEqual([sale.subtotal, sale.discount, sale.total], [totalOf(want), 0, totalOf(want)]);
    stock = { gelo: stock.gelo - 1, lata: stock.lata - 1, vinho: stock.vinho - 1 };
    assert.deepStrictEqual(now, stock);
    await newSale(driver);
  });

  await t.test('a short code read into a quantity is not appended to it', async () => {
    await readCode(driver, GELO);
    await click(driver, '#pdv_lines [data-qty="gelo"]');
    await driver.executeScript("document.querySelector('[data-qty=\"gelo\"]').select();");
    await typeSlowly(driver, ['3']);
    await readCode(driver, GELO);
    await cartIs(driver, [['gelo', 2]], 'the line keeps its unit, the read adds one');
    assert.deepStrictEqual(await errors(driver),
      ['Quantidade inválida: 4521 parece um código de barras. A linha continua com 1.']);
    assert.strictEqual(await focused(driver), 'q');
    await dropToasts(driver);
    await payExact(driver);
    const { sale, stock: now } = await lastSaleAndStock(driver);
    assert.deepStrictEqual([soldItems(sale), sale.total], [[['gelo', 2]], 2 * PRICE.gelo]);
    stock.gelo -= 2;
    assert.deepStrictEqual(now, stock);
    await newSale(driver);
  });

  await t.test('a code read into "Cliente" keeps the client and goes to the sale', async () => {
    await click(driver, '#pdv_client');
    await typeSlowly(driver, ['A', 'n', 'a', ' ', 'S', Key.TAB]);
    await waitPage(driver, "cart.clientId === 'c1'");
    await click(driver, '#pdv_client');
    await readCode(driver, LATA);
    await cartIs(driver, [['lata', 1]], 'read into the client field');
    assert.deepStrictEqual(await errors(driver),
      [`Cliente: ${LATA} parece um código de barras. O cliente da venda não mudou.`]);
    assert.deepStrictEqual(await pageValue(driver, "[cart.clientId, document.querySelector('#pdv_client').value]"),
      ['c1', 'Ana Souza — 11999998888']);
    await dropToasts(driver);
    await payExact(driver);
    const { sale, stock: now } = await lastSaleAndStock(driver);
    assert.deepStrictEqual([soldItems(sale), sale.clientId], [[['lata', 1]], 'c1']);
    stock.lata -= 1;
    assert.deepStrictEqual(now, stock);
    await newSale(driver);
  });

  await t.test('after each cart action the next read reaches the sale', async () => {
    await readCode(driver, GELO);
    await readCode(driver, VINHO);
    const actions = [
      ['"+" on a line', async () => click(driver, '[data-action="qtyUp"][data-id="gelo"]')],
      ['"−" on a line', async () => click(driver, '[data-action="qtyDown"][data-id="gelo"]')],
      ['"×" on a line', async () => click(driver, '[data-action="removeLine"][data-id="vinho"]')],
      ['a quantity and Enter', async () => {
        await click(driver, '#pdv_lines [data-qty="gelo"]');
        await driver.executeScript("document.querySelector('[data-qty=\"gelo\"]').select();");
        await typeSlowly(driver, ['2', Key.ENTER]);
      }],
      ['F4 then "Voltar"', async () => {
        await press(driver, Key.F4);
        await waitPage(driver, payOpen);
        await click(driver, '#modal [data-action="payBack"]');
      }],
      ['the service box on', async () => click(driver, '#pdv_service')],
      ['the service box off', async () => click(driver, '#pdv_service')],
    ];
    let latas = 0;
    for (const [what, act] of actions) {
      await act();
      await readCode(driver, LATA);
      latas += 1;
      await waitPage(driver, `qtyOf(cart, 'lata') === ${latas}`, STATE_WAIT_MS).catch(() => {});
      assert.strictEqual(await pageValue(driver, "qtyOf(cart, 'lata')"), latas, what);
      assert.strictEqual(await focused(driver), 'q', what);
    }
    await cartIs(driver, [['gelo', 2], ['lata', latas]], 'after the actions');
    assert.deepStrictEqual(await errors(driver), []);
    await payExact(driver);
    // The receipt is on screen: the next customer's read starts the next sale.
    await readCode(driver, VINHO);
    await waitPage(driver, modalHidden);
    await cartIs(driver, [['vinho', 1]], 'read with the receipt open');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#q').value"), '', 'the search field is empty');
    const { sale, stock: now } = await lastSaleAndStock(driver);
    const want = [['gelo', 2], ['lata', latas]];
    assert.deepStrictEqual([soldItems(sale), sale.service, sale.total], [want, 0, totalOf(want)]);
    stock.gelo -= 2;
    stock.lata -= latas;
    assert.deepStrictEqual(now, stock);
    await payExact(driver);
    await newSale(driver);
    stock.vinho -= 1;
    assert.deepStrictEqual((await lastSaleAndStock(driver)).stock, stock);
  });

  await t.test('a dialog closed with Esc gives the focus back to the search field', async () => {
    await readCode(driver, GELO);
    await readCode(driver, VINHO);
    const dialogs = [
      ['the payment (F4)', Key.F4, payOpen],
      ['the hold dialog (F8)', Key.F8, "!!document.querySelector('#modal #hs_nick')"],
      ['the last receipt (F7)', Key.F7, receiptOpen],
      ['the question of "Limpar"', null, "!!document.querySelector('#modal [data-ok]')"],
    ];
    let latas = 0;
    for (const [what, key, open] of dialogs) {
      if (key) await press(driver, key);
      else await click(driver, '[data-action="clear"]');
      await waitPage(driver, open);
      await press(driver, Key.ESCAPE);
      await waitPage(driver, modalHidden);
      assert.strictEqual(await focused(driver), 'q', what);
      await readCode(driver, LATA);
      latas += 1;
      await waitPage(driver, `qtyOf(cart, 'lata') === ${latas}`, STATE_WAIT_MS).catch(() => {});
      assert.strictEqual(await pageValue(driver, "qtyOf(cart, 'lata')"), latas, what);
    }
    // The receipt of this sale closed with Esc, then the next read.
    await payExact(driver);
    await press(driver, Key.ESCAPE);
    await waitPage(driver, modalHidden);
    assert.strictEqual(await focused(driver), 'q', 'the new sale\'s receipt');
    await readCode(driver, GELO);
    await cartIs(driver, [['gelo', 1]], 'read after the receipt went with Esc');
    const { sales, stock: now } = await lastSaleAndStock(driver);
    const want = [['gelo', 1], ['vinho', 1], ['lata', latas]];
    assert.deepStrictEqual([soldItems(sales.at(-1)), sales.at(-1).total], [want, totalOf(want)]);
    stock = { gelo: stock.gelo - 1, lata: stock.lata - latas, vinho: stock.vinho - 1 };
    assert.deepStrictEqual(now, stock);
  });

  await t.test('Tab stays inside the open payment dialog', async () => {
    await press(driver, Key.F4);
    await waitPage(driver, payOpen);
    for (let i = 1; i <= 40; i++) {
      if (i % 10 === 0) await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
      else await press(driver, Key.TAB);
      assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .modal-box').contains(document.activeElement)"),
        true, `Tab ${i}`);
    }
    await press(driver, Key.ESCAPE);
    await waitPage(driver, modalHidden);
  });

  await t.test('F8 from a focused field holds the sale with what the field shows', async () => {
    const cases = [
      ['#pdv_discount', ['1', '0', '%'], (h) => [h.discountRaw, h.items.map((i) => [i.id, i.qty])],
        ['10%', [['gelo', 1]]]],
      ['#pdv_lines [data-qty="lata"]', ['3'], (h) => h.items.map((i) => [i.id, i.qty]), [['lata', 3]]],
    ];
    for (const [field, keys, read, want] of cases) {
      if (field.includes('lata')) await readCode(driver, LATA);
      await click(driver, field);
      await driver.executeScript('document.activeElement.select();');
      await typeSlowly(driver, keys);
      await press(driver, Key.F8);
      await waitPage(driver, "!!document.querySelector('#modal #hs_nick')");
      await typeSlowly(driver, ['x', Key.ENTER]);
      await waitPage(driver, `${modalHidden} && cart.items.length === 0`);
      assert.strictEqual(await focused(driver), 'q', field);
      const held = (await storedDoc(driver)).heldSales.at(-1);
      assert.deepStrictEqual(read(held), want, field);
    }
  });

  await t.test('a late answer for one sale never replaces the next sale\'s payment', async () => {
    const before = (await storedDoc(driver)).sales.length;
    await delaySaves(driver, 2500);
    await readCode(driver, LATA);
    await press(driver, Key.F4);
    await waitPage(driver, payOpen);
    await press(driver, Key.ENTER);
    await waitPage(driver, `${modalHidden} && cart.items.length === 0`);
    // Sale 2 while sale 1's answer is held back.
    await readCode(driver, GELO);
    await press(driver, Key.F4);
    await waitPage(driver, payOpen);
    const number = await pageValue(driver, 'db.sales.at(-1).number');
    await waitPage(driver, `[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.includes('gravada'))`);
    assert.strictEqual(await pageValue(driver, payOpen), true, 'the payment of sale 2 is still open');
    assert.ok((await toasts(driver)).includes(
      `Venda nº ${String(number).padStart(4, '0')} gravada (R$\u00a05,00). Comprovante em Última venda (F7).`));
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2 span').textContent"), 'Pagamento');
    await press(driver, Key.ENTER);
    await waitPage(driver, receiptOpen);
    assert.match(await pageValue(driver, "document.querySelector('#modal h2 span').textContent"), /Venda concluída/);
    await delaySaves(driver, 0);
    await newSale(driver);
    const { sales, stock: now } = await lastSaleAndStock(driver);
    assert.deepStrictEqual(sales.slice(before).map((s) => [soldItems(s), s.total]),
      [[[['lata', 1]], PRICE.lata], [[['gelo', 1]], PRICE.gelo]]);
    stock = { ...stock, lata: stock.lata - 1, gelo: stock.gelo - 1 };
    assert.deepStrictEqual(now, stock);
  });

  // A PIN typed and "Entrar" clicked, or a field typed in and the search
  // field clicked, just before a read: the click ends the keys' run, and
  // the read is the product's code alone.
  await t.test('keys typed just before a click are no part of the read after it', async () => {
    await dropToasts(driver);
    const discount = await driver.findElement(By.css('#pdv_discount'));
    await discount.click();
    await sendKeysAtOnce(discount, '12');
    await click(driver, '#q');
    await sendKeysAtOnce(await driver.findElement(By.css('#q')), LATA, Key.ENTER);
    await cartIs(driver, [['lata', 1]], 'the read after the click');
    assert.deepStrictEqual(await errors(driver), []);
    assert.deepStrictEqual(await pageValue(driver, "[document.querySelector('#pdv_discount').value, document.querySelector('#q').value]"),
      ['12', ''], 'the field typed in keeps its keys');
    // The person takes the "12" back; the sale stored is the can alone.
    await (await driver.findElement(By.css('#pdv_discount'))).clear();
    await click(driver, '#q');
    await payExact(driver);
    const { sale, stock: now } = await lastSaleAndStock(driver);
    assert.deepStrictEqual([soldItems(sale), sale.discount, sale.total], [[['lata', 1]], 0, PRICE.lata]);
    stock = { ...stock, lata: stock.lata - 1 };
    assert.deepStrictEqual(now, stock);
    await newSale(driver);
  });
});
