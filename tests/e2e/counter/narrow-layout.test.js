// The counter's screens on a 1024 x 768 window in the real web view: the
// cart with the held-sales panel open keeps every column in view, the
// deliveries screen's head tools sit on one line, and the receipt dialog's
// buttons stand in one row, each label on one line.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, screenshot } = require('../harness');
const { startSignedIn, waitPage, pageValue, By, payCart } = require('../frame-helpers');

const PRODUCTS = [
  { id: 'p1', name: 'Whisky Escocês Doze Anos Edição Especial 1L', barcode: '7891000000017', category: 'Destilados',
    brand: '', price: 1234500, cost: 4000, stock: 50, minStock: 0, packSize: 1 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, cost: 500, stock: 50, minStock: 0, packSize: 1 },
];

// Boxes of the elements matching "sel" as [left, top, right, bottom, height].
const boxes = (driver, sel) => pageValue(driver, `[...document.querySelectorAll(${JSON.stringify(sel)})]
  .map((e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom, r.height]; })`);

test('the counter on a small screen', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1024, height: 768 });
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.deliverers = [{ id: 'd1', name: 'Rafa' }];
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: 0, moves: [] });
    db.heldSales.push({ id: 'h1', at: Date.now(), userId: '', nick: 'Mesa da varanda', label: 'Mesa da varanda',
      items: [{ id: 'p2', qty: 2 }], discountRaw: '', clientId: '', delivery: false });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");

  await t.test('with the held sales open, price, total and remove stay in the cart\'s view', async () => {
    await driver.findElement(By.css('#q')).sendKeys('25*7891000000017', Key.ENTER);
    await driver.findElement(By.css('#q')).sendKeys('gelo', Key.ENTER);
    await waitPage(driver, 'cart.items.length === 2');
    await driver.findElement(By.css('[data-action="held"]')).click();
    await waitPage(driver, "!!document.querySelector('.pdv.with-held .pdv-held')");
    await screenshot(driver, 'narrow-cart-held').catch(() => {});
    const [lines] = await boxes(driver, '.pdv-lines');
    const cells = await boxes(driver, '.pdv-cart tbody tr:first-child td');
    assert.strictEqual(await pageValue(driver, "(() => { const l = document.querySelector('.pdv-lines'); " +
      'return l.scrollWidth <= l.clientWidth; })()'), true, 'no sideways scroll');
    for (const [i, cell] of cells.entries()) {
      assert.ok(cell[0] >= lines[0] && cell[2] <= lines[2], `cell ${i} at ${cell[0]}..${cell[2]} inside ${lines[0]}..${lines[2]}`);
    }
  });

  await t.test('the deliveries screen\'s head tools sit on one line', async () => {
    await driver.findElement(By.css('#nav [data-view="deliveries"]')).click();
    await waitPage(driver, "view === 'deliveries' && !!document.querySelector('#dlv_filter')");
    const [button, select] = [(await boxes(driver, '[data-action="setup"]'))[0], (await boxes(driver, '#dlv_filter'))[0]];
    assert.ok(button[2] <= select[0], `the filter beside the button: ${button} / ${select}`);
    assert.ok(Math.abs((button[1] + button[3]) / 2 - (select[1] + select[3]) / 2) <= 2, `centred alike: ${button} / ${select}`);
  });

  await t.test('a delivery\'s receipt keeps "Nova venda" in one row with the others', async () => {
    await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#pdv_delivery')");
    await inPage(driver, "async () => { resetCartLines(); heldOpen = false; redrawPDV(); }");
    await driver.findElement(By.css('#q')).sendKeys('gelo', Key.ENTER);
    await driver.findElement(By.css('#pdv_delivery')).click();
    await waitPage(driver, "!!document.querySelector('#dl_address')");
    await driver.findElement(By.css('#dl_address')).sendKeys('Rua A, 1');
    await payCart(driver);
    await screenshot(driver, 'narrow-receipt').catch(() => {});
    const buttons = await boxes(driver, '#modal .receipt-actions .btn');
    const labels = await pageValue(driver, "[...document.querySelectorAll('#modal .receipt-actions .btn')].map((b) => b.textContent)");
    assert.deepStrictEqual(labels, ['WhatsApp', 'Romaneio', 'Térmica', 'Imprimir', 'Nova venda']);
    assert.ok(buttons.every((b) => b[4] === buttons[0][4] && b[1] === buttons[0][1]), `one row, one line each: ${buttons.join(' / ')}`);
  });
});
