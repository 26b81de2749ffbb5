// Locking the screen (by the menu and by the idle timer) and signing out
// while a full disk refuses every save: no sale is dropped, and once space
// is freed every sale is stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, signIn, menuPick, click } = require('../frame-helpers');
const { fill, sqlite, shopOnSmallDisk, sellUnstored, BEER } = require('../small-disk');

const signedOut = "typeof currentUser !== 'undefined' && !currentUser && !!document.querySelector('#login_user')";

test('locks and sign-out on a full disk keep every sale', async (t) => {
  const shop = await shopOnSmallDisk(t);
  if (!shop) return;
  const { driver, admin, file } = shop;
  const storedSales = () => sqlite(file, 'SELECT COUNT(*) FROM sales;');

  await t.test('"Bloquear tela" keeps the sale, and stores it behind the lock once space is freed', async () => {
    let filler = fill(shop.dir);
    await sellUnstored(driver);
    await menuPick(driver, 's', 'a:lock');
    await waitPage(driver, signedOut);
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 1, 'the sale is still in memory');
    assert.match(await pageValue(driver, "document.querySelector('[data-held-note]').textContent"),
      /alterações ainda não gravadas/);
    assert.strictEqual(storedSales(), '0');
    fs.rmSync(filler);
    // The retry behind the lock goes within its back-off (10 s after two failures).
    await waitPage(driver, 'unsavedCount() === 0 && db.sales.length === 0');
    assert.strictEqual(storedSales(), '1');
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-held-note]')"), null, 'the note goes once stored');
    filler = fill(shop.dir);
    t.after(() => fs.rmSync(filler, { force: true }));
  });

  await t.test('the idle lock keeps the next sale; signing in again keeps it in the page', async () => {
    await signIn(driver, admin.id, ADMIN_PIN);
    await sellUnstored(driver);
    // One second of idleness, and no input from here on.
    await inPage(driver, 'async () => { window.idleMinutes = () => 1 / 60; armIdle(); }');
    await waitPage(driver, signedOut);
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 2);
    await inPage(driver, 'async () => { window.idleMinutes = () => 15; }');
    await signIn(driver, admin.id, ADMIN_PIN);
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 2, 'signing in while it still fails keeps the page\'s document');
    assert.strictEqual(storedSales(), '1');
  });

  await t.test('signing out asks, retrying by default, and with space freed stores every sale', async () => {
    await sellUnstored(driver);
    await click(driver, '#nav [data-action="logout"]');
    const asked = await waitPage(driver, "document.querySelector('#modal [data-close-ask]') && document.querySelector('#modal').textContent");
    assert.match(asked, /ainda não foram gravadas/);
    assert.match(asked, /Sair e perder/);
    assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.action'), 'retryClose');
    assert.strictEqual(await pageValue(driver, 'currentUser && currentUser.id'), admin.id, 'still signed in');
    fs.rmSync(path.join(shop.dir, 'enchimento'));
    await click(driver, '#modal [data-action="retryClose"]');
    await waitPage(driver, signedOut);
    assert.strictEqual(storedSales(), '3');
    assert.strictEqual(sqlite(file, 'SELECT SUM(total) FROM sales;'), String(3 * BEER.price));
    assert.strictEqual(sqlite(file, "SELECT stock FROM products WHERE id = 'p1';"), String(BEER.stock - 3));
  });
});
