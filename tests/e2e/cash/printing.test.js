// Thermal printing from the real web view against a print system with no
// scheduler (the harness points it at a closed loopback port): the page's
// words for each failure.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, callCommand } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn } = require('../frame-helpers');

test('thermal printing', async (t) => {
  const app = await startApp();
  const { driver } = app;
  t.after(() => app.stop());
  const toasts = "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)";

  await t.test('no printer: the job and the drawer fail with the page\'s own texts', async () => {
    const admin = await seedAdmin(driver, 'Ana');
    await signIn(driver, admin.id, ADMIN_PIN);
    assert.deepStrictEqual(await callCommand(driver, 'list_printers'), { ok: [] });
    assert.deepStrictEqual(await pageValue(driver, "[...encodeCp850('çőã€\\u00a0')]"), [0x87, 0x6f, 0xc6, 63, 0xff]);
    await driver.executeScript('printThermal(escposTestPage()); openDrawer("test");');
    await waitPage(driver, `${toasts}.includes('Falha na impressão.') && ${toasts}.includes('Não consegui abrir a gaveta.')`);
    const after = await callCommand(driver, 'print_raw', { printer: '  ', data: [27, 64] });
    assert.deepStrictEqual(after, { err: 'Impressora não encontrada.' });
  });
});
