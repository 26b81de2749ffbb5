// Helpers of the frame's end-to-end tests: an administrator on a fresh
// install, signing in through the page, and waiting on the page's state.
'use strict';
const { By, until } = require('selenium-webdriver');
const { callCommand, storedDocument, inPage, startApp, STATE_WAIT_MS } = require('./harness');

const ADMIN_PIN = '246810';

// Waits until "expr" (a page expression) is truthy; returns its value.
async function waitPage(driver, expr, ms = STATE_WAIT_MS) {
  let last;
  await driver.wait(async () => {
    last = await driver.executeScript(`return (${expr});`);
    return !!last;
  }, ms, `waiting for ${expr}`);
  return last;
}

async function pageValue(driver, expr) {
  return driver.executeScript(`return (${expr});`);
}

// Creates the first administrator through the host and, as the first
// access does, puts its record into the document; then signs out and
// reloads, so the page shows its sign-in layer with that operator.
async function seedAdmin(driver, name = 'Ana') {
  const made = await callCommand(driver, 'bootstrap_admin', { name, pin: ADMIN_PIN });
  if (!made.ok) throw new Error(`bootstrap_admin: ${JSON.stringify(made)}`);
  const stored = await inPage(driver, `async () => {
    const doc = await loadDb();
    // The store already holds the operator the host made; an older store
    // loaded as an empty document.
    if (!doc.users.some((u) => u.id === ${JSON.stringify(made.ok.id)})) {
      doc.users.push(${JSON.stringify({ id: made.ok.id, name: made.ok.name, role: made.ok.role })});
    }
    doc.settings.storeName = 'Adega Teste';
    return pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
  }`);
  if (!('ok' in stored)) throw new Error(`save_db: ${JSON.stringify(stored)}`);
  await callCommand(driver, 'logout');
  await driver.navigate().refresh();
  await waitPage(driver, "!!document.querySelector('#login_user')");
  return made.ok;
}

// Signs "userId" in through the sign-in layer with "pin".
async function signIn(driver, userId, pin) {
  await waitPage(driver, "!!document.querySelector('#login_user')");
  await driver.executeScript("document.querySelector('#login_user').value = arguments[0];", userId);
  const field = await driver.findElement(By.css('#login_pin'));
  await field.clear();
  await field.sendKeys(pin);
  await driver.findElement(By.css('.login-box [data-action="enter"]')).click();
  await waitPage(driver, "typeof currentUser !== 'undefined' && !!currentUser && view === 'dash'");
}

// Resizes the window to "size" ({width, height}) and fails when it does
// not take: width checks in a window left at its default size prove
// nothing about a narrow one. The page must see the new width too.
async function resizeWindow(driver, size) {
  const { width, height } = size;
  await driver.manage().window().setRect({ width, height });
  let rect;
  const took = await driver.wait(async () => {
    rect = await driver.manage().window().getRect();
    return rect.width === width && rect.height === height;
  }, 5000).catch(() => false);
  if (!took) throw new Error(`the window is ${rect.width}x${rect.height}, not ${width}x${height}`);
  // The page follows a moment later, growing as well as shrinking.
  await waitPage(driver, `window.innerWidth > ${width - 64} && window.innerWidth <= ${width} && window.innerHeight <= ${height}`);
}

// Starts the program for test "t" in a window of "size", with the first
// administrator "name" signed in, "env" added to its environment; the
// program stops when the test ends.
async function startSignedIn(t, size = { width: 1280, height: 800 }, name = 'Ana', env = {}) {
  const app = await startApp({ env });
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, size);
  const admin = await seedAdmin(driver, name);
  await signIn(driver, admin.id, ADMIN_PIN);
  return { app, driver, admin };
}

// Resolves once no save is pending or on its way.
async function settled(driver) {
  await waitPage(driver, "!saveDirty && !saveInFlight && saveState !== 'saving'");
}

// Resolves once the page has drawn two more frames: what it shows is painted.
async function painted(driver) {
  await inPage(driver, 'async () => { await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); }');
}

async function navKeys(driver) {
  return pageValue(driver, "[...document.querySelectorAll('#nav [data-view]')].map((b) => b.dataset.view)");
}

async function menuLabels(driver) {
  return pageValue(driver, "[...document.querySelectorAll('#topmenu .menu-btn')].map((b) => b.textContent)");
}

// Adds operator record "user" to the document, stores it and gives it "pin".
async function seedOperator(driver, user, pin) {
  const r = await inPage(driver, `async () => {
    db.users.push(${JSON.stringify(user)});
    save();
    if (!(await flushSave())) throw new Error('save failed');
    await invoke('set_user_pin', { userId: ${JSON.stringify(user.id)}, pin: ${JSON.stringify(pin)} });
    return true;
  }`);
  if (!('ok' in r)) throw new Error(`seedOperator: ${JSON.stringify(r)}`);
}

// Stores a shop through the page in one save: "products", "clients" and
// "heldSales" added, "settings" merged into the shop's settings, a cash
// session opened now by "adminId" (none with "drawer: false"), and the
// operator records "users", each with its PIN when "pins" names one
// ({userId: pin}).
async function seedShop(driver, adminId, shop) {
  const { products = [], clients = [], heldSales = [], settings = {}, users = [], pins = {}, drawer = true } = shop;
  const r = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(products)});
    db.clients.push(...${JSON.stringify(clients)});
    if (${JSON.stringify(drawer)}) {
      db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 0 });
    }
    Object.assign(db.settings, ${JSON.stringify(settings)});
    db.users.push(...${JSON.stringify(users)});
    db.heldSales.push(...${JSON.stringify(heldSales)});
    save();
    if (!(await flushSave())) throw new Error('save failed');
    for (const [userId, pin] of Object.entries(${JSON.stringify(pins)})) {
      await invoke('set_user_pin', { userId, pin });
    }
    return true;
  }`);
  if (!('ok' in r)) throw new Error(`seedShop: ${JSON.stringify(r)}`);
}

async function click(driver, css) {
  await driver.findElement(By.css(css)).click();
}

// Replaces the text of field "css" with "value" as typed keys.
async function typeInto(driver, css, value) {
  const el = await driver.findElement(By.css(css));
  await el.clear();
  if (value !== '') await el.sendKeys(value);
}

async function dropToasts(driver) {
  await inPage(driver, 'async () => { clearToasts(); }');
}

// The toasts shown, oldest first, as [text, isError], their no-break spaces
// read as plain ones.
function toastList(driver) {
  return pageValue(driver, `[...document.querySelectorAll('#toast .toast')]
    .map((e) => [e.textContent.replace(/\\u00a0/g, ' '), e.classList.contains('err')])`);
}

// The last toast shown, as toastList gives it, or null when none shows.
const lastToast = async (driver) => (await toastList(driver)).pop() || null;

// Pays the open cart: opens the payment dialog, picks "method" when given,
// types "typed" (digits as centavos) over the preset amount when given,
// finishes and waits for the receipt.
async function payCart(driver, typed, method) {
  await click(driver, '[data-action="pay"]');
  await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
  if (method) await click(driver, `#modal [data-action="payMethod"][data-id="${method}"]`);
  if (typed) {
    const el = await driver.findElement(By.css('#pay_amount'));
    await driver.executeScript('arguments[0].select();', el);
    await el.sendKeys(typed);
  }
  await waitPage(driver, "!document.querySelector('#pay_finish').disabled");
  await click(driver, '#pay_finish');
  await waitPage(driver, "!!document.querySelector('#modal .receipt-view .rc')");
}

// The document as the host stored it, once no save is pending.
async function storedDoc(driver) {
  await settled(driver);
  return storedDocument(await callCommand(driver, 'load_db'));
}

// Opens menu "letter" of the menu bar and picks its item "action".
async function menuPick(driver, letter, action) {
  await driver.findElement(By.css(`#topmenu .menu-btn[data-accel="${letter}"]`)).click();
  await driver.findElement(By.css(`#topmenu [data-menu="${action}"]`)).click();
}

// Sets the date field with id "id" to "value" and sends the change event.
async function setDate(driver, id, value) {
  await driver.executeScript(`const el = document.getElementById(arguments[0]); el.value = arguments[1];
    el.dispatchEvent(new Event('change', { bubbles: true }));`, id, value);
}

// Sets the page's clock to local time "ms" (epoch ms): from now on Date.now()
// and "new Date()" run on from there; a reload gives the real clock back.
async function setPageClock(driver, ms) {
  await driver.executeScript(`
    const Real = window.realDate || Date;
    window.realDate = Real;
    const offset = arguments[0] - Real.now();
    function Clock(...a) {
      if (!new.target) return new Real(Real.now() + offset).toString();
      return a.length ? new Real(...a) : new Real(Real.now() + offset);
    }
    Clock.now = () => Real.now() + offset;
    Clock.parse = Real.parse;
    Clock.UTC = Real.UTC;
    Clock.prototype = Real.prototype;
    window.Date = Clock;`, ms);
}

// The host's answers to command "name" reach the page "ms" late from now
// on, as from a slow store on a busy PC; 0: at once again, and the answers
// held until then are handed over now.
async function delayAnswers(driver, name, ms) {
  const header = JSON.stringify({ op: 'test.delayAnswers', name, id: ms });
  await driver.executeScript('window.webkit.messageHandlers.pdv.postMessage(arguments[0]);', `${header}\n`);
}

// Signs in again after the store was filled through the host, as at the
// next start of a big store: the page gets the last 40 days of "total"
// sales, and the host's answers for the older ones come "heldMs" late
// (HELD_UNTIL_RELEASED: only once the test lets them, delayAnswers(..., 0)).
// Returns how many sales the page holds.
const HELD_UNTIL_RELEASED = 24 * 3600000;

async function signInRecentOnly(driver, userId, heldMs, total) {
  await callCommand(driver, 'logout');
  await driver.navigate().refresh();
  await delayAnswers(driver, 'load_history', heldMs);
  await signIn(driver, userId, ADMIN_PIN);
  const recent = await pageValue(driver, 'db.sales.length');
  if (!(recent > 0 && recent < total / 5)) throw new Error(`the sign-in brings the last 40 days only (${recent} sales)`);
  if (await pageValue(driver, 'historyWhole()')) throw new Error('the sign-in brought the whole history');
  return recent;
}

module.exports = { ADMIN_PIN, HELD_UNTIL_RELEASED, delayAnswers, signInRecentOnly, resizeWindow, setPageClock, menuPick, setDate, click, typeInto, dropToasts, toastList,
  lastToast, storedDoc, payCart, startSignedIn, seedOperator, seedShop, waitPage, pageValue, seedAdmin, signIn, settled, navKeys,
  menuLabels, By, until, painted };
