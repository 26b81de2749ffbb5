// The store file of a test's data home, read and damaged from outside the
// program the way a failing disk does it.
'use strict';
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { Key, By } = require('selenium-webdriver');
const { waitPage } = require('../frame-helpers');

const dataDir = (home) => path.join(home, 'com.tarvo.pdv');
const dbFile = (home) => path.join(dataDir(home), 'pdv-tarvo.db');
const backupsDir = (home) => path.join(dataDir(home), 'backups');
const sql = (file, query) => execFileSync('sqlite3', [file, query]).toString().trim();

// Folds the store's log into its file, once no read of the program holds
// it back (a busy PC's reads take long): a wait for that state, bounded.
function foldLog(file) {
  const nap = new Int32Array(new SharedArrayBuffer(4));
  for (const until = Date.now() + 120000; ;) {
    const r = sql(file, 'PRAGMA wal_checkpoint(TRUNCATE)');
    if (/^0\|/.test(r)) return;
    if (Date.now() > until) assert.fail(`the log folds in: ${r}`);
    Atomics.wait(nap, 0, 0, 50);
  }
}

// Zeroes every page of the sales table in the file the program holds open:
// the log is folded into the file first, then another connection commits,
// so the program's connection drops what it has cached and reads the file.
function zeroSalesTable(file) {
  foldLog(file);
  const pageSize = Number(sql(file, 'PRAGMA page_size'));
  const pages = sql(file, "SELECT pageno FROM dbstat WHERE name = 'sales'").split('\n').map(Number);
  assert.ok(pages.length > 3, 'the sales table spans several pages');
  const fd = fs.openSync(file, 'r+');
  try {
    for (const p of pages) fs.writeSync(fd, Buffer.alloc(pageSize), 0, pageSize, (p - 1) * pageSize);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  sql(file, "INSERT OR REPLACE INTO kv (key, value) VALUES ('disk-test', '1')");
}

// Rings up two of the product with barcode "code" at the counter and
// pays the proposed amount in cash: the sale whose save meets the damage.
async function sellTwo(driver, code) {
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  await driver.findElement(By.css('#q')).sendKeys(`2*${code}`, Key.ENTER);
  await driver.findElement(By.css('[data-action="pay"]')).click();
  await waitPage(driver, "!!document.querySelector('#modal #pay_finish:not([disabled])')");
  await driver.findElement(By.css('#pay_finish')).click();
}

// The emergency backups written in the data home, by name.
function emergencyFiles(home) {
  return fs.readdirSync(backupsDir(home)).filter((n) => /^emergencia-\d+\.json$/.test(n));
}

module.exports = { dbFile, backupsDir, sql, zeroSalesTable, sellTwo, emergencyFiles };
