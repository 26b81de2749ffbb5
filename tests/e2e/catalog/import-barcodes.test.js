// A product sheet that went through a spreadsheet program in the real web
// view: the program's own export with the codes' leading zeros dropped, as a
// spreadsheet shows numbers, comes back as the same products, read back
// from the store with sqlite3.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage } = require('../harness');
const { sqlite } = require('../small-disk');
const { waitPage, pageValue, startSignedIn, click } = require('../frame-helpers');

const PRODUCTS = [
  { id: 'upc', name: 'Bourbon Importado', barcode: '012345678905', category: 'Destilados', cost: 6000, price: 9000, stock: 4 },
  { id: 'ean0', name: 'Cerveja Nacional', barcode: '0789100001116', category: 'Cervejas', cost: 300, price: 500, stock: 24 },
  { id: 'gtin', name: 'Fardo Nacional', barcode: '00789100002229', category: 'Cervejas', cost: 2500, price: 4000, stock: 3 },
];

// What a spreadsheet does to a code column it reads as numbers.
const dropZeros = (csv) => csv.split('\r\n').map((line, i) => {
  if (i === 0 || line === '') return line;
  const cells = line.split(';');
  cells[1] = cells[1].replace(/^0+/, '');
  cells[4] = (Number(cells[4]) + 1).toFixed(2);
  return cells.join(';');
}).join('\r\n');

test('an exported sheet whose codes lost their zeros updates its products and adds none', async (t) => {
  const { app, driver } = await startSignedIn(t);
  const seeded = await inPage(driver, `async () => { db.products.push(...${JSON.stringify(PRODUCTS)}); save(); return flushSave(); }`);
  assert.deepStrictEqual(seeded, { ok: true });
  await driver.executeScript('exportProductsCsv()');
  const file = path.join(app.dataHome, 'com.tarvo.pdv', 'exports', 'produtos.csv');
  await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Arquivo salvo em: '))");
  const sheet = dropZeros(fs.readFileSync(file, 'utf8'));
  assert.match(sheet, /;12345678905;/);
  assert.match(sheet, /;789100001116;/);
  assert.match(sheet, /;789100002229;/);

  await driver.executeScript("go('import')");
  await waitPage(driver, "!!document.querySelector('.import-screen #imp_file')");
  await driver.executeScript(`const dt = new DataTransfer();
    dt.items.add(new File([arguments[1]], arguments[0]));
    const input = document.querySelector('#imp_file');
    input.files = dt.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));`, 'produtos-planilha.csv', sheet);
  await waitPage(driver, "!!document.querySelector('.import-items')");
  const shown = await pageValue(driver,
    "[...document.querySelectorAll('.import-items tbody tr')].map((r) => [...r.cells].slice(0, 3).map((c) => c.textContent.trim()))");
  assert.deepStrictEqual(shown, [
    ['atualiza', 'Bourbon Importado', '012345678905'],
    ['atualiza', 'Cerveja Nacional', '0789100001116'],
    ['atualiza', 'Fardo Nacional', '00789100002229'],
  ]);
  await click(driver, '[data-action="runImport"]');
  await waitPage(driver, "view === 'products'");
  await inPage(driver, 'async () => flushSave()');
  const db = path.join(app.dataHome, 'com.tarvo.pdv', 'pdv-tarvo.db');
  assert.strictEqual(sqlite(db, 'SELECT id, barcode, price, stock FROM products ORDER BY id;'),
    ['ean0|0789100001116|600|24', 'gtin|00789100002229|4100|3', 'upc|012345678905|9100|4'].join('\n'));
});
