// The product import screen in the real web view: pasted rows checked and
// imported, what the host stored, the undo, a workbook chosen as a file, a
// broken file refused, and the undo refused after a sale.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage, screenshot } = require('../harness');
const { lastToast, waitPage, pageValue, startSignedIn, storedDoc: stored, click } = require('../frame-helpers');

const FIX = path.join(__dirname, '..', '..', 'fixtures', 'import');
const EXISTING = { id: 'cerv', name: 'Cerveja Lata', barcode: '789100', category: 'Cerveja', brand: '', cost: 250,
  price: 400, wholesalePrice: 0, wholesaleMin: 0, packSize: 12, stock: 7, minStock: 2, lot: '', expiry: '' };
const PASTED = [
  'Produto\tEAN\tPreço de venda\tEstoque\tMarca',
  'Cerveja Lata\t789100\t4,90\t10\t',
  '<img src=x onerror="window.pwned=1">Gelo\t\t10\t25\tFrio',
  'Sem preço\t123\t\t\t',
].join('\n');

const text = (expr) => `(${expr} || '').replace(/\\u00a0/g, ' ').replace(/\\s+/g, ' ').trim()`;
const rows = (driver, css) => pageValue(driver,
  `[...document.querySelectorAll('${css}')].map((r) => [...r.cells].map((c) => ${text('c.textContent')}))`);

// Puts a file of "bytes" named "name" into the screen's file choice.
async function chooseFile(driver, name, bytes) {
  await driver.executeScript(`const dt = new DataTransfer();
    dt.items.add(new File([Uint8Array.from(atob(arguments[1]), (c) => c.charCodeAt(0))], arguments[0]));
    const input = document.querySelector('#imp_file');
    input.files = dt.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));`, name, Buffer.from(bytes).toString('base64'));
}

async function openImport(driver) {
  await driver.executeScript("go('import')");
  await waitPage(driver, "!!document.querySelector('.import-screen #imp_text')");
}

test('import screen', async (t) => {
  const { driver } = await startSignedIn(t);
  const seeded = await inPage(driver, `async () => { db.products.push(${JSON.stringify(EXISTING)}); save(); return flushSave(); }`);
  assert.deepStrictEqual(seeded, { ok: true });

  await t.test('nothing chosen nor pasted is refused', async () => {
    await openImport(driver);
    await click(driver, '[data-action="check"]');
    assert.deepStrictEqual(await lastToast(driver), ['Escolha um arquivo ou cole as linhas da planilha.', true]);
  });

  await t.test('the template is written into the exports folder', async () => {
    await click(driver, '[data-action="template"]');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Arquivo salvo em: '))");
    const [msg] = await lastToast(driver);
    const file = msg.slice('Arquivo salvo em: '.length);
    assert.match(file, /modelo-produtos\.csv$/);
    const body = fs.readFileSync(file, 'utf8');
    assert.ok(body.startsWith('\uFEFFnome;codigo;categoria;marca;custo;varejo;'), body.slice(0, 40));
    assert.strictEqual(body.split('\r\n').length, 4);
  });

  await t.test('pasted rows: preview, import, what the host stored', async () => {
    await driver.executeScript(`const el = document.querySelector('#imp_text'); el.value = arguments[0];
      el.dispatchEvent(new Event('input', { bubbles: true }));`, PASTED);
    await click(driver, '#imp_stock');
    await click(driver, '[data-action="check"]');
    await waitPage(driver, "!!document.querySelector('.import-items')");
    const preview = await pageValue(driver, text("document.querySelector('#imp_preview').innerText"));
    assert.match(preview, /Colunas reconhecidas: Nome, Código de barras, Preço de venda, Estoque, Marca\./);
    assert.match(preview, /Produtos novos 1/i);
    assert.match(preview, /Linhas com problema \(não serão importadas\) 1/i);
    assert.deepStrictEqual(await rows(driver, '.import-errors tbody tr'), [['4', 'sem preço de venda']]);
    assert.deepStrictEqual(await rows(driver, '.import-items tbody tr'), [
      ['atualiza', 'Cerveja Lata', '789100', 'R$ 4,90', '10'],
      ['novo', '<img src=x onerror="window.pwned=1">Gelo', '', 'R$ 10,00', '25'],
    ]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#imp_preview img') === null && !window.pwned"), true);
    await screenshot(driver, 'import-preview');

    await click(driver, '[data-action="runImport"]');
    await waitPage(driver, "view === 'products'");
    assert.deepStrictEqual(await lastToast(driver), ['Importado: 1 novo(s), 1 atualizado(s).', false]);
    const doc = await stored(driver);
    const cerv = doc.products.find((p) => p.id === 'cerv');
    assert.strictEqual(cerv.price, 490);
    assert.strictEqual(cerv.stock, 10);
    const gelo = doc.products.find((p) => p.id !== 'cerv');
    assert.strictEqual(gelo.name, '<img src=x onerror="window.pwned=1">Gelo');
    assert.deepStrictEqual([gelo.price, gelo.stock, gelo.brand, gelo.barcode], [1000, 25, 'Frio', '2000000000015']);
    assert.deepStrictEqual(doc.stockMoves.map((m) => [m.productId, m.qty, m.type, m.note.split(' ')[0]]),
      [['cerv', 3, 'ajuste', 'Importação'], [gelo.id, 25, 'entrada', 'Importação']]);
    assert.deepStrictEqual([doc.lastImport.nNew, doc.lastImport.nUpd, doc.lastImport.name], [1, 1, '']);
    assert.deepStrictEqual(doc.lastImport.updated[0].before, EXISTING);
    assert.match(doc.auditLog[0].action, /^Importou produtos: 1 novo\(s\), 1 atualizado\(s\), 1 linha\(s\) ignorada\(s\)$/);
  });

  await t.test('undo puts the products back and removes the moves', async () => {
    await openImport(driver);
    const card = await pageValue(driver, text("document.querySelector('.import-last').innerText"));
    assert.match(card, /^Última importação: \d\d\/\d\d\/\d{4}, \d\d:\d\d — 1 novo\(s\), 1 atualizado\(s\)\. Desfazer essa importação$/i);
    await click(driver, '[data-action="undoImport"]');
    await waitPage(driver, "!document.querySelector('#modal').classList.contains('hidden')");
    assert.match(await pageValue(driver, text("document.querySelector('#modal').innerText")),
      /Os 1 produto\(s\) novo\(s\) serão apagados e os 1 atualizado\(s\) voltam ao que eram\./);
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!document.querySelector('.import-last')");
    assert.deepStrictEqual(await lastToast(driver), ['Importação desfeita.', false]);
    const doc = await stored(driver);
    assert.deepStrictEqual(doc.products, [EXISTING]);
    assert.deepStrictEqual(doc.stockMoves, []);
    assert.strictEqual(doc.lastImport, undefined);
  });

  await t.test('a workbook chosen as a file is read in the page and imported', async () => {
    await openImport(driver);
    await chooseFile(driver, 'produtos.xlsx', fs.readFileSync(path.join(FIX, 'produtos.xlsx')));
    await waitPage(driver, "!!document.querySelector('.import-items')");
    assert.match(await pageValue(driver, text("document.querySelector('#imp_preview').innerText")), /Arquivo: produtos\.xlsx/i);
    assert.deepStrictEqual(await rows(driver, '.import-items tbody tr'), [
      ['novo', 'Vinho & Cia <Tinto> é', '7891000000035', 'R$ 39,90', '12'],
      ['novo', 'Gelo 5kg', '', 'R$ 10,00', '—'],
    ]);
    await click(driver, '[data-action="runImport"]');
    await waitPage(driver, "view === 'products'");
    const doc = await stored(driver);
    assert.deepStrictEqual(doc.products.map((p) => [p.name, p.price, p.stock]).sort(),
      [['Cerveja Lata', 400, 7], ['Gelo 5kg', 1000, 0], ['Vinho & Cia <Tinto> é', 3990, 12]]);
    assert.strictEqual(doc.lastImport.name, 'produtos.xlsx');
  });

  await t.test('a broken file is refused and changes nothing', async () => {
    await openImport(driver);
    const before = await stored(driver);
    await chooseFile(driver, 'quebrado.xlsx', Buffer.from('PK\u0003\u0004 isto não é uma planilha'));
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Não consegui'))");
    assert.deepStrictEqual(await lastToast(driver), ['Não consegui ler o arquivo: Arquivo .xlsx inválido.', true]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#imp_preview').innerHTML"), '');
    assert.deepStrictEqual(await stored(driver), before);
  });

  await t.test('undo after a sale is refused', async () => {
    await inPage(driver, "async () => { db.sales.push({ id: 's1', number: 1, at: Date.now() + 1, items: [], payments: [], total: 0 }); }");
    await openImport(driver);
    await click(driver, '[data-action="undoImport"]');
    const [msg, isErr] = await lastToast(driver);
    assert.ok(isErr && msg.startsWith('Já houve vendas depois dessa importação'), msg);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    assert.strictEqual(await pageValue(driver, 'db.products.length'), 3);
  });
});
