// Exports in the real web view: the CSV file written by the host into the
// exports folder, the toast with its path, and the refusal without a session.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startApp, callCommand } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, settled } = require('../frame-helpers');

test('file export', async (t) => {
  const app = await startApp();
  const { driver } = app;
  t.after(() => app.stop());
  const exports = path.join(app.dataHome, 'com.tarvo.pdv', 'exports');
  const toasts = "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)";

  await t.test('the products list lands in the exports folder and the path is shown', async () => {
    const admin = await seedAdmin(driver, 'Ana');
    await signIn(driver, admin.id, ADMIN_PIN);
    await driver.executeScript(`
      db.products.push({ id: 'p1', name: 'Cerveja "Lata"; 350ml', barcode: '789', category: 'Cervejas',
        cost: 250, price: 499, stock: 24 });
      exportProductsCsv();`);
    const file = path.join(exports, 'produtos.csv');
    await waitPage(driver, `${toasts}.some((t) => t.startsWith('Arquivo salvo em: '))`);
    const shown = await pageValue(driver, toasts);
    assert.deepStrictEqual(shown.filter((t) => t.startsWith('Arquivo')), [`Arquivo salvo em: ${file}`]);
    assert.strictEqual(fs.readFileSync(file, 'utf8'),
      'Nome;Codigo;Categoria;Custo;Varejo;Atacado;AtacadoMin;Estoque;EstoqueMin;Lote;Validade\r\n' +
      '"Cerveja ""Lata""; 350ml";789;Cervejas;2.50;4.99;0.00;0;24;0;;');
    await settled(driver);
  });

  await t.test('without a session nothing is written and the error toast shows', async () => {
    await callCommand(driver, 'logout');
    await driver.executeScript("saveText('Relatório 03/2026.csv', 'x'); ");
    await waitPage(driver, `${toasts}.includes('Falha ao salvar arquivo.')`);
    assert.strictEqual(fs.existsSync(path.join(exports, 'Relatório032026.csv')), false);
  });
});
