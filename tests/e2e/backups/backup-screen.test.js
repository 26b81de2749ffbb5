// Backups through the page: a manual backup written and imported back
// (from the computer's list and from a chosen file), and the screen shown
// when the stored data cannot be read, restoring a backup or starting empty.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, inPage, screenshot, freshDataHome } = require('../harness');
const { Key } = require('selenium-webdriver');
const { resizeWindow, seedAdmin, signIn, waitPage, settled, payCart, By, ADMIN_PIN } = require('../frame-helpers');

const NOT_A_BACKUP = 'Esse arquivo não é um backup válido do Quenvar.';
const dbFile = (home) => path.join(home, 'com.tarvo.pdv', 'pdv-tarvo.db');
const backupsDir = (home) => path.join(home, 'com.tarvo.pdv', 'backups');

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-bk-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

async function click(driver, css) {
  await waitPage(driver, `!!document.querySelector(${JSON.stringify(css)})`);
  await driver.findElement(By.css(css)).click();
}

async function waitToast(driver, text) {
  return waitPage(driver, `[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent === ${JSON.stringify(text)})`);
}

async function modalText(driver) {
  return driver.executeScript("return document.querySelector('#modal').classList.contains('hidden') ? '' : document.querySelector('#modal').textContent;");
}

// Stores a product under "name" and waits for the save.
async function putProduct(driver, name) {
  const r = await inPage(driver, `async () => {
    db.products = [{ id: 'p1', name: ${JSON.stringify(name)}, price: 650 }];
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(r, { ok: true });
}

async function productName(driver) {
  return driver.executeScript('return db.products.length ? db.products[0].name : null;');
}

const IMPORTED = /^Backup importado\. Os dados anteriores foram guardados em: (.+)\. Entre novamente\.$/;

// Confirms the import and signs in again as the page asks. Returns the
// safety copy the page names.
async function confirmImportAndReenter(driver, adminId) {
  await click(driver, '#modal [data-ok]');
  const said = await waitPage(driver, `[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)
    .find((s) => ${IMPORTED}.test(s))`);
  await signIn(driver, adminId, ADMIN_PIN);
  return IMPORTED.exec(said)[1];
}

test('a manual backup is written, then imported back from the list and from a file', async (t) => {
  const pick = path.join(tempDir(t), 'pendrive.json');
  const app = await startApp({ env: { PDV_TEST_PICK_FILE: pick } });
  t.after(() => app.stop());
  const { driver, dataHome } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  await putProduct(driver, 'Cerveja Lata');

  await driver.executeScript('doExport();');
  const shown = await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).find((s) => s.startsWith('Backup salvo em: '))");
  const file = shown.slice('Backup salvo em: '.length);
  assert.strictEqual(path.dirname(file), backupsDir(dataHome));
  const exported = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.strictEqual(exported.products[0].name, 'Cerveja Lata');
  assert.ok(exported.users.some((u) => u.id === admin.id && u.pinHash), 'the PIN hashes travel along');

  // From the computer's list.
  await putProduct(driver, 'Mudado');
  await driver.executeScript('doImport();');
  await click(driver, `#modal [data-action="import"][data-name="${path.basename(file)}"]`);
  // The question follows the host's read of the backup.
  await waitPage(driver, "/Importar este backup substitui/.test(document.querySelector('#modal').innerText)");
  assert.match(await modalText(driver), /Importar este backup substitui todos os dados atuais/);
  await confirmImportAndReenter(driver, admin.id);
  assert.strictEqual(await productName(driver), 'Cerveja Lata');

  // From a chosen file: one that lacks sales is refused before any question.
  fs.writeFileSync(pick, JSON.stringify({ products: [] }));
  await driver.executeScript('doImport();');
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"pick\"]')");
  await screenshot(driver, 'backup-import-dialog');
  await click(driver, '#modal [data-action="pick"]');
  await waitToast(driver, NOT_A_BACKUP);
  assert.strictEqual(await modalText(driver), '');

  fs.writeFileSync(pick, JSON.stringify({ ...exported, products: [{ id: 'p2', name: 'Do Pendrive', price: 900 }] }));
  await driver.executeScript('doImport();');
  await click(driver, '#modal [data-action="pick"]');
  await confirmImportAndReenter(driver, admin.id);
  assert.strictEqual(await productName(driver), 'Do Pendrive');
  await settled(driver);
});

// With the clock a year back the latest work was listed a year old, below
// older backups: the list goes by the sale numbers each file holds, and a
// date in the future is said on its row.
test('the import list puts the latest work first whatever the clock said, and names a future date', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver, dataHome } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  const DAY = 86400000;
  const now = Date.now();
  const shop = (last) => JSON.stringify({ products: [], counters: { sale: last, barcode: 0 },
    sales: [{ id: `s${last}`, number: last, at: now, total: 650 }] });
  const auto = path.join(backupsDir(dataHome), 'auto');
  fs.mkdirSync(auto, { recursive: true });
  const made = [
    [`auto-${now - 10 * DAY}.json`, 100], // the clock right
    [`auto-${now - 365 * DAY}.json`, 150], // then a year back
    [`auto-${now + 30 * DAY}.json`, 90], // earlier, a month ahead
  ];
  for (const [name, last] of made) fs.writeFileSync(path.join(auto, name), shop(last));
  await driver.executeScript('doImport();');
  await waitPage(driver, "document.querySelectorAll('#modal tr[data-name]').length >= 3");
  await screenshot(driver, 'backup-import-work-order');
  const rows = await driver.executeScript(`return [...document.querySelectorAll('#modal tr[data-name]')]
    .map((tr) => [tr.dataset.name, tr.querySelector('[data-future]')?.textContent || ''])`);
  assert.deepStrictEqual(rows.filter(([name]) => made.some(([m]) => name === `auto/${m}`)), [
    [`auto/${made[1][0]}`, ''],
    [`auto/${made[0][0]}`, ''],
    [`auto/${made[2][0]}`, 'data no futuro: confira o relógio do computador'],
  ]);
  assert.match(await modalText(driver), /em ordem pelas vendas que guardam/);
  await settled(driver);
});

test('an import keeps a safety copy that holds the sale made just before it', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver, dataHome } = app;
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  const r = await inPage(driver, `async () => {
    db.products = [{ id: 'p1', name: 'Cerveja Lata', barcode: '7891234567895', price: 650, cost: 300, stock: 5 }];
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: 0 });
    save();
    if (!(await flushSave())) throw new Error('save failed');
    return invoke('export_backup', { json: JSON.stringify(db) });
  }`);
  const older = path.basename(r.ok);

  await inPage(driver, "async () => { go('pdv'); }");
  await waitPage(driver, "!!document.querySelector('#q')");
  await driver.findElement(By.css('#q')).sendKeys('7891234567895', Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
  await payCart(driver);
  await click(driver, '#modal [data-close]');

  await driver.executeScript('doImport();');
  await click(driver, `#modal [data-action="import"][data-name="${older}"]`);
  const copy = await confirmImportAndReenter(driver, admin.id);
  assert.strictEqual(path.dirname(copy), backupsDir(dataHome));
  assert.notStrictEqual(path.basename(copy), older);
  const kept = JSON.parse(fs.readFileSync(copy, 'utf8'));
  assert.deepStrictEqual(kept.sales.map((s) => [s.number, s.total]), [[1, 650]]);
  assert.strictEqual(kept.products[0].stock, 4);
  assert.deepStrictEqual(await driver.executeScript('return db.sales.length;'), 0, 'the import itself holds no sale');
});

// A data folder whose store opens but whose products cannot be read, with
// one manual backup of a product "Vinho Tinto" beside it. Returns its home.
async function brokenStoreWithBackup() {
  const dataHome = freshDataHome();
  const app = await startApp({ dataHome });
  try {
    const admin = await seedAdmin(app.driver);
    await signIn(app.driver, admin.id, ADMIN_PIN);
    await putProduct(app.driver, 'Vinho Tinto');
    const r = await inPage(app.driver, 'async () => invoke("export_backup", { json: JSON.stringify(db) })');
    assert.ok(r.ok, JSON.stringify(r));
    await settled(app.driver);
    return { dataHome, admin, backup: path.basename(r.ok) };
  } finally {
    await app.stop();
  }
}

// Nothing can be created, renamed or deleted in "dir", also for root.
function freeze(dir) {
  if (process.getuid() === 0) execFileSync('chattr', ['+i', dir]);
  else fs.chmodSync(dir, 0o555);
}

function thaw(dir) {
  if (process.getuid() === 0) execFileSync('chattr', ['-i', dir]);
  else fs.chmodSync(dir, 0o700);
}

function breakStore(dataHome) {
  execFileSync('sqlite3', [dbFile(dataHome), "UPDATE products SET data = '{';"]);
}

// Starts on "dataHome" and signs in, which ends on the load-failure screen.
async function startOnLoadFailure(t, dataHome, admin) {
  const app = await startApp({ dataHome });
  t.after(() => app.stop());
  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('#login_user')");
  await driver.executeScript("document.querySelector('#login_user').value = arguments[0];", admin.id);
  await driver.findElement(By.css('#login_pin')).sendKeys(ADMIN_PIN);
  await driver.findElement(By.css('.login-box [data-action="enter"]')).click();
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"fresh\"]')");
  assert.strictEqual(await driver.executeScript('return dbLocked && loginActive;'), true);
  return driver;
}

test('the load-failure screen restores a backup from this computer', async (t) => {
  const { dataHome, admin, backup } = await brokenStoreWithBackup();
  breakStore(dataHome);
  const driver = await startOnLoadFailure(t, dataHome, admin);
  // Removed once the program has stopped: the backup after the sign-in may still be on its way.
  assert.match(await modalText(driver), /Não foi possível abrir o banco de dados/);
  await screenshot(driver, 'load-failure');

  // A click outside leaves the dialog; a cancelled question goes back to the first view.
  await driver.executeScript("document.querySelector('#modal').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));");
  await click(driver, '#modal [data-action="backups"]');
  await waitPage(driver, `!!document.querySelector('#modal [data-action="restore"][data-name="${backup}"]')`);
  await click(driver, `#modal [data-action="restore"][data-name="${backup}"]`);
  await waitPage(driver, "document.querySelector('#modal').textContent.includes('Restaurar este backup')");
  await click(driver, '#modal [data-close]');
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"fresh\"]')");

  await click(driver, '#modal [data-action="backups"]');
  await waitPage(driver, "!!document.querySelector('#modal .bk-scroll')");
  await screenshot(driver, 'load-failure-backups');
  await click(driver, `#modal [data-action="restore"][data-name="${backup}"]`);
  // The question comes once the backup has been read.
  await waitPage(driver, "document.querySelector('#modal').textContent.includes('Restaurar este backup')");
  assert.match(await modalText(driver), /Restaurar este backup e usá-lo como banco atual\?/);
  await click(driver, '#modal [data-ok]');
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.strictEqual(await productName(driver), 'Vinho Tinto');
  assert.strictEqual(await driver.executeScript('return dbLocked || loginActive;'), false);
  assert.ok(fs.readdirSync(backupsDir(dataHome)).some((n) => /^banco-ilegivel-\d+\.db$/.test(n)));
  await settled(driver);
});

test('starting empty from the load-failure screen ends at the first access', async (t) => {
  const { dataHome, admin } = await brokenStoreWithBackup();
  breakStore(dataHome);
  const driver = await startOnLoadFailure(t, dataHome, admin);
  await click(driver, '#modal [data-action="fresh"]');
  assert.match(await modalText(driver), /Iniciar com banco vazio\?/);
  await click(driver, '#modal [data-ok]');
  // The backup beside the store is offered first; a new shop is one click away.
  await click(driver, '#modal [data-action="newShop"]');
  await waitPage(driver, "!!document.querySelector('#fu_store')");
  assert.strictEqual(await driver.executeScript('return dbLocked;'), false);
});

test('with a database file that is not a database, a failed start-over keeps the screen', async (t) => {
  const dataHome = freshDataHome();
  const data = path.dirname(dbFile(dataHome));
  fs.mkdirSync(data, { recursive: true });
  fs.writeFileSync(dbFile(dataHome), 'isto não é um banco de dados '.repeat(200));
  const app = await startApp({ dataHome });
  t.after(() => app.stop());
  const { driver } = app;
  assert.match(await waitPage(driver, "document.querySelector('#modal .lf-error') && document.querySelector('#modal .lf-error').textContent"),
    /^O arquivo do banco de dados está danificado \(/, 'set-up leads to the screen, not to a message box');
  // From now on nothing can be created in the data folder: the new store
  // cannot be built. (Frozen before the start, set-up names the folder.)
  freeze(data);
  t.after(() => { thaw(data); fs.rmSync(dataHome, { recursive: true, force: true }); });
  await click(driver, '#modal [data-action="fresh"]');
  await click(driver, '#modal [data-ok]');
  // The file system's own reason (no permission to create the new file).
  await waitPage(driver, "!!document.querySelector('#toast .toast.err')");
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"retry\"]')");
  assert.strictEqual(await driver.executeScript('return dbLocked;'), true);
});
