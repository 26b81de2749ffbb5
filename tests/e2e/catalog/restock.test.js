// The purchase suggestions in the real web view: suggestions from seeded
// sales, stock and entries, quantities typed, and an order sent through the
// host's link opener with the exact message.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, inPage, screenshot } = require('../harness');
const { lastToast, resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, settled, By } = require('../frame-helpers');

// The browser stand-in: each link it is asked to open is appended to a file.
function linkRecorder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-restock-'));
  const file = path.join(dir, 'opened');
  const script = path.join(dir, 'open-link');
  fs.writeFileSync(script, `#!/bin/sh\necho "$1" >> '${file}'\n`, { mode: 0o700 });
  const read = () => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);
  return { script, read };
}

// The chat link the host builds: unreserved characters kept, the rest
// percent-encoded byte by byte.
function chatLink(number, text) {
  const enc = [...Buffer.from(text, 'utf8')].map((b) => (/[A-Za-z0-9\-_.~]/.test(String.fromCharCode(b))
    ? String.fromCharCode(b) : '%' + b.toString(16).toUpperCase().padStart(2, '0'))).join('');
  return `https://wa.me/${number}?text=${enc}`;
}

const groupHeads = (driver) => pageValue(driver,
  "[...document.querySelectorAll('.restock-group h2')].map((h) => h.textContent.replace(/\\s+/g, ' ').trim())");
const rows = (driver) => pageValue(driver,
  "[...document.querySelectorAll('.restock-table tbody tr')].map((r) => [...r.cells].map((c) => " +
  "c.querySelector('input') ? c.querySelector('input').value : c.textContent.replace(/\\s+/g, ' ').trim()))");
const cards = (driver) => pageValue(driver,
  "[...document.querySelectorAll('.restock-screen .stat .value')].map((e) => e.textContent)");

async function seed(driver) {
  const r = await inPage(driver, `async () => {
    const DAY = 86400000;
    const now = Date.now();
    db.suppliers.push({ id: 'sup1', name: 'Distribuidora Sul', phone: '', doc: '' },
      { id: 'sup2', name: 'Adega Central', phone: '(11) 3333-4444', doc: '' });
    db.products.push(
      { id: 'p1', name: 'Cerveja Lata', barcode: '789001', price: 500, cost: 250, stock: 10, minStock: 0, packSize: 12 },
      { id: 'p2', name: 'Gin Seco', barcode: '789002', price: 9000, cost: 4990, stock: 0, minStock: 3, packSize: 1 },
      { id: 'p3', name: 'Água Mineral', barcode: '', price: 300, cost: 100, stock: 5, minStock: 6, packSize: 1 },
      { id: 'p4', name: 'Vinho Tinto', barcode: '', price: 4000, cost: 2000, stock: 50, minStock: 2, packSize: 6 },
      { id: 'p5', name: 'Combo Gin', price: 12000, isKit: true, kit: [{ id: 'p2', qty: 1 }], stock: 0 });
    db.stockMoves.push(
      { id: 'm1', productId: 'p1', qty: 24, type: 'entrada', cost: 250, note: '', supplierId: 'sup2', at: now - 20 * DAY },
      { id: 'm2', productId: 'p1', qty: 24, type: 'entrada', cost: 250, note: '', supplierId: 'sup1', at: now - 10 * DAY },
      { id: 'm3', productId: 'p2', qty: 6, type: 'entrada', cost: 4990, note: '', supplierId: 'sup1', at: now - 10 * DAY },
      { id: 'm4', productId: 'p4', qty: 6, type: 'entrada', cost: 2000, note: '', supplierId: 'sup2', at: now - 10 * DAY });
    const base = { discount: 0, fee: 0, service: 0, change: 0, sessionId: '' };
    db.sales.push(
      { ...base, id: 'v1', number: 1, at: now - 2 * DAY, total: 30000, subtotal: 30000,
        items: [{ productId: 'p1', name: 'Cerveja Lata', qty: 60, price: 500, cost: 250 }],
        payments: [{ method: 'dinheiro', amount: 30000 }] },
      { ...base, id: 'v2', number: 2, at: now - 3 * DAY, total: 24000, subtotal: 24000,
        items: [{ productId: 'p5', name: 'Combo Gin', qty: 2, price: 12000, cost: 4990 }],
        payments: [{ method: 'pix', amount: 24000 }] });
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

async function typeQty(driver, productId, value) {
  await driver.executeScript(`const el = document.querySelector('.rs-qty[data-id="${productId}"]');
    el.value = arguments[0]; el.dispatchEvent(new Event('change', { bubbles: true }));`, value);
}

async function clickGroupButton(driver, supplierId, action) {
  await driver.findElement(By.css(`.restock-group[data-supplier="${supplierId}"] [data-action="${action}"]`)).click();
}

test('purchase suggestions', async (t) => {
  const opener = linkRecorder();
  const app = await startApp({ env: { PDV_URL_OPENER: opener.script } });
  const { driver } = app;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await seed(driver);
  await driver.executeScript("go('restock')");
  await waitPage(driver, "view === 'restock' && !!document.querySelector('.restock-screen')");

  await t.test('the suggestions per supplier, from sales, minimum and the latest entry', async () => {
    assert.deepStrictEqual(await groupHeads(driver), ['Distribuidora Sul', 'Sem fornecedor definido']);
    assert.deepStrictEqual(await rows(driver), [
      ['Gin Seco', '0', '3', '0,07', '0 d', 'zerado', '6', 'R$ 299,40'],
      ['Cerveja Lata cx 12', '10', '0', '2,00', '5 d', 'cobertura curta', '24', 'R$ 60,00'],
      ['Água Mineral', '5', '6', '—', '—', 'abaixo do mínimo', '7', 'R$ 7,00'],
    ]);
    assert.deepStrictEqual(await cards(driver), ['3', '1', 'R$\u00a0366,40']);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"csv\"]').disabled"), false);
    await screenshot(driver, 'restock-suggestions');
  });

  await t.test('a typed quantity is kept; 0 leaves the line out of the order', async () => {
    await typeQty(driver, 'p2', '4');
    await waitPage(driver, "document.querySelector('.rs-qty[data-id=\"p2\"]').value === '4'");
    await typeQty(driver, 'p3', '0');
    await waitPage(driver, "document.querySelector('.rs-qty[data-id=\"p3\"]').value === '0'");
    assert.deepStrictEqual(await cards(driver), ['2', '1', 'R$\u00a0259,60']);
    await clickGroupButton(driver, '', 'sendWa');
    assert.deepStrictEqual(await lastToast(driver), ['Nenhum item com quantidade.', true]);
    assert.strictEqual(await pageValue(driver, 'modalOpen()'), false);
  });

  await t.test('the order goes out through the browser with the exact message; the number is kept', async () => {
    await clickGroupButton(driver, 'sup1', 'sendWa');
    await waitPage(driver, "!!document.querySelector('#rs_text')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2 span').textContent"),
      'Enviar pedido para Distribuidora Sul');
    const text = await pageValue(driver, "document.querySelector('#rs_text').value");
    const when = await pageValue(driver, 'fmtDate(Date.now())');
    assert.strictEqual(text, `Pedido para Distribuidora Sul — Adega Teste\n${when}\n\n` +
      '• 4 un — Gin Seco\n• 24 un (2 cx de 12) — Cerveja Lata\n\nTotal: 2 item(ns)');
    await driver.findElement(By.css('[data-action="rsOpen"]')).click();
    assert.deepStrictEqual(await lastToast(driver), ['Informe o WhatsApp do fornecedor com DDD.', true]);
    await driver.findElement(By.css('#rs_phone')).sendKeys('11987654321');
    await driver.findElement(By.css('#rs_keep')).click();
    await driver.findElement(By.css('[data-action="rsOpen"]')).click();
    await waitPage(driver, '!modalOpen()');
    assert.deepStrictEqual(await lastToast(driver), ['Abrimos o WhatsApp no navegador. Confira e envie.', false]);
    let links = [];
    for (let i = 0; i < 100 && links.length === 0; i++) {
      links = opener.read();
      if (!links.length) await new Promise((res) => setTimeout(res, 20));
    }
    assert.deepStrictEqual(links, [chatLink('5511987654321', text)]);
    await settled(driver);
    const r = await inPage(driver, 'async () => loadDb()');
    assert.ok('ok' in r, JSON.stringify(r));
    assert.strictEqual(r.ok.suppliers.find((s) => s.id === 'sup1').phone, '(11) 98765-4321');
    assert.strictEqual(r.ok.auditLog[0].action, 'Guardou o telefone de Distribuidora Sul');
    assert.deepStrictEqual(await groupHeads(driver), ['Distribuidora Sul (11) 98765-4321', 'Sem fornecedor definido']);
    assert.strictEqual(await pageValue(driver, "document.querySelector('.rs-qty[data-id=\"p2\"]').value"), '4');
  });

  await t.test('copying gives a plain toast; changing the days drops the typed quantities', async () => {
    await clickGroupButton(driver, 'sup1', 'copyOrder');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => /copiar|copiado/.test(e.textContent))");
    const copied = await lastToast(driver);
    assert.ok(['Pedido copiado. Cole no WhatsApp ou e-mail.', 'Não foi possível copiar.'].includes(copied[0]), copied[0]);
    assert.strictEqual(copied[1], false);
    await driver.executeScript("const s = document.querySelector('#rs_days'); s.value = '30'; s.dispatchEvent(new Event('change', { bubbles: true }));");
    await waitPage(driver, "document.querySelector('#rs_days').value === '30'");
    assert.deepStrictEqual((await rows(driver)).map((r) => [r[0], r[6]]),
      [['Gin Seco', '6'], ['Cerveja Lata cx 12', '60'], ['Água Mineral', '7']]);
  });

  await t.test('CSV: the lines to buy in group order, into the exports folder', async () => {
    await typeQty(driver, 'p1', '0');
    await waitPage(driver, "document.querySelector('.rs-qty[data-id=\"p1\"]').value === '0'");
    await driver.findElement(By.css('.restock-screen [data-action="csv"]')).click();
    const saved = await waitPage(driver,
      "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).find((x) => x.startsWith('Arquivo salvo em: '))");
    const file = saved.slice('Arquivo salvo em: '.length);
    assert.strictEqual(path.basename(file), 'sugestao-de-compra.csv');
    assert.strictEqual(fs.readFileSync(file, 'utf8'),
      'Fornecedor;Produto;Codigo;Estoque;Minimo;MediaDia;Motivo;Comprar;CustoUnit;CustoTotal\r\n' +
      'Distribuidora Sul;Gin Seco;789002;0;3;0.07;zerado;6;49.90;299.40\r\n' +
      ';Água Mineral;;5;6;0.00;abaixo do mínimo;7;1.00;7.00');
  });
});
