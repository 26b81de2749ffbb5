// A full disk under the data folder: the sale is shown as not stored,
// closing asks first, and once space is freed the retry stores it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { waitPage, pageValue, payCart, By } = require('../frame-helpers');
const { fill, sqlite, shopOnSmallDisk } = require('../small-disk');

test('a sale on a full disk', async (t) => {
  const shop = await shopOnSmallDisk(t);
  if (!shop) return;
  const { app, driver, file } = shop;
  await inPage(driver, "async () => { go('pdv'); }");
  await waitPage(driver, "!!document.querySelector('#q')");

  const filler = fill(shop.dir);
  await driver.findElement(By.css('#q')).sendKeys('7891234567895', Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
  await payCart(driver);

  await t.test('the sale is shown as not stored, and the status bar keeps saying so', async () => {
    const receipt = await waitPage(driver, "document.querySelector('#modal [data-unstored]') && document.querySelector('#modal').textContent");
    assert.match(receipt, /Venda ainda NÃO gravada/);
    assert.doesNotMatch(receipt, /Venda concluída/);
    assert.match(await pageValue(driver, "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent).join()"),
      /Falha ao salvar no banco: o disco está cheio \(SQLite 13\)/);
    // Past the toasts and a retry, the status bar still says it.
    const failures = await pageValue(driver, 'saveFailures');
    await waitPage(driver, `saveFailures > ${failures} && !saveInFlight && document.querySelectorAll('#toast .toast').length === 0`);
    const foot = await pageValue(driver, "document.querySelector('#foot [data-retry]').textContent");
    assert.match(foot, /Falha ao salvar · 1 alteração não gravada/);
  });

  await t.test('closing asks first, and the window stays', async () => {
    await driver.findElement(By.css('#modal [data-close]')).click();
    await inPage(driver, 'async () => { pdvHost.window.close(); }');
    const asked = await waitPage(driver, "document.querySelector('#modal [data-close-ask]') && document.querySelector('#modal').textContent");
    assert.match(asked, /1 alteração ainda não foi gravada/);
    assert.match(asked, /Fechar e perder 1 alteração/);
    const focused = await pageValue(driver, 'document.activeElement.dataset.action');
    assert.strictEqual(focused, 'retryClose', 'the default keeps the data');
    // The host's time limit for the page's answer is 5 s: the window must outlast it.
    await driver.sleep(6000);
    assert.doesNotMatch(app.output.text, /window destroyed main/);
    assert.match(app.output.text, /close kept main/);
  });

  await t.test('with space freed, the retry stores the sale and the window closes', async () => {
    fs.rmSync(filler);
    await driver.findElement(By.css('#modal [data-action="retryClose"]')).click();
    await app.output.waitFor(/window destroyed main/);
    await app.output.waitFor(/exit 0/);
    assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM sales;'), '1');
    assert.strictEqual(sqlite(file, "SELECT total FROM sales;"), '650');
  });
});
