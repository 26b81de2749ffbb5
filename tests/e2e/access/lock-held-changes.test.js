// Two operators at one till on a full disk: the administrator's sales,
// held when she locks the screen, are stored as hers (at her price, with
// her discount) once space comes back, though the operator signed in
// meanwhile; and while the screen is locked the host answers nothing of
// her session.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { callCommand, inPage } = require('../harness');
const { waitPage, pageValue, signIn, seedOperator, menuPick } = require('../frame-helpers');
const { fill, sqlite, shopOnSmallDisk, sellUnstored, BEER } = require('../small-disk');

const OPERATOR = { id: 'op1', name: 'Bia', role: 'operador' };
const OPERATOR_PIN = '975310';
const signedOut = "typeof currentUser !== 'undefined' && !currentUser && !!document.querySelector('#login_user')";

// Commands of the administrator's session, asked through the page's bridge.
const ADMIN_CALLS = [
  ['load_db', {}],
  ['save_changes', { put: '{"counters":{"sale":99}}', layout: '{}', whole: false }],
  ['save_db', { json: '{"products":[],"sales":[]}' }],
  ['users_pin_status', {}],
  ['set_user_pin', { userId: 'op1', pin: '123456' }],
  ['generate_recovery_key', { pin: '246810' }],
  ['export_backup', { json: null }],
  ['list_backups', {}],
  ['write_auto_backup', {}],
  ['lock_session', { put: '{}', layout: '{}', whole: false }],
];

test('a locked administrator\'s sales are stored as hers after another operator signs in', async (t) => {
  const shop = await shopOnSmallDisk(t);
  if (!shop) return;
  const { driver, admin, file } = shop;
  await seedOperator(driver, OPERATOR, OPERATOR_PIN);
  const filler = fill(shop.dir);
  t.after(() => fs.rmSync(filler, { force: true }));

  await t.test('she sells with a discount above the operator\'s cap and at a new price, and locks', async () => {
    await sellUnstored(driver, '10%');
    // The new price, as the product form leaves it.
    await inPage(driver, "async () => { db.products.find((p) => p.id === 'p1').price = 700; save(); }");
    await sellUnstored(driver);
    assert.deepStrictEqual(await pageValue(driver, 'db.sales.map((s) => s.total)'), [585, 700]);
    await menuPick(driver, 's', 'a:lock');
    await waitPage(driver, signedOut);
    assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM sales;'), '0', 'the disk is full');
  });

  await t.test('behind the lock the host answers nothing of her session', async () => {
    assert.deepStrictEqual(await callCommand(driver, 'session_user'), { ok: null });
    for (const [name, args] of ADMIN_CALLS) {
      const got = await callCommand(driver, name, args);
      assert.ok(got.err && /^Sessão expirada|^Sem permissão/.test(got.err), `${name}: ${JSON.stringify(got)}`);
    }
    // Only storing what she held answers (and fails: the disk is full).
    const held = await callCommand(driver, 'store_held');
    assert.ok('err' in held, JSON.stringify(held));
    assert.strictEqual(sqlite(file, "SELECT COUNT(*) FROM meta WHERE value LIKE '%\"sale\":99%';"), '0');
  });

  await t.test('the operator signs in, space comes back: both sales are stored as the administrator\'s', async () => {
    await signIn(driver, OPERATOR.id, OPERATOR_PIN);
    assert.strictEqual(await pageValue(driver, 'db.sales.length'), 2, 'the page keeps them');
    fs.rmSync(filler);
    await waitPage(driver, "!heldOnHost && unsavedCount() === 0");
    assert.strictEqual(sqlite(file, 'SELECT COUNT(*) FROM sales;'), '2');
    assert.strictEqual(sqlite(file, 'SELECT group_concat(total) FROM (SELECT total FROM sales ORDER BY pos);'), '585,700');
    assert.strictEqual(sqlite(file, "SELECT group_concat(DISTINCT json_extract(data, '$.userId')) FROM sales;"), admin.id);
    assert.strictEqual(sqlite(file, "SELECT json_extract(data, '$.price') FROM products WHERE id = 'p1';"), '700');
    assert.strictEqual(sqlite(file, "SELECT stock FROM products WHERE id = 'p1';"), String(BEER.stock - 2));
    assert.strictEqual(sqlite(file, "SELECT COUNT(*) FROM stock_moves WHERE json_extract(data, '$.type') = 'venda';"), '2');
    // The audit names each one for what each did.
    const audit = sqlite(file, "SELECT json_extract(data, '$.name') || ':' || json_extract(data, '$.action') FROM audit_log ORDER BY pos;");
    assert.match(audit, /Ana:Bloqueou a tela/);
    assert.match(audit, /Bia:Entrou no sistema/);
    assert.strictEqual(await pageValue(driver, 'currentUser.id'), OPERATOR.id);
  });
});
