// Recovery in the real program from damage a disk really makes (a zeroed
// page in the sales table, a garbled header, an emptied file), through the
// load-failure screen and the first access; and an operator who tries to
// wipe or plant automatic backups through the page's bridge.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { startApp, inPage, screenshot, freshDataHome } = require('../harness');
const { seedAdmin, seedOperator, signIn, waitPage, settled, By, ADMIN_PIN } = require('../frame-helpers');

const SALES = 300;
const dataDir = (home) => path.join(home, 'com.tarvo.pdv');
const dbFile = (home) => path.join(dataDir(home), 'pdv-tarvo.db');
const autoDir = (home) => path.join(dataDir(home), 'backups', 'auto');

async function click(driver, css) {
  await waitPage(driver, `!!document.querySelector(${JSON.stringify(css)})`);
  await driver.findElement(By.css(css)).click();
}

function toastText(prefix) {
  return `[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).find((s) => s.startsWith(${JSON.stringify(prefix)})) || ''`;
}

// A shop with SALES sales of known totals, stored through the page, and its
// automatic backup. Returns the data folder's home and the administrator.
async function shopWithBackup() {
  const dataHome = freshDataHome();
  const app = await startApp({ dataHome });
  try {
    const admin = await seedAdmin(app.driver);
    await signIn(app.driver, admin.id, ADMIN_PIN);
    const r = await inPage(app.driver, `async () => {
      db.products.push({ id: 'p1', name: 'Cerveja Lata', price: 650 });
      for (let i = 1; i <= ${SALES}; i++) {
        db.sales.push({ id: 's' + i, number: i, at: Date.now() - i * 60000, total: 650 * i,
          items: [{ productId: 'p1', name: 'Cerveja Lata 350 ml gelada', qty: i, price: 650 }] });
      }
      save();
      return flushSave();
    }`);
    assert.deepStrictEqual(r, { ok: true });
    await waitPage(app.driver, 'lastBackupAt > 0');
    await settled(app.driver);
    return { dataHome, admin };
  } finally {
    await app.stop();
  }
}

// Zeroes one leaf page of the sales table, found from its root page.
function zeroSalesPage(file) {
  const root = Number(execFileSync('sqlite3', [file, "SELECT rootpage FROM sqlite_schema WHERE name = 'sales'"]).toString());
  const bytes = fs.readFileSync(file);
  const pageSize = bytes.readUInt16BE(16) === 1 ? 65536 : bytes.readUInt16BE(16);
  const at = (root - 1) * pageSize;
  assert.strictEqual(bytes[at], 5, 'the sales table spans several pages');
  const leaf = bytes.readUInt32BE(at + bytes.readUInt16BE(at + 12));
  bytes.fill(0, (leaf - 1) * pageSize, leaf * pageSize);
  fs.writeFileSync(file, bytes);
}

function garbleHeader(file) {
  const bytes = fs.readFileSync(file);
  for (let i = 0; i < 100; i++) bytes[i] = 0xa5 ^ i;
  fs.writeFileSync(file, bytes);
}

function integrity(dataHome) {
  return execFileSync('sqlite3', [dbFile(dataHome), 'PRAGMA integrity_check']).toString().trim();
}

// A damaged copy of the shop of shopWithBackup, and the program started on it.
async function startDamaged(t, damage) {
  const shop = await shopWithBackup();
  // What the log holds goes into the file first, as a clean close leaves it.
  execFileSync('sqlite3', [dbFile(shop.dataHome), 'PRAGMA wal_checkpoint(TRUNCATE)']);
  for (const side of ['-wal', '-shm']) fs.rmSync(dbFile(shop.dataHome) + side, { force: true });
  damage(dbFile(shop.dataHome));
  const app = await startApp({ dataHome: shop.dataHome });
  t.after(() => app.stop());
  return { ...shop, driver: app.driver };
}

// Signed in after the restore: every sale of the backup with its total,
// and a sound file.
async function expectWholeShop(driver, dataHome, admin) {
  await signIn(driver, admin.id, ADMIN_PIN);
  const got = await driver.executeScript('return [db.sales.length, db.sales.reduce((s, x) => s + x.total, 0)];');
  assert.deepStrictEqual(got, [SALES, 650 * SALES * (SALES + 1) / 2]);
  assert.strictEqual(integrity(dataHome), 'ok');
}

test('a zeroed page in the sales table: the load-failure screen restores the newest backup', async (t) => {
  const { dataHome, admin, driver } = await startDamaged(t, zeroSalesPage);
  const shown = await waitPage(driver, "document.querySelector('#modal .lf-error') && document.querySelector('#modal .lf-error').textContent");
  assert.strictEqual(shown, `O arquivo do banco de dados está danificado (${dbFile(dataHome)}); ` +
    'os detalhes estão no registro de erros.', 'one sentence, not what SQLite found');
  const log = fs.readFileSync(path.join(dataDir(dataHome), 'logs', 'erros.log'), 'utf8');
  assert.match(log, /\tbanco\tBanco danificado ao iniciar \(.*\): .*Page \d+/, 'the findings are in the error log');
  await screenshot(driver, 'recovery-damaged-page');

  await click(driver, '#modal [data-action="backups"]');
  await waitPage(driver, "!!document.querySelector('#modal .bk-scroll [data-action=\"restore\"]')");
  const firstRow = await driver.executeScript("return [...document.querySelector('#modal tbody tr').cells].map((c) => c.textContent);");
  assert.strictEqual(firstRow[1], 'Automático');
  assert.strictEqual(firstRow[3], `${SALES} vendas`);
  await screenshot(driver, 'recovery-backup-list');
  await click(driver, '#modal tbody tr [data-action="restore"]');
  await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
  await click(driver, '#modal [data-ok]');
  const confirmed = await waitPage(driver, toastText('Banco de dados recuperado.'));
  const kept = confirmed.slice(confirmed.indexOf(': ') + 2);
  assert.match(path.basename(kept), /^banco-ilegivel-\d+\.db$/);
  assert.ok(fs.existsSync(kept), 'the damaged file is kept where the confirmation says');
  await screenshot(driver, 'recovery-restored');
  await expectWholeShop(driver, dataHome, admin);
  await settled(driver);
});

test('a garbled header: starting empty reaches the first access, which offers the backups', async (t) => {
  const { dataHome, driver } = await startDamaged(t, garbleHeader);
  await click(driver, '#modal [data-action="fresh"]');
  await click(driver, '#modal [data-ok]');
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"newShop\"]')");
  const offered = await driver.executeScript("return [...document.querySelectorAll('#modal [data-action=\"restoreListed\"]')].map((b) => b.textContent);");
  assert.strictEqual(offered.length, 1);
  assert.match(offered[0], new RegExp(`^Restaurar \\d\\d/\\d\\d/\\d{4}, \\d\\d:\\d\\d · ${SALES} vendas · \\d+ KB · Automático$`));
  await screenshot(driver, 'recovery-first-access-offers');
  // Changing one's mind: a new shop is one click away.
  await click(driver, '#modal [data-action="newShop"]');
  await waitPage(driver, "!!document.querySelector('#fu_store')");
  assert.strictEqual(integrity(dataHome), 'ok');
});

test('an emptied database file: the first access restores the newest backup and its PINs work', async (t) => {
  const { dataHome, admin, driver } = await startDamaged(t, (file) => fs.truncateSync(file, 0));
  await click(driver, '#modal [data-action="restoreListed"]');
  await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
  assert.match(await driver.executeScript("return document.querySelector('#modal').textContent;"),
    new RegExp(`Restaurar a loja "Adega Teste" com 1 produto\\(s\\), ${SALES} venda\\(s\\)`));
  await screenshot(driver, 'recovery-zero-byte-offer');
  await click(driver, '#modal [data-ok]');
  await expectWholeShop(driver, dataHome, admin);
  await settled(driver);
});

test('an operator cannot wipe or plant automatic backups through the page', async (t) => {
  const { dataHome, admin } = await shopWithBackup();
  const app = await startApp({ dataHome });
  t.after(() => app.stop());
  const { driver } = app;
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedOperator(driver, { id: 'op1', name: 'Caixa', role: 'operador' }, '222222');
  await settled(driver);
  await inPage(driver, 'async () => { await endSession(); renderLogin(); }');
  await signIn(driver, 'op1', '222222');
  const before = new Map(fs.readdirSync(autoDir(dataHome)).map((n) => [n, fs.readFileSync(path.join(autoDir(dataHome), n), 'utf8')]));
  const answers = await inPage(driver, `async () => {
    const forged = JSON.parse(JSON.stringify(db));
    forged.users.find((u) => u.id === 'op1').role = 'admin';
    forged.sales = [];
    const out = [];
    for (let i = 0; i < 12; i++) {
      const json = i % 2 ? JSON.stringify(forged) : '{"products":[],"sales":[],"users":[]}';
      out.push(await invoke('write_auto_backup', { json }).then(() => 'ok', (e) => String(e)));
    }
    return out;
  }`);
  assert.ok(answers.ok, JSON.stringify(answers));
  const after = fs.readdirSync(autoDir(dataHome));
  for (const [name, text] of before) {
    assert.ok(after.includes(name), `${name} is still there`);
    assert.strictEqual(fs.readFileSync(path.join(autoDir(dataHome), name), 'utf8'), text, name);
  }
  for (const name of after.filter((n) => n.endsWith('.json'))) {
    const doc = JSON.parse(fs.readFileSync(path.join(autoDir(dataHome), name), 'utf8'));
    assert.strictEqual(doc.sales.length, SALES, `${name}: the stored sales, not the page's`);
    const op = doc.users.find((u) => u.id === 'op1');
    assert.ok(!op || op.role === 'operador', `${name}: no forged role`);
  }
  assert.ok(after.length <= before.size + 2, 'at most one new file, and its sidecar');
});
