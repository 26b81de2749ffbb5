// Money owed on a tab and money already taken at the payment, in the real
// web view: emptying the cart of a tab taken up puts it back to waiting,
// counts with tabs open compare the shelf with the stock less what the
// tabs hold, and leaving the payment with a card listed asks first (the
// idle lock, with nobody to ask, audits it). Each reads the stored rows
// back with sqlite3.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { sqlite } = require('../small-disk');
const { waitPage, pageValue, startSignedIn, settled, payCart, dropToasts, click, typeInto, signIn, ADMIN_PIN, By } =
  require('../frame-helpers');

const PRODUCTS = [
  { id: 'beer', name: 'Cerveja Pilsen', barcode: '7891234567895', price: 800, cost: 400, stock: 20, minStock: 0 },
  { id: 'ice', name: 'Gelo 5kg', barcode: '7890000000011', price: 1000, cost: 300, stock: 20, minStock: 0 },
];
const tab = (id, table, qty) => ({ id, at: Date.now() - 40 * 60000, userId: '', nick: '', table, label: `Mesa ${table}`,
  items: [{ id: 'beer', qty }], discountRaw: '', clientId: '', delivery: false, address: '', feeRaw: '', zoneId: '',
  delivererId: '', dphone: '', district: '', service: false, cod: false });

async function takeUp(driver, table) {
  await driver.findElement(By.css('#nav [data-view="tables"]')).click();
  await waitPage(driver, "view === 'tables' && !!document.querySelector('.tables-map')");
  await click(driver, `.table-card[data-table="${table}"]`);
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"resume\"]')");
  await click(driver, '#modal [data-action="resume"]');
  await waitPage(driver, "view === 'pdv' && cart.items.length > 0 && !!cart.heldId");
}

// Opens the payment of the cart and lists a card payment of "typed" (the
// digits typed, as centavos), as if passed on the card machine.
async function listCard(driver, typed) {
  await click(driver, '[data-action="pay"]');
  await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
  await click(driver, '#modal [data-action="payMethod"][data-id="credito"]');
  const amount = await driver.findElement(By.css('#pay_amount'));
  await driver.executeScript('arguments[0].select();', amount);
  await amount.sendKeys(typed);
  await click(driver, '[data-action="payAdd"]');
  await waitPage(driver, 'payState.payments.length === 1');
}

test('tabs and payments keep the money owed', async (t) => {
  const { app, driver, admin } = await startSignedIn(t);
  const file = path.join(app.dataHome, 'com.tarvo.pdv', 'pdv-tarvo.db');
  const rows = async (sql) => {
    await settled(driver);
    return sqlite(file, sql);
  };
  const tabs = () => rows("SELECT id, json_extract(data, '$.items'), coalesce(json_extract(data, '$.inService'), 0) " +
    'FROM held_sales ORDER BY id;');
  const audits = (like) => rows(`SELECT action FROM audit_log WHERE action LIKE '${like}' ORDER BY at;`);
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: 0 });
    db.settings.tablesCount = 6;
    db.heldSales.push(${JSON.stringify(tab('tab3', 3, 12))}, ${JSON.stringify(tab('tab4', 4, 2))});
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });

  await t.test('"Limpar", "×" and "−" put a tab taken up back to waiting with what it was served', async () => {
    const waiting = ['tab3|[{"id":"beer","qty":12}]|0', 'tab4|[{"id":"beer","qty":2}]|0'].join('\n');
    await takeUp(driver, 3);
    assert.strictEqual(await tabs(), ['tab3|[{"id":"beer","qty":12}]|1', 'tab4|[{"id":"beer","qty":2}]|0'].join('\n'));
    await click(driver, '[data-action="clear"]');
    await waitPage(driver, "cart.items.length === 0 && !cart.heldId && !document.querySelector('#modal:not(.hidden)')");
    assert.strictEqual(await tabs(), waiting);

    await takeUp(driver, 3);
    await click(driver, '.pdv-cart [data-action="removeLine"][data-id="beer"]');
    await waitPage(driver, 'cart.items.length === 0 && !cart.heldId');
    assert.strictEqual(await tabs(), waiting);

    await takeUp(driver, 4);
    await click(driver, '.pdv-cart [data-action="qtyDown"][data-id="beer"]');
    await waitPage(driver, 'cart.items.length === 1 && cart.items[0].qty === 1');
    await click(driver, '.pdv-cart [data-action="qtyDown"][data-id="beer"]');
    await waitPage(driver, 'cart.items.length === 0 && !cart.heldId');
    // The first "−" was a change to the tab; only the emptying is refused.
    const afterDown = ['tab3|[{"id":"beer","qty":12}]|0', 'tab4|[{"id":"beer","qty":1}]|0'].join('\n');
    assert.strictEqual(await tabs(), afterDown);

    await takeUp(driver, 3);
    const qty = await driver.findElement(By.css('.pdv-cart [data-qty="beer"]'));
    await driver.executeScript('arguments[0].select();', qty);
    await qty.sendKeys('0', Key.TAB);
    await waitPage(driver, 'cart.items.length === 0 && !cart.heldId');
    assert.strictEqual(await tabs(), afterDown, 'a quantity typed to 0');

    // Another tab taken up from the held-sales panel: the one served waits again.
    await takeUp(driver, 4);
    await click(driver, '[data-action="held"]');
    await click(driver, '.pdv-held [data-action="heldResume"][data-id="tab3"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "cart.heldId === 'tab3' && cart.items.length === 1");
    assert.strictEqual(await tabs(), ['tab3|[{"id":"beer","qty":12}]|1', 'tab4|[{"id":"beer","qty":1}]|0'].join('\n'));
    await click(driver, '.pdv-held [data-action="heldClose"]');
    await click(driver, '[data-action="clear"]');
    await waitPage(driver, 'cart.items.length === 0 && !cart.heldId');
    assert.strictEqual(await tabs(), afterDown);

    assert.strictEqual(await rows('SELECT count(*) FROM sales;'), '0');
    assert.strictEqual(await audits('Comanda%voltou para a espera%'), [
      'Comanda Mesa 3 voltou para a espera (carrinho esvaziado)',
      'Comanda Mesa 3 voltou para a espera (carrinho esvaziado)',
      'Comanda Mesa 4 voltou para a espera (carrinho esvaziado)',
      'Comanda Mesa 3 voltou para a espera (carrinho esvaziado)',
      'Comanda Mesa 3 voltou para a espera (carrinho esvaziado)'].join('\n'));
  });

  await t.test('an inventory with tabs open leaves the stock equal to the shelf once the tabs are paid', async () => {
    // 20 beers in stock, 13 served on the tabs: 7 on the shelf.
    await inPage(driver, "async () => { invStart(currentUser, '', false, Date.now()); save(); await flushSave(); go('inventory'); }");
    await waitPage(driver, "view === 'inventory' && !!document.querySelector('.inv-count[data-id=\"beer\"]')");
    assert.strictEqual(await pageValue(driver,
      "document.querySelector('tr[data-id=\"beer\"] td.num').textContent"), '7');
    await typeInto(driver, '.inv-count[data-id="beer"]', '7');
    await driver.findElement(By.css('.inv-count[data-id="beer"]')).sendKeys(Key.TAB);
    await waitPage(driver, '!!(db.inventory.counts.beer)');
    await click(driver, '.inventory-screen [data-action="review"]');
    await waitPage(driver, "!!document.querySelector('.inv-review')");
    const review = await pageValue(driver, "document.querySelector('.inv-review').innerText.replace(/\\s+/g, ' ')");
    assert.match(review, /1 contado\(s\) · 0 com diferença · 1 conferem/);
    assert.match(review, /Sistema: o estoque menos o que as comandas abertas já serviram/);
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, '!db.inventory');
    assert.strictEqual(await rows("SELECT stock FROM products WHERE id = 'beer';"), '20');

    for (const table of [3, 4]) {
      await takeUp(driver, table);
      await dropToasts(driver);
      await payCart(driver);
      await click(driver, '#modal [data-close]');
    }
    assert.strictEqual(await rows('SELECT count(*) FROM held_sales;'), '0');
    assert.strictEqual(await rows("SELECT stock FROM products WHERE id = 'beer';"), '7', 'the stock equals the shelf');
  });

  await t.test('"Contar" with a tab open counts the shelf against the stock less the tab', async () => {
    await inPage(driver, `async () => { db.heldSales.push(${JSON.stringify(tab('tab5', 5, 3))}); save(); await flushSave(); go('stock'); }`);
    const count = '.stock-screen tr[data-id="beer"] [data-action="count"]';
    await waitPage(driver, `view === 'stock' && !!document.querySelector('${count}')`);
    await click(driver, count);
    await waitPage(driver, "!!document.querySelector('#sa_count')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#sa_count').value"), '4');
    assert.match(await pageValue(driver, "document.querySelector('#modal .note').textContent"),
      /Estoque no sistema: 7, dos quais 3 em comandas abertas .*: na prateleira devem estar 4/);
    await driver.executeScript("document.querySelector('#sa_count').select()");
    await driver.findElement(By.css('#sa_count')).sendKeys('3');
    await click(driver, '#stock_adjust button[type="submit"]');
    await waitPage(driver, "!document.querySelector('#sa_count')");
    // One bottle missing from the shelf: 6 in stock, 3 of them on the tab.
    assert.strictEqual(await rows("SELECT stock FROM products WHERE id = 'beer';"), '6');
    await inPage(driver, "async () => { db.heldSales = []; save(); return flushSave(); }");
  });

  await t.test('Esc with a card payment listed asks before dropping it', async () => {
    await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await inPage(driver, "async () => { addToCart('ice', 1); }");
    await listCard(driver, '400');
    const escape = () => driver.actions().keyDown(Key.ESCAPE).keyUp(Key.ESCAPE).perform();
    await escape();
    await waitPage(driver, "/Já há pagamento lançado nesta venda \\(Crédito R\\$\\s4,00\\)/.test(document.querySelector('#modal').textContent)");
    // Escape on the question itself drops nothing either.
    await escape();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal [data-ok]')"), true);
    await click(driver, '#modal [data-close]');
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    assert.deepStrictEqual(await pageValue(driver, 'payState.payments.map((p) => [p.method, p.amount])'), [['credito', 400]]);
    // A click beside the dialog does not drop it.
    await driver.executeScript("document.querySelector('#modal').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }))");
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .pay')"), true);
    await escape();
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]') && !document.querySelector('#modal .pay')");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.strictEqual(await rows('SELECT count(*) FROM sales;'), '2');
    assert.strictEqual(await audits('Saiu do pagamento%'), 'Saiu do pagamento descartando Crédito R$\u00a04,00');
  });

  await t.test('the idle lock over a card payment listed holds the cart and audits the payment dropped', async () => {
    // The dialog itself on screen (for the ice the cart kept when the payment
    // above was left), then the question about leaving it.
    const cases = [{ reais: '500', asking: false }, { reais: '600', asking: true }];
    const dropped = ['Saiu do pagamento descartando Crédito R$\u00a04,00'];
    for (const c of cases) {
      if (c.asking) {
        await signIn(driver, admin.id, ADMIN_PIN);
        await inPage(driver, "async () => { go('pdv'); resumeHeld(db.heldSales[0].id); }");
      }
      await waitPage(driver, "view === 'pdv' && cart.items.length === 1");
      await listCard(driver, c.reais);
      if (c.asking) {
        await driver.actions().keyDown(Key.ESCAPE).keyUp(Key.ESCAPE).perform();
        await waitPage(driver, "!!document.querySelector('#modal [data-pay-leave]')");
      }
      await inPage(driver, 'async () => { autoLock(); }');
      await waitPage(driver, 'loginActive && !currentUser');
      dropped.push(`Saiu do pagamento descartando Crédito R$\u00a0${c.reais.slice(0, 1)},00 (tela bloqueada)`);
      assert.strictEqual(await audits('Saiu do pagamento%'), dropped.join('\n'), `asking: ${c.asking}`);
      assert.strictEqual(await rows("SELECT json_extract(data, '$.items') FROM held_sales;"), '[{"id":"ice","qty":1}]');
      assert.strictEqual(await rows('SELECT count(*) FROM sales;'), '2');
    }
  });
});
