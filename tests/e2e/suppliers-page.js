// Page helpers shared by the suppliers and finance end-to-end tests: clicks,
// typing, screen text and the document the host stored.
'use strict';
const { inPage } = require('./harness');
const { waitPage, pageValue, click, typeInto, dropToasts, storedDoc } = require('./frame-helpers');

// A page expression's text with the currency format's no-break spaces as plain ones.
const plain = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;

// Stat cards of the screen as "label value" joined by "|"; a red card ends in "!".
const statCards = (driver) => pageValue(driver, plain("[...document.querySelectorAll('#main .stat')]" +
  ".map((c) => c.textContent + (c.classList.contains('bad') ? '!' : '')).join('|')"));

// Sets field "css" to "value" by script and sends the change event.
async function setField(driver, css, value) {
  await inPage(driver, `async () => {
    const el = document.querySelector(${JSON.stringify(css)});
    el.value = ${JSON.stringify(value)};
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }`);
}

// Opens screen "key" and waits for element "css" on it.
async function openView(driver, key, css) {
  await inPage(driver, `async () => { go('${key}'); }`);
  await waitPage(driver, `view === '${key}' && !!document.querySelector('${css}')`);
}

module.exports = { plain, statCards, click, typeInto, dropToasts, setField, storedDoc, openView };
