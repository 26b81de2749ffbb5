// Sign-in, first access, recovery and the operators screen, in the real web
// view against the real host with a fresh data folder.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const path = require('path');
const { startApp, callCommand, storedDocument, inPage, screenshot } = require('../harness');
const { waitPage, pageValue, settled, navKeys, By, click, painted } = require('../frame-helpers');

const PIN = '135790';

async function type(driver, css, text) {
  const el = await driver.findElement(By.css(css));
  await el.clear();
  if (text) await el.sendKeys(text);
}

// Waits for a toast holding "text"; returns every toast text then shown.
async function toastWith(driver, text) {
  await waitPage(driver, `[...document.querySelectorAll('#toast .toast')].some((t) => t.textContent === ${JSON.stringify(text)})`);
  await inPage(driver, 'async () => clearToasts()');
}

async function signedIn(driver) {
  await waitPage(driver, "!!currentUser && view === 'dash' && !loginActive");
}

async function firstAccess(driver, { store, name, pin, pin2 = pin }) {
  await waitPage(driver, "!!document.querySelector('#fu_store')");
  await type(driver, '#fu_store', store);
  await type(driver, '#fu_name', name);
  await type(driver, '#fu_pin', pin);
  await type(driver, '#fu_pin2', pin2);
  await click(driver, '[data-action="create"]');
}

async function signIn(driver, userId, pin) {
  await waitPage(driver, "!!document.querySelector('#login_user')");
  await driver.executeScript("document.querySelector('#login_user').value = arguments[0];", userId);
  await type(driver, '#login_pin', pin);
  await click(driver, '[data-action="enter"]');
}

// First access with a valid form, then the key dialog acknowledged.
async function firstAdmin(driver, form) {
  await firstAccess(driver, form);
  await waitPage(driver, "!!document.querySelector('#rk_ok')");
  await click(driver, '#rk_ok');
  await click(driver, '[data-action="done"]');
  await signedIn(driver);
}

async function signOut(driver) {
  await inPage(driver, 'async () => logout()');
  await waitPage(driver, "!!document.querySelector('#login_user')");
}

test('first access, the recovery key once, and the key after a restart', async (t) => {
  let app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('#fu_store') && document.fonts.status === 'loaded'");
  // Two frames later the screen is painted in its fonts.
  await painted(driver);
  await screenshot(driver, 'first-access-1280x800');

  const refusals = [
    [{ store: ' ', name: '', pin: PIN }, 'Informe o nome da loja.'],
    [{ store: 'MINHA tarvo', name: '', pin: PIN }, 'Escolha o nome da sua loja, no lugar do nome de exemplo.'],
    [{ store: 'Adega Boa', name: '', pin: '12345' }, 'O PIN deve ter de 6 a 12 dígitos (só números).'],
    [{ store: 'Adega Boa', name: '', pin: PIN, pin2: '135791' }, 'A confirmação do PIN não confere.'],
  ];
  for (const [form, text] of refusals) {
    await firstAccess(driver, form);
    await toastWith(driver, text);
    assert.strictEqual(await pageValue(driver, 'currentUser'), null, text);
  }

  await firstAccess(driver, { store: '  Adega   do  Zé ', name: '', pin: PIN });
  await waitPage(driver, "!!document.querySelector('#rk_ok')");
  const key = await pageValue(driver, "document.querySelector('.rk-box').textContent");
  assert.match(key, /^[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}-[0-9A-Z]{4}$/);
  // The key dialog neither closes on the backdrop nor before the box is ticked.
  await driver.executeScript("document.querySelector('#modal').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}))");
  assert.strictEqual(await pageValue(driver, "!!document.querySelector('.rk-box')"), true);
  assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"done\"]').disabled"), true);
  await click(driver, '#rk_ok');
  await click(driver, '[data-action="done"]');
  await signedIn(driver);
  assert.strictEqual(await pageValue(driver, 'currentUser.name'), 'Administrador');
  await settled(driver);
  const stored = storedDocument(await callCommand(driver, 'load_db'));
  assert.strictEqual(stored.settings.storeName, 'Adega do Zé');
  assert.deepStrictEqual(stored.auditLog.map((a) => a.action),
    ['Gerou a chave de recuperação do administrador', 'Primeiro acesso: criou o administrador']);
  const adminId = stored.users[0].id;

  // A restart: the session is gone; the key resets the forgotten PIN once.
  const dataHome = app.dataHome;
  await app.stop();
  app = await startApp({ dataHome });
  const d2 = app.driver;
  await waitPage(d2, "!!document.querySelector('#login_user')");
  assert.match(await pageValue(d2, "document.querySelector('.login-store').textContent"), /Adega do Zé/);
  await screenshot(d2, 'sign-in-1280x800');
  await click(d2, '[data-action="recover"]');
  await waitPage(d2, "!!document.querySelector('#rc_key')");
  await type(d2, '#rc_key', key.toLowerCase().replace(/-/g, ''));
  await type(d2, '#rc_pin', '864200');
  await type(d2, '#rc_pin2', '864200');
  await click(d2, '[data-action="save"]');
  await signedIn(d2);
  await toastWith(d2, 'Chave usada. Gere uma nova em Ajustes.');
  await signOut(d2);
  await signIn(d2, adminId, '864200');
  await signedIn(d2);
});

test('sign-in refusals, throttling and the no-PIN paths', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await firstAdmin(driver, { store: 'Bar Central', name: 'Rita', pin: PIN });
  // An operator stored without a PIN.
  await inPage(driver, `async () => {
    db.users.push({ id: 'op-sem-pin', name: 'Caio', role: 'operador', commissionPct: 0 });
    save();
    if (!(await flushSave())) throw new Error('save');
  }`);
  const adminId = await pageValue(driver, 'currentUser.id');
  await signOut(driver);

  const options = await pageValue(driver, "[...document.querySelectorAll('#login_user option')].map((o) => o.textContent)");
  assert.deepStrictEqual(options, ['Rita — Administrador', 'Caio — Operador (sem PIN)']);

  await signIn(driver, 'op-sem-pin', '111111');
  await toastWith(driver, 'Este operador ainda não tem PIN. Peça ao administrador para cadastrá-lo.');

  for (let i = 0; i < 5; i++) {
    await signIn(driver, adminId, '000000');
    await toastWith(driver, 'PIN incorreto.');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#login_pin').value"), '');
  }
  await signIn(driver, adminId, PIN);
  await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((t) => /^Muitas tentativas\\. Aguarde (29|30) s\\.$/.test(t.textContent))");
  assert.strictEqual(await pageValue(driver, 'currentUser'), null);
});

test('a first administrator without a PIN sets one on the first-PIN screen', async (t) => {
  let app = await startApp();
  t.after(() => app.stop());
  const made = await callCommand(app.driver, 'bootstrap_admin', { name: 'Duda', pin: PIN });
  assert.ok(made.ok, JSON.stringify(made));
  const dataHome = app.dataHome;
  await app.stop();
  // An older database: the operator exists, its PIN does not.
  execFileSync('sqlite3', [path.join(dataHome, 'com.tarvo.pdv', 'pdv-tarvo.db'), 'DELETE FROM user_secrets;']);
  app = await startApp({ dataHome });
  const { driver } = app;
  await signIn(driver, made.ok.id, '');
  await waitPage(driver, "!!document.querySelector('#sp_pin')");
  assert.match(await pageValue(driver, "document.querySelector('.login-box p').textContent"), /^Duda: agora todos entram com PIN/);
  await type(driver, '#sp_pin', '975310');
  await type(driver, '#sp_pin2', '975310');
  await click(driver, '[data-action="save"]');
  await signedIn(driver);
  await signOut(driver);
  await signIn(driver, made.ok.id, '975310');
  await signedIn(driver);
});

test('operators screen: add, set PINs, last operator, and what an operator sees', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await firstAdmin(driver, { store: 'Empório', name: 'Lia', pin: PIN });
  await inPage(driver, "async () => go('users')");
  await waitPage(driver, "view === 'users'");
  // The signed-in administrator's own row has no delete button.
  assert.strictEqual(await pageValue(driver, "document.querySelectorAll('[data-action=\"remove\"]').length"), 0);

  const people = [['Gil', 'gerente', '12,5', '222222'], ['Otto', 'operador', '', '333333']];
  for (const [name, role, comm, pin] of people) {
    await click(driver, '[data-action="add"]');
    await waitPage(driver, "!!document.querySelector('#u_name')");
    await type(driver, '#u_name', name);
    await driver.executeScript("document.querySelector('#u_role').value = arguments[0];", role);
    await type(driver, '#u_comm', comm);
    await type(driver, '#u_pin', pin);
    await type(driver, '#u_pin2', pin);
    await click(driver, '[data-save]');
    await waitPage(driver, `document.querySelector('#modal').classList.contains('hidden') && [...document.querySelectorAll('.users-screen td b')].some((b) => b.textContent === ${JSON.stringify(name)})`);
  }
  await waitPage(driver, "[...document.querySelectorAll('[data-pin-for]')].every((c) => c.textContent === '••••')");
  await screenshot(driver, 'operators-1280x800');
  assert.strictEqual(await pageValue(driver, "db.users.find((u) => u.name === 'Gil').commissionPct"), 12.5);

  const ids = await pageValue(driver, "Object.fromEntries(db.users.map((u) => [u.name, u.id]))");
  await signOut(driver);
  const options = await pageValue(driver, "[...document.querySelectorAll('#login_user option')].map((o) => o.textContent)");
  assert.deepStrictEqual(options, ['Lia — Administrador', 'Gil — Gerente', 'Otto — Operador']);

  await signIn(driver, ids.Otto, '333333');
  await signedIn(driver);
  assert.ok(!(await navKeys(driver)).includes('users'));
  await inPage(driver, "async () => go('users')");
  assert.strictEqual(await pageValue(driver, 'view'), 'dash');
  const denied = await callCommand(driver, 'users_pin_status');
  assert.strictEqual(denied.err, 'Sem permissão para esta operação.');
  await signOut(driver);

  // With every other operator gone, the last one cannot be deleted.
  await signIn(driver, ids.Lia, PIN);
  await signedIn(driver);
  await inPage(driver, `async () => {
    db.users = db.users.filter((u) => u.id === ${JSON.stringify(ids.Lia)});
    save();
    await flushSave();
    go('users');
    removeUser(db.users[0], document.querySelector('#main'));
  }`);
  await toastWith(driver, 'É preciso ao menos um operador.');
  assert.strictEqual(await pageValue(driver, 'db.users.length'), 1);
});

test('a dialog closed over the sign-in layer never leaves an empty page', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('#fu_store')");
  await inPage(driver, "async () => { confirmBox('Restaurar?', 'Restaurar'); }");
  await waitPage(driver, "!document.querySelector('#fu_store')");
  await driver.executeScript("document.querySelector('#modal').dispatchEvent(new MouseEvent('mousedown', {bubbles: true}))");
  await waitPage(driver, "!!document.querySelector('#fu_store') && !document.querySelector('#modal').classList.contains('hidden')");
});
