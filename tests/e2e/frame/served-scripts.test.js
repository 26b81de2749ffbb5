// The page's scripts as the program serves them: the help centre's guides
// and the spreadsheet reader are files of their own, beside the main script.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, inPage } = require('../harness');
const { waitPage } = require('../frame-helpers');

test('ajuda.js and csvimport.js are served as files of their own', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await waitPage(driver, "typeof loginActive !== 'undefined' && loginActive");
  const got = await inPage(driver, `async () => {
    const text = async (name) => (await fetch(name)).text();
    const [app, csv, ajuda] = await Promise.all(['app.js', 'csvimport.js', 'ajuda.js'].map(text));
    return {
      scripts: [...document.scripts].map((s) => s.getAttribute('src')),
      readerInCsv: csv.includes('function xlsxDirectory(') && csv.includes('function importParseDelimited('),
      readerInApp: app.includes('function xlsxDirectory(') || app.includes('function importParseDelimited('),
      guides: ajuda.length > 1000,
      loaded: typeof xlsxRows === 'function' && typeof importDecodeText === 'function',
    };
  }`);
  assert.ok(got.ok, JSON.stringify(got));
  const { scripts, ...rest } = got.ok;
  assert.deepStrictEqual(scripts, ['qr.js', 'pix.js', 'helpsearch.js', 'ajuda.js', 'csvimport.js', 'app.js']);
  assert.deepStrictEqual(rest, { readerInCsv: true, readerInApp: false, guides: true, loaded: true });
});
