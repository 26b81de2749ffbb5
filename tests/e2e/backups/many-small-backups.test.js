// "Importar backup" over a folder of years of manual backups: 2,000 small
// files, a third written by older versions without a summary beside them,
// some damaged. The list opens with every file, a damaged one is refused
// with its reason when chosen, and the program goes on answering.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { callCommand, inPage } = require('../harness');
const { startSignedIn, settled, waitPage, click } = require('../frame-helpers');
const { backupsDir } = require('./damage-helpers');

const FILES = 2000;
const HOUR = 3600000;

// Manual backups (never pruned) an hour apart back from "now": a sound
// small document, else every tenth cut short and every tenth-but-one not
// UTF-8. Returns the names of one of each kind.
function writeFolder(dir, now) {
  const sound = JSON.stringify({ products: [{ id: 'p1', name: 'Cerveja Lata' }], sales: [{ id: 's1' }, { id: 's2' }],
    users: [{ id: 'u9', name: 'Ana', role: 'admin' }], settings: {} });
  const kinds = { sound: '', cut: '', latin1: '' };
  for (let i = 0; i < FILES; i++) {
    const name = `pdv-backup-${now - (i + 1) * HOUR}.json`;
    let bytes = Buffer.from(sound);
    let kind = 'sound';
    if (i % 10 === 3) {
      bytes = bytes.subarray(0, 40);
      kind = 'cut';
    } else if (i % 10 === 4) {
      bytes = Buffer.concat([Buffer.from('{"sales":[],"settings":{"storeName":"Caf'), Buffer.from([0xe9]), Buffer.from('"}}')]);
      kind = 'latin1';
    }
    fs.writeFileSync(path.join(dir, name), bytes);
    if (!kinds[kind]) kinds[kind] = name;
  }
  return kinds;
}

function toastWith(part) {
  return `[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).find((s) => s.includes(${JSON.stringify(part)})) || ''`;
}

async function chooseRow(driver, name) {
  const row = `#modal [data-action="import"][data-name="${name}"]`;
  await driver.executeScript(`document.querySelector(${JSON.stringify(row)}).scrollIntoView({ block: 'center' });`);
  await click(driver, row);
}

test('the import list over a folder of 2,000 backups, some damaged, a third without summaries', async (t) => {
  const { driver, app } = await startSignedIn(t);
  await settled(driver);
  const kinds = writeFolder(backupsDir(app.dataHome), Date.now());

  await inPage(driver, "async () => { go('settings'); }");
  await click(driver, '[data-action="backupImport"]');
  const listed = await waitPage(driver, `(() => { const n = document.querySelectorAll('#modal [data-action="import"]').length;
    return n >= ${FILES} && n; })()`);
  assert.ok(listed >= FILES, `${listed} rows`);
  for (const kind of Object.keys(kinds)) {
    const sales = await driver.executeScript(`return document.querySelector('#modal tr[data-name="${kinds[kind]}"] td:nth-child(4)').textContent;`);
    assert.strictEqual(sales, { sound: '2 vendas', cut: 'não é um backup', latin1: '0 vendas' }[kind], kind);
  }

  await chooseRow(driver, kinds.latin1);
  assert.strictEqual(await waitPage(driver, toastWith('UTF-8')),
    'Arquivo de backup inválido. o arquivo não contém texto UTF-8 válido');
  await click(driver, '[data-action="backupImport"]');
  await waitPage(driver, `document.querySelectorAll('#modal [data-action="import"]').length >= ${FILES}`);
  await chooseRow(driver, kinds.cut);
  await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent === 'Arquivo de backup inválido.')");

  // The second listing went by the summaries the first one left.
  const summaries = fs.readdirSync(backupsDir(app.dataHome)).filter((n) => n.endsWith('.json.meta'));
  assert.ok(summaries.length >= FILES, `${summaries.length} summaries`);
  assert.deepStrictEqual(await callCommand(driver, 'app_info'), { ok: { name: 'PDV Tarvo', version: '0.2.13' } });
  assert.doesNotMatch(app.output.text, /AddressSanitizer|runtime error/);
});
