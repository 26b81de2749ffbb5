// Page helpers shared by the suppliers and finance end-to-end tests: clicks,
// typing, toasts, screen text and the document the host stored.
'use strict';
const assert = require('node:assert');
const { inPage, callCommand } = require('./harness');
const { waitPage, pageValue, settled, By } = require('./frame-helpers');

// A page expression's text with the currency format's no-break spaces as plain ones.
const plain = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;

const lastToast = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast')].map((e) => [e.textContent.replace(/\\u00a0/g, ' '), e.classList.contains('err')]).pop() || null");

// Stat cards of the screen as "label value" joined by "|"; a red card ends in "!".
const statCards = (driver) => pageValue(driver, plain("[...document.querySelectorAll('#main .stat')]" +
  ".map((c) => c.textContent + (c.classList.contains('bad') ? '!' : '')).join('|')"));

async function click(driver, css) {
  await driver.findElement(By.css(css)).click();
}

async function typeInto(driver, css, value) {
  const el = await driver.findElement(By.css(css));
  await el.clear();
  await el.sendKeys(value);
}

async function dropToasts(driver) {
  await inPage(driver, 'async () => { clearToasts(); }');
}

// Sets field "css" to "value" by script and sends the change event.
async function setField(driver, css, value) {
  await inPage(driver, `async () => {
    const el = document.querySelector(${JSON.stringify(css)});
    el.value = ${JSON.stringify(value)};
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }`);
}

// The document as the host stored it, once no save is pending.
async function storedDoc(driver) {
  await settled(driver);
  const r = await callCommand(driver, 'load_db');
  assert.ok('ok' in r, JSON.stringify(r));
  return typeof r.ok === 'string' ? JSON.parse(r.ok) : r.ok;
}

// Opens screen "key" and waits for element "css" on it.
async function openView(driver, key, css) {
  await inPage(driver, `async () => { go('${key}'); }`);
  await waitPage(driver, `view === '${key}' && !!document.querySelector('${css}')`);
}

module.exports = { plain, lastToast, statCards, click, typeInto, dropToasts, setField, storedDoc, openView };
