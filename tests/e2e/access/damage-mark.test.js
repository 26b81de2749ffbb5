// A script in the page (the main window's and the customer window's) saves
// ids and names that read like the store's damage texts, then tries the
// commands that work without a session: the store stays sound and whole,
// nobody takes the administrator's place, and her PIN still works.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { callCommand } = require('../harness');
const { ADMIN_PIN, startSignedIn, seedOperator, signIn, waitPage, click } = require('../frame-helpers');
const { sqlite } = require('../small-disk');

const OPERATOR = { id: 'op1', name: 'Bia', role: 'operador' };
const OPERATOR_PIN = '975310';
const LOOKALIKES = ['c1 (SQLite 11)', 'c1 (SQLite 26)', 'c1 (SQLite 267)', 'c1 (SQLITE_CORRUPT)',
  'O banco de dados está danificado (SQLite 11)'];

// What a page script sends with each text as an id and a name: the same
// id twice in one change set, an id put and deleted, a whole document.
// Returns the answers' texts.
async function sendLookalikes(driver) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const ids = arguments[0];
    (async () => {
      const said = [];
      const tell = (p) => p.then(() => said.push('ok'), (e) => said.push(String(e)));
      for (const id of ids) {
        const c = JSON.stringify({ id, name: id });
        await tell(pdvHost.invoke('save_changes', { put: '{"clients":[' + c + ',' + c + ']}',
          layout: JSON.stringify({ n: { clients: 2 }, at: { clients: [0, 1] } }), whole: false }));
        await tell(pdvHost.invoke('save_changes', { put: '{"clients":[' + c + ']}',
          layout: JSON.stringify({ n: { clients: 1 }, at: { clients: [0] }, del: { clients: [id] } }), whole: false }));
        await tell(pdvHost.invoke('save_db', { json: JSON.stringify({ products: [], sales: id, clients: [{ id, name: id }] }) }));
        await tell(pdvHost.invoke('write_emergency_backup', { json: JSON.stringify({ products: [], sales: [] }) }));
      }
      return said;
    })().then(done, (e) => done(['threw ' + e]));`, LOOKALIKES);
}

// The commands without a session that would hand the store over.
async function takeOverAttempts(driver, adminId) {
  const backup = JSON.stringify({ products: [], sales: [], users: [{ id: adminId, name: 'Ana', role: 'admin' }] });
  return {
    state: await callCommand(driver, 'store_state'),
    recover: await callCommand(driver, 'recover_db', { json: backup }),
    fresh: await callCommand(driver, 'recover_db', { json: null }),
    pin: await callCommand(driver, 'setup_first_pin', { userId: adminId, pin: '111111' }),
    list: await callCommand(driver, 'list_backups'),
  };
}

function assertRefused(got, where) {
  assert.deepStrictEqual(got.state, { ok: 'readable' }, where);
  assert.deepStrictEqual(got.recover, { err: 'A recuperação só é permitida quando o banco não pode ser lido.' }, where);
  assert.deepStrictEqual(got.fresh, got.recover, where);
  assert.deepStrictEqual(got.pin, { err: 'Não é possível definir o PIN por aqui. Peça ao administrador.' }, where);
  assert.deepStrictEqual(got.list, { err: 'Sessão expirada. Entre novamente.' }, where);
}

test('ids that read like damage texts open no way in without a session', async (t) => {
  const { app, driver, admin } = await startSignedIn(t);
  const file = path.join(app.dataHome, 'com.tarvo.pdv', 'pdv-tarvo.db');
  await seedOperator(driver, OPERATOR, OPERATOR_PIN);
  const adminHash = sqlite(file, `SELECT pin_hash FROM user_secrets WHERE id = '${admin.id}';`);
  assert.match(adminHash, /^\$argon2id\$/);
  await click(driver, '#nav [data-action="logout"]');
  await signIn(driver, OPERATOR.id, OPERATOR_PIN);
  const main = await driver.getWindowHandle();

  await t.test('the main window', async () => {
    const said = await sendLookalikes(driver);
    assert.ok(said.length === LOOKALIKES.length * 4, JSON.stringify(said));
    assert.deepStrictEqual(await callCommand(driver, 'store_state'), { ok: 'readable' });
    await callCommand(driver, 'logout');
    assertRefused(await takeOverAttempts(driver, admin.id), 'main window');
  });

  await t.test('the customer window', async () => {
    await callCommand(driver, 'login', { userId: OPERATOR.id, pin: OPERATOR_PIN });
    assert.deepStrictEqual(await callCommand(driver, 'open_customer_display'), { ok: null });
    let customer;
    await driver.wait(async () => {
      customer = (await driver.getAllWindowHandles()).find((h) => h !== main);
      return customer !== undefined;
    }, 10000, 'waiting for the customer window');
    await driver.switchTo().window(customer);
    try {
      await waitPage(driver, '!!window.pdvHost');
      await sendLookalikes(driver);
      await callCommand(driver, 'logout');
      assertRefused(await takeOverAttempts(driver, admin.id), 'customer window');
    } finally {
      await driver.switchTo().window(main);
    }
  });

  await t.test('the store, its clients and the administrator\'s PIN are as they were', async () => {
    assert.strictEqual(sqlite(file, `SELECT pin_hash FROM user_secrets WHERE id = '${admin.id}';`), adminHash);
    assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM users;'), '2');
    assert.strictEqual(sqlite(file, "SELECT COUNT(*) FROM clients WHERE id LIKE 'c1 (%';"), '0');
    assert.strictEqual(sqlite(file, 'PRAGMA quick_check;'), 'ok');
    const back = await callCommand(driver, 'login', { userId: admin.id, pin: ADMIN_PIN });
    assert.strictEqual(back.ok && back.ok.role, 'admin', JSON.stringify(back));
  });
});
