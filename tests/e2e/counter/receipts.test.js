// The receipt in the real web view: shown after a sale with its lines and
// totals, printed through the print frame, sent to the customer's chat
// through the host's browser opener, the typed number kept in the client's
// record, and reopened with F7.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Key } = require('selenium-webdriver');
const { startApp, inPage, callCommand, storedDocument, screenshot } = require('../harness');
const { resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, seedShop, signIn, settled, toastList, By } = require('../frame-helpers');

const PRODUCTS = [
  { id: 'p1', name: 'Cerveja Artesanal IPA', barcode: '7891234567895', category: 'Cervejas', brand: '',
    price: 1290, cost: 700, stock: 40, minStock: 0, packSize: 6 },
];
const CLIENTS = [
  { id: 'c1', name: 'Joana Prado', phone: '' },
  { id: 'c2', name: 'Rui Lima', phone: '(21) 98888-7777' },
];

// A browser stand-in that appends every address it is given to a file.
function fakeOpener() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-opener-'));
  const log = path.join(dir, 'opened');
  const script = path.join(dir, 'opener');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`, { mode: 0o700 });
  const opened = () => (fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean) : []);
  return { script, opened };
}

const text = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const rowsOf = (driver) => pageValue(driver, text(`JSON.stringify([...document.querySelectorAll('#modal .rc .row')]
  .map((r) => [...r.children].map((c) => c.textContent)))`)).then(JSON.parse);

const SHOP = { products: PRODUCTS, clients: CLIENTS };

// Rings up "query" for "clientId" and pays the proposed amount in cash.
async function sell(driver, query, clientId) {
  await inPage(driver, `async () => { cart.clientId = ${JSON.stringify(clientId)}; clearToasts(); }`);
  await driver.findElement(By.css('#q')).sendKeys(query, Key.ENTER);
  await driver.findElement(By.css('[data-action="pay"]')).click();
  await waitPage(driver, "!!document.querySelector('#modal #pay_finish:not([disabled])')");
  await driver.findElement(By.css('#pay_finish')).click();
  await waitPage(driver, "!!document.querySelector('#modal .receipt-view .rc')");
}

function chatMessage(url) {
  const m = /^https:\/\/wa\.me\/(\d+)\?text=(.*)$/.exec(url);
  assert.ok(m, url);
  return [m[1], decodeURIComponent(m[2]).replace(/\u00a0/g, ' ')];
}

test('receipts', async (t) => {
  const opener = fakeOpener();
  const app = await startApp({ env: { PDV_URL_OPENER: opener.script } });
  const { driver } = app;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1280, height: 860 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedShop(driver, admin.id, SHOP);
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");

  await t.test('after a sale the receipt shows its lines and totals', async () => {
    await sell(driver, '2*cerveja', 'c1');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Venda concluída ✓×');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .rc .store').textContent"), 'Adega Teste');
    assert.match(await pageValue(driver, "document.querySelector('#modal .rc .meta').textContent"),
      /^Venda nº 0001\d{2}\/\d{2}\/\d{4}, \d{2}:\d{2}$/);
    assert.deepStrictEqual(await rowsOf(driver), [
      ['2 x R$ 12,90', 'R$ 25,80'], ['Subtotal', 'R$ 25,80'], ['Dinheiro', 'R$ 25,80'], ['Cliente', 'Joana Prado']]);
    assert.strictEqual(await pageValue(driver, text("document.querySelector('#modal .rc .total').textContent")),
      'TOTALR$ 25,80');
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('#modal .modal-actions button')].map((b) => b.textContent)"),
    ['WhatsApp', 'Térmica', 'Imprimir', 'Nova venda']);
    // The receipt's own typefaces are in use on screen.
    assert.strictEqual(await pageValue(driver,
      "getComputedStyle(document.querySelector('#modal .rc .store')).fontFamily.split(',')[0]"), 'Anton');
    // The sales screen behind is already the emptied one.
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#main [data-action=\"qtyUp\"]').length"), 0);
    assert.match(await pageValue(driver, "document.querySelector('#main').textContent"), /Subtotal · 0 itens/);
    await inPage(driver, 'async () => { clearToasts(); }');
    await screenshot(driver, 'receipt-new-sale-1280x860');
  });

  await t.test('printing goes through the print frame, in the receipt typefaces', async () => {
    // The system dialog cannot be driven from here: the frame's print is
    // recorded instead, right after the click that made the frame.
    const asked = await inPage(driver, `async () => {
      window.printedDocs = [];
      document.querySelector('#modal [data-action="rcPrint"]').click();
      const f = document.getElementById('print-frame');
      f.contentWindow.print = () => printedDocs.push({
        title: f.contentDocument.title,
        fonts: f.contentDocument.querySelector('link[rel="stylesheet"]').href,
        plex: f.contentDocument.fonts.check('12px "IBM Plex Mono"'),
        anton: f.contentDocument.fonts.check('30px Anton'),
        store: f.contentDocument.querySelector('.rc .store').textContent,
        total: f.contentDocument.querySelector('.rc .total').textContent.replace(/\\u00a0/g, ' '),
        frames: document.querySelectorAll('iframe').length,
      });
      return f.getAttribute('aria-hidden');
    }`);
    assert.deepStrictEqual(asked, { ok: 'true' });
    await waitPage(driver, 'printedDocs.length === 1');
    const [doc] = await pageValue(driver, 'printedDocs');
    assert.match(doc.fonts, /^pdv:\/\/.*\/fonts\/fonts\.css$/);
    assert.deepStrictEqual(doc, { title: 'Cupom', fonts: doc.fonts, plex: true, anton: true, store: 'Adega Teste',
      total: 'TOTALR$ 25,80', frames: 1 });
  });

  await t.test('the thermal button sends the receipt to the printer through the host', async () => {
    // The print system here is a closed loopback port: the job is refused.
    await inPage(driver, 'async () => { clearToasts(); }');
    await driver.findElement(By.css('#modal [data-action="rcThermal"]')).click();
    await waitPage(driver, "document.querySelectorAll('#toast .toast').length > 0");
    assert.deepStrictEqual(await toastList(driver), [['Falha na impressão: O serviço de impressão (CUPS) não está em execução.', true]]);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .receipt-view')"), true);
  });

  await t.test('a client without a phone: the number is asked, opened in the chat and kept', async () => {
    await driver.findElement(By.css('#modal [data-action="rcChat"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal #rc_phone')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal p').textContent"),
      'Joana Prado não tem telefone cadastrado. Digite o número do cliente com DDD.');
    const field = await driver.findElement(By.css('#rc_phone'));
    await field.sendKeys('11 9876');
    await driver.findElement(By.css('[data-action="rcOpen"]')).click();
    assert.deepStrictEqual((await toastList(driver)).pop(), ['Digite DDD + número, por exemplo (11) 99999-8888.', true]);
    assert.deepStrictEqual(opener.opened(), []);
    await field.sendKeys('54321');
    assert.strictEqual(await field.getAttribute('value'), '(11) 98765-4321');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#rc_keep').checked"), true);
    await inPage(driver, `async () => {
      clearToasts();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }`);
    await screenshot(driver, 'receipt-chat-number-1280x860');
    await field.sendKeys(Key.ENTER);
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
    assert.deepStrictEqual((await toastList(driver)).pop(),
      ['Abrimos o WhatsApp no navegador. Confira a mensagem e envie.', false]);
    const [number, message] = chatMessage(opener.opened()[0]);
    assert.strictEqual(number, '5511987654321');
    assert.deepStrictEqual(message.split('\n').filter((l) => !/^\d{2}\/\d{2}\/\d{4}, /.test(l)), ['*Adega Teste*',
      'Venda nº 0001', '', '2 x Cerveja Artesanal IPA: R$ 25,80', '', '*Total: R$ 25,80*', 'Dinheiro: R$ 25,80', '',
      'Obrigado pela preferência!']);
    await settled(driver);
    const stored = storedDocument(await callCommand(driver, 'load_db'));
    assert.strictEqual(stored.clients.find((c) => c.id === 'c1').phone, '(11) 98765-4321');
  });

  await t.test('"Nova venda" closes the receipt on the sales screen', async () => {
    await driver.findElement(By.css('#modal .modal-actions [data-close="1"]')).click();
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    assert.strictEqual(await pageValue(driver, "view === 'pdv' && !!document.querySelector('#q')"), true);
  });

  await t.test('a client with a phone: the chat opens at once; F7 shows the last sale', async () => {
    await sell(driver, '1*cerveja', 'c2');
    await driver.findElement(By.css('#modal [data-action="rcChat"]')).click();
    await driver.wait(async () => opener.opened().length === 2);
    assert.strictEqual(chatMessage(opener.opened()[1])[0], '5521988887777');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .receipt-view')"), true);
    await driver.findElement(By.css('#modal .modal-actions [data-close="1"]')).click();
    await driver.actions().sendKeys(Key.F7).perform();
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Venda #2×');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .modal-actions .primary').textContent"),
      'Fechar');
  });

  await t.test('a sale without a client: the number is asked and nothing is kept', async () => {
    await inPage(driver, `async () => {
      clearToasts();
      showReceipt({ ...db.sales.find((x) => x.number === 1), clientId: '' });
    }`);
    await driver.findElement(By.css('#modal [data-action="rcChat"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal #rc_phone')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal p').textContent"),
      'A venda não tem cliente. Digite o número do cliente com DDD.');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#rc_keep')"), false);
    await driver.findElement(By.css('[data-action="rcBack"]')).click();
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Venda #1×');
    assert.strictEqual(opener.opened().length, 2);
  });

  await t.test('a canceled delivery sale: stamp, delivery row and the slip button', async () => {
    await inPage(driver, `async () => {
      const s = db.sales.find((x) => x.number === 2);
      showReceipt({ ...s, canceled: true, delivery: { address: 'Rua A, 10', status: 'pendente', zone: 'Centro', cod: true } });
    }`);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .rc .stamp').textContent"), 'CANCELADA');
    assert.deepStrictEqual((await rowsOf(driver)).pop(), ['Entrega', 'Rua A, 10 · CentroPagamento na entrega']);
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('#modal .modal-actions button')].map((b) => b.textContent)"),
    ['WhatsApp', 'Romaneio', 'Térmica', 'Imprimir', 'Fechar']);
    await screenshot(driver, 'receipt-canceled-1280x860');
  });
});
