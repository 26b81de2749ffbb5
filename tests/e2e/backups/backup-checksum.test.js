// The checksum kept beside each backup, in the real program: a backup whose
// bytes changed on the disk is refused by "Importar backup" and the stored
// data stay as they were; one written without a checksum is offered with a
// note saying it cannot be vouched for, and naming the operators whose old
// 4-digit PIN it cannot keep.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { callCommand, inPage, screenshot } = require('../harness');
const { startSignedIn, storedDoc, waitPage, click } = require('../frame-helpers');

function toastText(part) {
  return `[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).find((s) => s.includes(${JSON.stringify(part)})) || ''`;
}

async function openImportRow(driver, name) {
  await inPage(driver, "async () => { closeModal(); go('settings'); }");
  await click(driver, '[data-action="backupImport"]');
  const row = `#modal [data-action="import"][data-name="${name}"]`;
  await waitPage(driver, `!!document.querySelector(${JSON.stringify(row)})`);
  await click(driver, row);
}

test('a flipped byte in a backup is refused on import; one without checksum or with old PINs comes with notes', async (t) => {
  const { app, driver } = await startSignedIn(t);
  const stored = await inPage(driver, `async () => {
    db.sales.push({ id: 's1', number: 1, at: Date.now(), items: [], subtotal: 1500, discount: 0, total: 1500,
      payments: [{ method: 'dinheiro', amount: 1500 }], userId: currentUser.id });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(stored, { ok: true });
  const file = (await callCommand(driver, 'export_backup')).ok;
  const name = path.basename(file);
  const text = fs.readFileSync(file, 'utf8');
  assert.ok(fs.existsSync(`${file}.meta`), 'the sidecar is written beside the backup');
  // A copy brought from an older version elsewhere, without a sidecar,
  // with an operator whose PIN is still the plain 4 digits of old.
  const older = JSON.parse(text);
  older.users.push({ id: 'op9', name: 'Bruno', role: 'operador', pin: '1234' });
  fs.writeFileSync(path.join(path.dirname(file), 'de-outro-pc.json'), JSON.stringify(older));
  // The disk changes one byte: the R$ 15,00 sale would come back as R$ 95,00.
  const at = text.indexOf('"total":1500');
  assert.ok(at > 0);
  fs.writeFileSync(file, text.slice(0, at + 8) + '9' + text.slice(at + 9));

  await openImportRow(driver, name);
  const refused = await waitPage(driver, toastText('danificado'));
  assert.strictEqual(refused, `Arquivo de backup inválido. O backup ${name} está danificado: o conteúdo não ` +
    'confere com a soma de verificação gravada junto com ele. Nada foi restaurado; escolha outro backup.');
  await screenshot(driver, 'backup-checksum-refused');
  const after = await storedDoc(driver);
  assert.deepStrictEqual(after.sales.map((s) => [s.id, s.total]), [['s1', 1500]]);
  assert.strictEqual(await driver.executeScript('return currentUser && currentUser.role;'), 'admin',
    'nothing was imported: the session goes on');

  await openImportRow(driver, 'de-outro-pc.json');
  const asked = await waitPage(driver, "document.querySelector('#modal [data-ok]') && document.querySelector('#modal p').textContent");
  assert.strictEqual(asked, 'Importar este backup substitui todos os dados atuais. Continuar? Este backup não tem ' +
    'soma de verificação (é de uma versão anterior ou veio de outro lugar): não dá para conferir se o conteúdo ' +
    'está íntegro. O operador Bruno tem no backup um PIN antigo, fora da regra atual de 6 a 12 dígitos, que não ' +
    'vale mais: depois de restaurar, ele precisa de um PIN novo, cadastrado pelo administrador em Operadores.');
  await screenshot(driver, 'backup-checksum-note');
  await click(driver, '#modal [data-close]');
  void app;
});
