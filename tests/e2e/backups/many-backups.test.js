// The restore list of a shop of some years: dozens of big automatic
// backups written before backups had a summary beside them. The list is
// opened twice in a row and asked for many times in quick succession,
// each time with a sale stored meanwhile: the program stays up and every
// sale is stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { startApp, inPage, callCommand } = require('../harness');
const { ADMIN_PIN, By, seedAdmin, signIn, settled, waitPage } = require('../frame-helpers');
const { dbFile, backupsDir, sql } = require('./damage-helpers');

const SALES = 100000;
const BACKUPS = 35;
const LISTINGS = 300;
const PRICE = 650;
const DAY = 86400000;

// SALES sales over three years, stored through the host, and the whole
// document written as a manual backup; returns the backup's path.
const seedScript = (adminId) => `async () => {
  const doc = await loadDb();
  doc.products.push({ id: 'p1', name: 'Cerveja Lata', barcode: '7891234567895', price: ${PRICE}, cost: 300,
    stock: 1000000, minStock: 0 });
  const now = Date.now();
  const start = now - 3 * 365 * ${DAY};
  const step = (now - ${DAY} - start) / ${SALES};
  for (let i = 0; i < ${SALES}; i++) {
    doc.sales.push({ id: 's' + i, number: i + 1, at: Math.round(start + i * step), total: ${PRICE},
      items: [{ productId: 'p1', name: 'Cerveja Lata', qty: 1, price: ${PRICE} }],
      payments: [{ method: 'dinheiro', amount: ${PRICE} }] });
  }
  doc.counters.sale = ${SALES};
  const text = JSON.stringify(doc);
  await pdvHost.invoke('save_db', { json: text });
  return pdvHost.invoke('export_backup', { json: text });
}`;

// The backup at "file" as BACKUPS automatic backups of an older version:
// no sidecar, one a day back from today (hard links: one file's room).
// The retention of the next automatic backup may prune some of them.
function olderAutomaticBackups(dataHome, file) {
  fs.rmSync(`${file}.meta`, { force: true });
  const auto = path.join(backupsDir(dataHome), 'auto');
  fs.mkdirSync(auto, { recursive: true });
  const now = Date.now();
  for (let i = 1; i <= BACKUPS; i++) fs.linkSync(file, path.join(auto, `auto-${now - i * DAY}.json`));
}

// Stores one sale through the page's own save, without waiting for it:
// the promise of the save's outcome is kept in window.__stored.
const storeSale = (n) => `window.__stored = (() => {
  const number = db.counters.sale + 1;
  db.counters.sale = number;
  db.sales.push({ id: 'new-${n}', number, at: Date.now(), total: ${PRICE},
    items: [{ productId: 'p1', name: 'Cerveja Lata', qty: 1, price: ${PRICE} }],
    payments: [{ method: 'dinheiro', amount: ${PRICE} }] });
  save();
  return flushSave();
})();`;

test('the restore list over many big backups without summaries, with sales stored meanwhile', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver, dataHome } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  const seeded = await inPage(driver, seedScript(admin.id));
  assert.ok(seeded.ok, JSON.stringify(seeded));
  olderAutomaticBackups(dataHome, seeded.ok);
  // Signed in again, as at the next start: the page knows the stored sales.
  await callCommand(driver, 'logout');
  await driver.navigate().refresh();
  await signIn(driver, admin.id, ADMIN_PIN);
  await settled(driver);

  await t.test('opened twice in a row, a sale stored while each is read', async () => {
    for (let round = 1; round <= 2; round++) {
      await driver.executeScript(`doImport(); ${storeSale(round)}`);
      // The sale's own automatic backup may prune the older ones meanwhile.
      await waitPage(driver, `document.querySelectorAll('#modal [data-action="import"]').length > 0`);
      assert.strictEqual(await inPage(driver, 'async () => window.__stored').then((r) => r.ok), true, `round ${round}`);
      await driver.findElement(By.css('#modal [data-close]')).click();
      await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    }
  });

  await t.test('listed many times in quick succession, a sale stored in the middle', async () => {
    const r = await inPage(driver, `async () => {
      const lists = [];
      for (let i = 0; i < ${LISTINGS}; i++) {
        lists.push(invoke('list_backups', {}));
        if (i === ${LISTINGS / 2}) ${storeSale(3)}
      }
      const answers = await Promise.all(lists);
      return { stored: await window.__stored, shortest: Math.min(...answers.map((a) => backupEntries(a).length)) };
    }`);
    assert.ok(r.ok, JSON.stringify(r));
    assert.strictEqual(r.ok.stored, true);
    assert.ok(r.ok.shortest > 0, 'every listing names backups');
  });

  await settled(driver);
  assert.doesNotMatch(app.output.text, /AddressSanitizer|runtime error|pas panic/);
  assert.strictEqual(sql(dbFile(dataHome), "SELECT COUNT(*) FROM sales WHERE id LIKE 'new-%'"), '3');
  assert.strictEqual(sql(dbFile(dataHome), 'SELECT COUNT(*) FROM sales'), String(SALES + 3));
});
