// A store of the first generation (the whole document in one row), with a
// null among its sales and a collection written as {}: it starts, its sales
// are there, what is no record is named in the error log, and restarts keep
// one copy of the old document.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { startApp, freshDataHome } = require('../harness');
const { signIn, waitPage } = require('../frame-helpers');

const PIN = '135790';
const LEGACY = {
  settings: { storeName: 'Bar do Zé' },
  users: [{ id: 'u1', name: 'Zé', role: 'admin', pin: PIN }],
  products: [{ id: 'p1', name: 'Cerveja', price: 650 }],
  sales: [{ id: 's1', number: 1, at: 1700000000000, total: 650 }, { id: 's2', number: 2, at: 1700000001000, total: 1300 }, null],
  clients: {},
};

const sqlite = (file, sql) => execFileSync('sqlite3', ['-cmd', '.timeout 5000', file, sql], { encoding: 'utf8' }).trim();

test('a first-generation store with a null sale and a {} collection starts and keeps one copy', async (t) => {
  const dataHome = freshDataHome();
  const dir = path.join(dataHome, 'com.tarvo.pdv');
  fs.mkdirSync(dir, { recursive: true });
  const file = path.join(dir, 'pdv-tarvo.db');
  const text = JSON.stringify(LEGACY).replace(/'/g, "''");
  sqlite(file, `CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT); INSERT INTO kv VALUES ('main', '${text}');`);

  for (let start = 1; start <= 2; start++) {
    const app = await startApp({ dataHome });
    t.after(() => app.stop());
    await signIn(app.driver, 'u1', PIN);
    const got = await app.driver.executeScript('return [db.sales.map((s) => s.id), db.clients, db.settings.storeName];');
    assert.deepStrictEqual(got, [['s1', 's2'], [], 'Bar do Zé'], `start ${start}`);
    await waitPage(app.driver, "view === 'dash'");
    await app.stop();
  }
  assert.strictEqual(sqlite(file, 'SELECT COUNT(*), SUM(total) FROM sales'), '2|1950');
  const copies = fs.readdirSync(path.join(dir, 'backups')).filter((n) => n.startsWith('pre-sqlite-migration-'));
  assert.strictEqual(copies.length, 1, String(copies));
  const copy = JSON.parse(fs.readFileSync(path.join(dir, 'backups', copies[0]), 'utf8'));
  assert.deepStrictEqual(copy.sales[2], null, 'the copy keeps what stayed out');
  assert.strictEqual(copy.users[0].pin, undefined, 'and no plain PIN');
  const log = fs.readFileSync(path.join(dir, 'logs', 'erros.log'), 'utf8');
  assert.ok(log.includes(`\tmigracao\tDados da versão antiga: 1 item que não é um registro ficou fora das tabelas ('sales'[2]); ` +
    `estão guardados em ${copies[0]}, na pasta de backups.`), log);
});
