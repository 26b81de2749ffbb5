// The page speaks Brazilian Portuguese on a desktop that does not: under
// LANG=C.UTF-8 the web view still reports pt-BR, formats dates day first
// and shows date fields as dd/mm/aaaa.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, screenshot } = require('../harness');
const { pageValue, painted, waitPage } = require('../frame-helpers');

test('pt-BR on a C locale desktop', async (t) => {
  const app = await startApp({ env: { LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', LANGUAGE: '' } });
  t.after(() => app.stop());
  const { driver } = app;

  await waitPage(driver, "document.readyState === 'complete' && typeof view !== 'undefined'");

  await t.test('the page language and the default date and number formats', async () => {
    assert.deepStrictEqual(await pageValue(driver, '[navigator.language, ...navigator.languages]'), ['pt-BR', 'pt-BR']);
    assert.strictEqual(await pageValue(driver, 'new Intl.DateTimeFormat().resolvedOptions().locale'), 'pt-BR');
    assert.deepStrictEqual(await pageValue(driver,
      "[new Date(2026, 10, 16).toLocaleDateString(), (1234.5).toLocaleString(), new Date(2026, 2, 1).toLocaleDateString(undefined, { month: 'short', year: 'numeric' })]"),
    ['16/11/2026', '1.234,5', 'mar. de 2026']);
  });

  await t.test('a date field and a month field as they are drawn', async () => {
    await driver.executeScript(`
      const box = document.createElement('div');
      box.id = 'locale_probe';
      box.style.cssText = 'position:fixed;left:0;top:0;z-index:99999;background:#fff;padding:20px;font-size:20px';
      box.innerHTML = '<input type="date" value="2026-11-16"> <input type="month" value="2026-03">';
      document.documentElement.appendChild(box);`);
    await waitPage(driver, "!!document.getElementById('locale_probe') && document.getElementById('locale_probe').getBoundingClientRect().width > 0");
    // Two frames later the fields are painted.
    await painted(driver);
    // Looked at by hand: "16/11/2026" and the month in Portuguese.
    await screenshot(driver, 'locale-date-fields-C-UTF-8');
    await driver.executeScript("document.getElementById('locale_probe').remove();");
  });
});
