// A sale held on the host by a lock on a full disk, and then the page is
// loaded again (its web process died, or it was reloaded): the new page
// learns that the host still holds the sale, says so on the sign-in
// screen, keeps the window open when asked to close, and lets it close
// once space is freed and the sale is stored. A sign-in on that page keeps
// the held sale and the operator's next one; closing anyway is a choice,
// and the program says what it could not store.
// WebKitWebDriver's session dies with the page it drove: after a crash the
// program is read in its log lines and its store, and asked to close as a
// window manager asks.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { inPage, STATE_WAIT_MS } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, menuPick, signIn } = require('../frame-helpers');
const { fill, sqlite, shopOnSmallDisk, sellUnstored, BEER } = require('../small-disk');
const { webProcessOf, endWebProcess } = require('../web-process');
const { xCloseRequest } = require('../x-keys');

const signedOut = "typeof currentUser !== 'undefined' && !currentUser && !!document.querySelector('#login_user')";
const note = "document.querySelector('[data-held-note]')";
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// A shop on a full disk whose administrator sold and locked the screen:
// the sale is held on the host, not stored.
async function heldSale(t) {
  const shop = await shopOnSmallDisk(t);
  if (!shop) return null;
  shop.filler = fill(shop.dir);
  t.after(() => fs.rmSync(shop.filler, { force: true }));
  await sellUnstored(shop.driver);
  await menuPick(shop.driver, 's', 'a:lock');
  await waitPage(shop.driver, `${signedOut} && heldOnHost`);
  assert.strictEqual(sqlite(shop.file, 'SELECT COUNT(*) FROM sales;'), '0');
  return shop;
}

// The same, and the page loaded again: it shows the sign-in screen with
// the note that changes are not stored.
async function reloadedOverHeldSale(t) {
  const shop = await heldSale(t);
  if (!shop) return null;
  await shop.driver.navigate().refresh();
  await waitPage(shop.driver, `${signedOut} && ${note}`);
  return shop;
}

// Waits until the store holds the one sale, at its price, and the stock
// went down by one.
async function saleStored(file) {
  for (let waited = 0; sqlite(file, 'SELECT COUNT(*) FROM sales;') !== '1'; waited += 250) {
    if (waited > STATE_WAIT_MS) throw new Error('the held sale was never stored');
    await pause(250);
  }
  assert.strictEqual(sqlite(file, 'SELECT SUM(total) FROM sales;'), String(BEER.price));
  assert.strictEqual(sqlite(file, "SELECT stock FROM products WHERE id = 'p1';"), String(BEER.stock - 1));
}

test('a page reloaded over a held sale tells it, asks before closing, and closes once it is stored', async (t) => {
  const shop = await reloadedOverHeldSale(t);
  if (!shop) return;
  const { app, driver, file } = shop;
  assert.match(await pageValue(driver, `${note}.textContent`), /alterações ainda não gravadas/);
  assert.strictEqual(await pageValue(driver, 'db.sales.length'), 0, 'the new page holds no document');
  assert.strictEqual(await pageValue(driver, 'unsavedCount()'), 1);

  await inPage(driver, 'async () => { pdvHost.window.close(); }');
  await app.output.waitFor(/close kept main/);
  const asked = await waitPage(driver, "document.querySelector('#modal [data-close-ask]') && document.querySelector('#modal').textContent");
  assert.match(asked, /1 alteração ainda não foi gravada/);
  assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.action'), 'retryClose');

  fs.rmSync(shop.filler);
  await waitPage(driver, `!heldOnHost && unsavedCount() === 0 && !${note}`);
  await saleStored(file);
  await inPage(driver, 'async () => { pdvHost.window.close(); }').catch(() => {});
  await app.output.waitFor(/window destroyed main/);
});

test('closing the reloaded page and losing the held sale is a choice, and the program says what it lost', async (t) => {
  const shop = await reloadedOverHeldSale(t);
  if (!shop) return;
  const { app, driver, file } = shop;
  await inPage(driver, 'async () => { pdvHost.window.close(); }');
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"closeAnyway\"]')");
  // Clicked after the script has answered: the window goes with the click.
  await driver.executeScript("setTimeout(() => document.querySelector('#modal [data-action=\"closeAnyway\"]').click(), 0);");
  // The host tries once more as it ends; the disk is still full.
  await app.output.waitFor(/pdv-tarvo: Ao fechar, 1 conjunto de alterações de uma tela bloqueada não foi gravado: /);
  await app.output.waitFor(/pdv-shell: exit 0/);
  assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM sales;'), '0');
});

test('signing in again on the reloaded page while the disk is full keeps the held sale and the new one', async (t) => {
  const shop = await reloadedOverHeldSale(t);
  if (!shop) return;
  const { driver, admin, file } = shop;
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.strictEqual(await pageValue(driver, 'db.sales.length'), 0, 'the store as loaded, without the held sale');
  await sellUnstored(driver);
  fs.rmSync(shop.filler);
  // The host stores the held sale ahead of the page's save, which was
  // built on the store without it: the page loads again and keeps its own.
  await waitPage(driver, '!heldOnHost && unsavedCount() === 0 && db.sales.length === 2');
  assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM sales;'), '2');
  assert.strictEqual(sqlite(file, 'SELECT SUM(total) FROM sales;'), String(2 * BEER.price));
  assert.strictEqual(sqlite(file, "SELECT stock FROM products WHERE id = 'p1';"), String(BEER.stock - 2));
  assert.strictEqual(await pageValue(driver, "document.querySelector('#modal [data-refusal]')"), null, 'nothing was refused');
});

test('after the web process dies the held sale keeps the window open until it is stored', async (t) => {
  const shop = await heldSale(t);
  if (!shop) return;
  const { app, file } = shop;
  const old = await webProcessOf(app.pid);
  const from = app.output.text.length;
  await endWebProcess(app.pid, old, 'SIGKILL');
  // The page loaded again boots with nobody signed in.
  await app.output.waitFor(/page ended: [^\n]*recarregada[\s\S]*invoke update_start_notice \(main\)/);
  assert.notStrictEqual(await webProcessOf(app.pid), old);
  assert.doesNotMatch(app.output.text.slice(from), /invoke load_db/);

  await xCloseRequest();
  await app.output.waitFor(/close hook main[\s\S]*(close kept|window destroyed) main/);
  await pause(1000);
  const closing = app.output.text.slice(from);
  assert.doesNotMatch(closing, /window destroyed/);
  assert.match(closing, /close kept main/);
  assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM sales;'), '0');

  // Stored by the page's own retry, within its back-off.
  fs.rmSync(shop.filler);
  await saleStored(file);
  const stored = app.output.text.length;
  await xCloseRequest();
  await app.output.waitFor(/window destroyed main/);
  assert.match(app.output.text.slice(stored), /close hook main/);
});
