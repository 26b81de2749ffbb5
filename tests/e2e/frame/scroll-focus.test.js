// Where a screen opens (its top, or the section asked for) and how the
// keyboard's menu item looks, in the real web view with real keys.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage } = require('../harness');
const { By, click, pageValue, painted, startSignedIn, waitPage } = require('../frame-helpers');

async function altKey(driver, letter) {
  await driver.actions().keyDown(Key.ALT).sendKeys(letter).keyUp(Key.ALT).perform();
}

// Moves the keyboard through the open menu to the item of "action".
async function keyTo(driver, action) {
  for (let i = 0; i < 20; i++) {
    if (await pageValue(driver, 'document.activeElement.dataset.menu') === action) return;
    await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  }
  throw new Error(`no menu item ${action}`);
}

// Scrolls the current screen down as far as it goes.
async function scrollDown(driver) {
  await driver.executeScript("document.querySelector('#main').scrollTop = 1e6;");
  await waitPage(driver, "document.querySelector('#main').scrollTop > 200");
}

test('a screen opens at its top, and at its section once that is drawn', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1280, height: 640 });
  // Enough rows for every screen below to scroll.
  await inPage(driver, `async () => {
    for (let i = 0; i < 40; i++) {
      db.payables.push({ id: 'p' + i, supplierId: '', description: 'Conta ' + i, amount: 1000 + i,
        due: today(), paidAt: null });
      db.sessions.push({ id: 's' + i, openedAt: Date.now() - (i + 2) * 86400000,
        closedAt: Date.now() - (i + 1) * 86400000, opening: 0, moves: [], counted: 0 });
    }
    save();
    await flushSave();
  }`);
  const opens = [
    ['Caixa from the row', 'cash', () => click(driver, '#nav [data-view="cash"]')],
    ['Pagar from the menu', 'pagar', async () => {
      await altKey(driver, 'f');
      await keyTo(driver, 'v:pagar');
      await driver.actions().sendKeys(Key.ENTER).perform();
    }],
    ['Fechamentos from the menu', 'closings', async () => {
      await altKey(driver, 'f');
      await keyTo(driver, 'v:closings');
      await driver.actions().sendKeys(Key.ENTER).perform();
    }],
  ];
  for (const [label, view, open] of opens) {
    await inPage(driver, "async () => go('settings')");
    await waitPage(driver, "view === 'settings'");
    await scrollDown(driver);
    await open();
    await waitPage(driver, `view === ${JSON.stringify(view)}`);
    const longEnough = "document.querySelector('#main').scrollHeight > document.querySelector('#main').clientHeight + 200";
    await waitPage(driver, longEnough).catch(() => {});
    assert.ok(await pageValue(driver, longEnough), `${label}: the screen is long enough to tell`);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#main').scrollTop"), 0, label);
  }

  // A screen that redraws itself keeps its place.
  await scrollDown(driver);
  const before = await pageValue(driver, "document.querySelector('#main').scrollTop");
  await inPage(driver, 'async () => go(view)');
  assert.strictEqual(await pageValue(driver, "document.querySelector('#main').scrollTop"), before);

  await altKey(driver, 's');
  await keyTo(driver, 'a:backup');
  await driver.actions().sendKeys(Key.ENTER).perform();
  await waitPage(driver, "view === 'settings' && !!document.querySelector('#sec_ext')");
  // Once the host has answered the calls of the sections above and of this
  // one, and the page has drawn their answers.
  await waitPage(driver, "document.querySelector('#rk_status').textContent !== '' && " +
    "document.querySelector('#ext_status').textContent !== '' && document.querySelector('#ext_cloud').childElementCount > 0");
  await painted(driver);
  const offset = await pageValue(driver,
    "document.querySelector('#sec_ext').getBoundingClientRect().top - document.querySelector('#main').getBoundingClientRect().top");
  assert.ok(Math.abs(offset) <= 2, `sec_ext is ${offset} px from the top`);
});

test('the keyboard menu item has its outline; the hovered one does not', async (t) => {
  const { driver } = await startSignedIn(t);
  await altKey(driver, 'c');
  await waitPage(driver, "document.activeElement.dataset.menu === 'v:products'");
  await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  const hovered = await driver.findElement(By.css('#topmenu .menu-cat.open [data-menu="v:suppliers"]'));
  await driver.actions().move({ origin: hovered }).perform();
  const look = (action) => pageValue(driver, `(() => {
    const s = getComputedStyle(document.querySelector('#topmenu [data-menu="${action}"]'));
    return { outline: s.outlineStyle + ' ' + s.outlineWidth, background: s.backgroundColor };
  })()`);
  assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.menu'), 'v:clients');
  const keyboard = await look('v:clients');
  const mouse = await look('v:suppliers');
  assert.strictEqual(keyboard.outline, 'solid 2px');
  assert.strictEqual(mouse.outline.split(' ')[0], 'none');
  assert.strictEqual(keyboard.background, mouse.background, 'both are highlighted');
});
