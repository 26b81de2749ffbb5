// The health check and the diagnostics dialog in the real web view: the
// host's summary and newest errors in the dialog, the report switch, the
// dashboard's banner for a real problem, and the roles that may ask.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { callCommand, inPage, screenshot } = require('../harness');
const { lastToast, startSignedIn, seedOperator, signIn, waitPage, pageValue, By } = require('../frame-helpers');

const dialogRows = (driver) => pageValue(driver,
  "Object.fromEntries([...document.querySelectorAll('#modal .diag-tbl tr')].map((r) => [r.cells[0] ? r.querySelector('th').textContent : '', r.querySelector('td').textContent]))");

test('health check and diagnostics', async (t) => {
  const { app, driver } = await startSignedIn(t);
  const dataDir = path.join(app.dataHome, 'com.tarvo.pdv');

  await t.test('the dialog sums up the host and lists the newest errors', async () => {
    await callCommand(driver, 'log_client_error', { kind: 'js', message: 'x is undefined @ app.js:10:5' });
    await inPage(driver, 'async () => { menuAction("a:diag"); return true; }');
    await waitPage(driver, "!!document.querySelector('#modal .diag-tbl')");
    const rows = await dialogRows(driver);
    assert.strictEqual(rows['Aplicativo'], 'PDV Tarvo 0.2.13');
    assert.strictEqual(rows['Perfil logado'], 'Ana (Administrador)');
    assert.strictEqual(rows['Pasta de dados'], dataDir);
    assert.match(rows['Banco de dados'], /^\d+ KB · integridade: ok · esquema v2$/);
    assert.strictEqual(rows['Cópia externa'], 'não configurada');
    assert.strictEqual(rows['Erros registrados'], '1 (os mais recentes abaixo)');
    assert.strictEqual(rows['Envio de erros técnicos ao suporte'], 'ligado (sem dados pessoais)');
    // The library's own version, not the number frozen in its user-agent text.
    assert.match(rows['Navegador embutido (WebKitGTK)'], /^2\.\d+\.\d+$/);
    const errors = await pageValue(driver, "[...document.querySelectorAll('#modal .diag-errors div')].map((d) => d.textContent)");
    assert.strictEqual(errors.length, 1);
    assert.match(errors[0], /\[js\] x is undefined @ app\.js:10:5$/);
    await screenshot(driver, 'diagnostics');

    await driver.findElement(By.css('#modal [data-action="diagCopy"]')).click();
    await waitPage(driver, "!!document.querySelector('#toast .toast')");
    const [msg] = await lastToast(driver);
    assert.ok(['Diagnóstico copiado.', 'Não foi possível copiar.'].includes(msg), msg);
  });

  await t.test('an administrator switches the reports off from the dialog', async () => {
    await driver.findElement(By.css('#modal [data-action="diagToggle"]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Envio de erros desligado.', false]);
    assert.deepStrictEqual(await callCommand(driver, 'error_report_get'), { ok: false });
    await inPage(driver, 'async () => { await showDiagnostics(); return true; }');
    const rows = await dialogRows(driver);
    assert.strictEqual(rows['Envio de erros técnicos ao suporte'], 'desligado');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal [data-action=\"diagTest\"]')"), false);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal [data-action=\"diagToggle\"]').textContent"),
      'Ligar envio');
    await inPage(driver, 'async () => { closeModal(); return true; }');
  });

  await t.test('a removed pen drive is a problem, not a failed copy', async () => {
    fs.writeFileSync(path.join(dataDir, 'external-backup.json'), JSON.stringify({ path: path.join(app.dataHome, 'pendrive') }));
    const r = await callCommand(driver, 'health_check');
    const codes = r.ok.map((i) => i.code).filter((c) => c !== 'disk');
    assert.deepStrictEqual(codes, ['ext_folder']);
    assert.strictEqual(r.ok.find((i) => i.code === 'ext_folder').level, 'bad');
  });

  await t.test('an operator may not ask, and the dialog opens nothing', async () => {
    await seedOperator(driver, { id: 'op1', name: 'Bia', role: 'operador' }, '135790');
    await callCommand(driver, 'logout');
    await driver.navigate().refresh();
    await signIn(driver, 'op1', '135790');
    const refused = await callCommand(driver, 'health_check');
    assert.ok('err' in refused, JSON.stringify(refused));
    await inPage(driver, 'async () => { await showDiagnostics(); return true; }');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    const [, isErr] = await lastToast(driver);
    assert.strictEqual(isErr, true);
  });
});
