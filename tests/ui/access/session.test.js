// Audit log, sign-in glue, the idle lock and holding the cart at a lock.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeHost, fakeClock, loadFrame } = require('../frame-env.js');

// The files under test; the loader adds what they borrow, as the page has it.
// lookups.js holds the catalogue's change mark, as the page has it (not the
// frame loader's stand-in); emergency-copy.js hears of a damaged store.
const FILES = ['ui/app/access/session.js', 'ui/app/frame/lookups.js', 'ui/app/backups/emergency-copy.js'];
// Names on paths these tests never take.
const UNREACHED = [
  'showSaveRefusal', 'renderLoadFailure', 'redrawPDV', 'resetCartLines', 'negativeStockAllowed', 'saleAvail',
  'confirmBox', 'pctOf', 'parseMoney', 'unitPrice', 'bundleFree', 'basePrice', 'isWholesale', 'isPromo', 'isRet',
];

function page(handlers = {}) {
  const host = fakeHost({ login_info: () => ({ users: [], storeName: 'Loja', hasUsers: false }), ...handlers });
  const seen = { toasts: [], screens: [], login: 0, modalClosed: 0 };
  const ctx = loadFrame(FILES, {
    unreached: UNREACHED,
    host,
    clock: fakeClock(),
    globals: {
      toast: (m) => seen.toasts.push(String(m)),
      closeModal: () => { seen.modalClosed++; },
      openModal: () => { throw new Error('no dialog expected'); },
      go: (v) => seen.screens.push(v),
      renderLogin: () => { seen.login++; },
      checkUpdateQuiet: () => {},
      footSave: () => {},
      renderFooter: () => { seen.footer = (seen.footer || 0) + 1; },
      renderTopMenu: () => { seen.menu = (seen.menu || 0) + 1; },
      closeDrops: () => {},
      clearToasts: () => {},
      reportError: () => {},
      sessionStorage: { setItem() {}, removeItem() {} },
      document: { querySelector: () => null },
      // As the save alerts do after every send.
      saveSettled: () => ctx.finishHeldSignOut(),
      askUnsaved: (leave, go) => { seen.asked = { leave, go }; },
      // The payment dialog's part of a lock, tested in the real window.
      dropPaymentForLock: () => {},
    },
  });
  ctx.seen = seen;
  return ctx;
}

const ANA = { id: 'u1', name: 'Ana', role: 'gerente' };

test('audit puts entries first and keeps 800', () => {
  const ctx = page();
  ctx.audit('sem ninguém');
  assert.equal(ctx.run('db.auditLog.length'), 0, 'nothing without an operator');
  ctx.run('currentUser = { id: "u1", name: "Ana", role: "admin" }');
  for (let i = 0; i < 801; i++) ctx.audit(`ação ${i}`);
  assert.equal(ctx.run('db.auditLog.length'), 800);
  assert.equal(ctx.run('db.auditLog[0].action'), 'ação 800');
  assert.equal(ctx.run('db.auditLog[799].action'), 'ação 1');
  assert.equal(ctx.run('db.auditLog[0].name'), 'Ana');
});

test('the log cut to 800 is the administrator\'s alone; the others only add', () => {
  for (const [role, want] of [['admin', 800], ['gerente', 801], ['operador', 801], ['', 801]]) {
    const ctx = page();
    ctx.run(`currentUser = { id: "u1", name: "Ana", role: ${JSON.stringify(role)} }`);
    for (let i = 0; i < 801; i++) ctx.audit(`ação ${i}`);
    assert.equal(ctx.run('db.auditLog.length'), want, role);
    assert.equal(ctx.run('db.auditLog.at(-1).action'), want === 800 ? 'ação 1' : 'ação 0', role);
  }
});

test('enterAs signs in, audits once and opens the dashboard', async () => {
  const ctx = page();
  ctx.enterAs(ANA, 'Entrou no sistema');
  assert.equal(ctx.run('currentUser.id'), 'u1');
  assert.equal(ctx.run('loginActive'), false);
  assert.equal(ctx.run('db.auditLog.length'), 1);
  assert.deepEqual(ctx.seen.screens, ['dash']);
  assert.deepEqual(ctx.seen.toasts, ['Bem-vindo, Ana.']);
  await ctx.clock.tick(0);
  assert.equal(ctx.host.count('external_backup_get'), 1);
  await ctx.clock.tick(5 * 60000);
  assert.equal(ctx.host.count('external_backup_get'), 2, 'repeated every 5 minutes');
});

test('the idle lock fires after the configured minutes; input re-arms it', async () => {
  const ctx = page();
  ctx.enterAs(ANA, 'Entrou no sistema');
  await ctx.clock.tick(14 * 60000);
  ctx.armIdle();
  await ctx.clock.tick(14 * 60000);
  assert.equal(ctx.seen.login, 0, 'a key press restarted the 15 minutes');
  await ctx.clock.tick(60000);
  assert.equal(ctx.seen.login, 1);
  assert.equal(ctx.run('currentUser'), null);
  assert.equal(ctx.seen.toasts.at(-1), 'Sessão bloqueada por inatividade.');
  assert.ok(ctx.host.count('logout') === 1);
  const sent = ctx.host.calls.filter((c) => c.name === 'save_changes').map((c) => JSON.parse(c.args.put));
  assert.equal(sent.at(-1).auditLog[0].action, 'Sessão bloqueada por inatividade');
  assert.equal(ctx.run('db.auditLog.length'), 0, 'no business data stays in memory');
});

test('idle lock minutes 0 never lock', async () => {
  const ctx = page();
  ctx.run('db.settings.idleLockMinutes = 0');
  ctx.enterAs(ANA, 'Entrou no sistema');
  await ctx.clock.tick(300 * 60000);
  assert.equal(ctx.seen.login, 0);
});

test('locking with items in the cart leaves a held sale and an empty cart', async () => {
  const ctx = page();
  ctx.enterAs(ANA, 'Entrou no sistema');
  ctx.run('cart.items.push({ id: "p1", qty: 2 }, { id: "p2", qty: 1 }, { id: "p3", qty: 5 }); cart.table = 3;');
  await ctx.lockScreen('Bloqueou a tela');
  const saved = ctx.host.calls.filter((c) => c.name === 'save_changes').map((c) => JSON.parse(c.args.put)).at(-1);
  assert.equal(saved.heldSales.length, 1);
  assert.deepEqual(saved.heldSales[0].items, [{ id: 'p1', qty: 2 }, { id: 'p2', qty: 1 }, { id: 'p3', qty: 5 }]);
  assert.equal(saved.heldSales[0].table, 3);
  assert.equal(saved.heldSales[0].label, 'Mesa 3');
  assert.equal(saved.auditLog[0].action, 'Bloqueou a tela');
  assert.equal(saved.auditLog[1].action, 'Venda em andamento guardada como comanda (tela bloqueada)');
  assert.equal(ctx.run('cart.items.length'), 0);
  assert.equal(ctx.seen.toasts.at(-1), 'Tela bloqueada. Entre com o PIN.');
});

test('endSession survives a failing logout and drops pending changes', async () => {
  const ctx = page({ logout: () => { throw 'falhou'; }, login_info: () => { throw 'também'; } });
  ctx.enterAs(ANA, 'Entrou no sistema');
  ctx.save();
  await ctx.endSession();
  await ctx.clock.tick(1000);
  assert.equal(ctx.host.count('save_changes'), 0);
  assert.equal(ctx.run('currentUser'), null);
  assert.ok(ctx.logged.some((l) => l.startsWith('logout')));
});

test('tablesCount floors, caps at 60 and refuses nonsense', () => {
  const ctx = page();
  for (const [v, want] of [[75, 60], [0, 0], [-2, 0], ['abc', 0], [4.9, 4], ['8', 8]]) {
    ctx.run(`db.settings.tablesCount = ${JSON.stringify(v)}`);
    assert.equal(ctx.tablesCount(ctx.run('db.settings')), want, String(v));
  }
});

test('holding onto a table that is taken keeps the sale without a table', () => {
  const ctx = page();
  ctx.run('currentUser = { id: "u1", name: "Ana", role: "admin" }');
  ctx.run('db.heldSales.push({ id: "h0", table: 5, items: [] }); cart.items.push({ id: "p", qty: 1 }); cart.table = 5; cart.nick = "João"');
  ctx.doSuspend(true);
  assert.equal(ctx.run('db.heldSales[1].table'), undefined);
  assert.equal(ctx.run('db.heldSales[1].label'), 'João');
  assert.equal(ctx.seen.toasts[0], 'Essa mesa já tem outra comanda: a venda foi guardada sem mesa.');
});

// A host whose saves fail (a full disk) until "disk.full" is cleared; a
// lock hands it the change set ("disk.held"), which it stores once there
// is room.
function fullDiskPage() {
  const disk = { full: true, held: [], lockFails: false };
  const ctx = page({
    save_changes: () => {
      if (disk.full) throw 'o disco está cheio (SQLite 13)';
      disk.held = [];
      return null;
    },
    lock_session: (args) => {
      if (disk.lockFails) throw 'Sessão expirada. Entre novamente.';
      disk.held.push(JSON.parse(args.put));
      return null;
    },
    store_held: () => {
      if (disk.full) throw 'o disco está cheio (SQLite 13)';
      disk.stored = disk.held;
      disk.held = [];
      return 0;
    },
  });
  ctx.disk = disk;
  return ctx;
}

const lastSent = (ctx) => JSON.parse(ctx.host.calls.filter((c) => c.name === 'save_changes').at(-1).args.put);

test('the idle lock and the lock key hand the changes a full disk refused to the host, stored behind the lock', async () => {
  for (const lock of [(ctx) => ctx.clock.tick(15 * 60000), (ctx) => ctx.lockScreen('Bloqueou a tela')]) {
    const ctx = fullDiskPage();
    ctx.enterAs(ANA, 'Entrou no sistema');
    ctx.run('db.sales.push({ id: "s1", number: 1, total: 650 }); save();');
    await ctx.clock.tick(200);
    ctx.run('cart.items.push({ id: "p1", qty: 2 })');
    await lock(ctx);
    assert.equal(ctx.run('currentUser'), null);
    assert.equal(ctx.seen.login, 1, 'the sign-in screen is up');
    assert.equal(ctx.disk.held.length, 1, 'the host holds them, and ended the session itself');
    assert.deepEqual(ctx.disk.held[0].sales.map((s) => s.id), ['s1']);
    assert.equal(ctx.disk.held[0].heldSales.length, 1, 'the cart went with them');
    assert.equal(ctx.run('db.sales.length'), 1, 'the page keeps its document meanwhile');
    assert.ok(ctx.run('unsavedCount()') > 0, 'a close still asks');
    const sends = ctx.host.count('save_changes');
    ctx.disk.full = false;
    await ctx.clock.tick(60000);
    assert.equal(ctx.host.count('save_changes'), sends, 'nothing is sent again under no session');
    assert.deepEqual(ctx.disk.stored[0].sales.map((s) => s.id), ['s1']);
    await ctx.clock.tick(0);
    assert.equal(ctx.run('db.sales.length'), 0, 'the document is let go once stored');
    assert.equal(ctx.run('unsavedCount()'), 0);
  }
});

test('sign-out over unstored changes asks; losing them is a choice and forgets them', async () => {
  const ctx = fullDiskPage();
  ctx.enterAs(ANA, 'Entrou no sistema');
  ctx.run('db.sales.push({ id: "s1", number: 1, total: 650 }); save();');
  await ctx.clock.tick(200);
  await ctx.logout();
  assert.equal(ctx.seen.asked.leave, 'sair');
  assert.equal(ctx.run('currentUser.id'), 'u1', 'still signed in while asked');
  assert.equal(ctx.seen.login, 0);
  assert.equal(ctx.host.count('logout'), 0);
  await ctx.seen.asked.go();
  assert.equal(ctx.seen.login, 1);
  assert.equal(ctx.host.count('logout'), 1);
  assert.equal(ctx.run('unsavedCount()'), 0, 'a later close does not ask about them');
  const sends = ctx.host.count('save_changes');
  await ctx.clock.tick(120000);
  assert.equal(ctx.host.count('save_changes'), sends, 'no retry sends the dropped changes');
});

test('sign-out with every change stored does not ask', async () => {
  const ctx = page();
  ctx.enterAs(ANA, 'Entrou no sistema');
  await ctx.logout();
  assert.equal(ctx.seen.asked, undefined);
  assert.equal(ctx.seen.login, 1);
  assert.equal(lastSent(ctx).auditLog[0].action, 'Saiu do sistema');
});

test('a sign-in over a held lock keeps the document; the next save sends only what came after', async () => {
  const ctx = fullDiskPage();
  ctx.enterAs(ANA, 'Entrou no sistema');
  ctx.run('db.sales.push({ id: "s1", number: 1, total: 650 }); save();');
  await ctx.clock.tick(200);
  // Bia was added and given a PIN during Ana's session.
  ctx.host.handlers.login_info = () => ({ users: [ANA, { id: 'u2', name: 'Bia', role: 'operador' }], storeName: 'Loja' });
  await ctx.lockScreen('Bloqueou a tela');
  assert.deepEqual(ctx.run('loginInfo.users.map((u) => u.id)'), ['u1', 'u2'],
    'the sign-in screen lists the operators stored now');
  assert.equal(await ctx.takeHeldDocument(), true, 'the host still holds them: the page keeps its document');
  assert.equal(ctx.run('db.sales.length'), 1);
  assert.equal(ctx.run('lockHeld'), false, 'the held sign-out is over');
  ctx.disk.full = false;
  ctx.enterAs({ id: 'u2', name: 'Bia', role: 'operador' }, 'Entrou no sistema');
  await ctx.clock.tick(200);
  const sent = lastSent(ctx);
  assert.equal(sent.sales, undefined, 'her sale is not sent under the new session');
  assert.equal(sent.auditLog[0].name, 'Bia');
});

test('a lock the host does not take keeps the operator signed in', async () => {
  const ctx = fullDiskPage();
  ctx.enterAs(ANA, 'Entrou no sistema');
  ctx.run('db.sales.push({ id: "s1", number: 1, total: 650 }); save();');
  await ctx.clock.tick(200);
  ctx.disk.lockFails = true;
  await ctx.lockScreen('Bloqueou a tela');
  assert.equal(ctx.run('currentUser.id'), 'u1');
  assert.equal(ctx.seen.login, 0);
  assert.match(ctx.seen.toasts.at(-1), /Não foi possível bloquear a tela/);
  assert.equal(ctx.run('db.sales.length'), 1);
});

// The page loaded again after its web process died, on a host that may
// still hold "sets" change sets a lock of the dead page handed it; they
// are stored once "disk.full" is cleared.
function reloadedPage(sets, signedIn) {
  const disk = { full: true, sets };
  const ctx = page({
    store_held: () => {
      if (disk.sets > 0 && disk.full) throw 'o disco está cheio (SQLite 13)';
      disk.sets = 0;
      return 0;
    },
    // As the host does, what it holds goes in ahead of the save.
    save_changes: () => {
      if (disk.full) throw 'o disco está cheio (SQLite 13)';
      disk.sets = 0;
      return null;
    },
  });
  ctx.disk = disk;
  if (signedIn) ctx.run('currentUser = { id: "u1", name: "Ana", role: "gerente" }');
  return ctx;
}

test('at boot the page learns what the host still holds of a lock and treats it as after its own lock', async () => {
  const cases = [
    { what: 'nothing held', sets: 0, signedIn: false, held: false, count: 0, note: false },
    { what: 'held, nobody signed in', sets: 2, signedIn: false, held: true, count: 1, note: true },
    { what: 'held under a session that outlived the page', sets: 1, signedIn: true, held: true, count: 1, note: false },
  ];
  for (const c of cases) {
    const ctx = reloadedPage(c.sets, c.signedIn);
    const own = ctx.run('unsavedCount()');
    await ctx.heldAtBoot(c.signedIn);
    assert.equal(ctx.run('heldOnHost'), c.held, c.what);
    assert.equal(ctx.run('unsavedCount()') - own, c.count, `${c.what}: a close asks while it is held`);
    assert.equal(ctx.run('lockHeld'), c.note, `${c.what}: the sign-in screen's note`);
    assert.equal(await ctx.storeHeld(), !c.held, `${c.what}: the close hook's store`);
    const sends = ctx.host.count('save_changes');
    ctx.disk.full = false;
    // Tried again within the back-off (10 s, then 20 s after the close's try).
    await ctx.clock.tick(20000);
    assert.equal(ctx.disk.sets, 0, c.what);
    assert.equal(ctx.run('heldOnHost'), false, c.what);
    assert.equal(ctx.run('unsavedCount()'), 0, `${c.what}: once stored, a close no longer asks`);
    assert.equal(ctx.run('lockHeld'), false, `${c.what}: the note goes`);
    assert.equal(ctx.host.count('save_changes'), sends, `${c.what}: nothing of them is sent by the page`);
    assert.equal(await ctx.storeHeld(), true, c.what);
  }
});

test('after a reload a sign-in loads the store; signing out leaves the held sets counted and told', async () => {
  const ctx = reloadedPage(1, false);
  await ctx.heldAtBoot(false);
  assert.equal(await ctx.takeHeldDocument(), false, 'the page\'s document does not hold them: the sign-in loads');
  assert.equal(ctx.run('heldOnHost'), true, 'still tried again');
  ctx.enterAs(ANA, 'Entrou no sistema');
  await ctx.clock.tick(200);
  await ctx.logout();
  assert.equal(ctx.seen.asked.leave, 'sair');
  await ctx.seen.asked.go();
  assert.equal(ctx.run('currentUser'), null);
  assert.equal(ctx.run('lockHeld'), true, 'the sign-in screen says the host still holds them');
  assert.equal(ctx.run('unsavedCount()'), 1, 'hers are dropped, the held set is not: a close still asks');
  ctx.disk.full = false;
  await ctx.clock.tick(60000);
  assert.equal(ctx.disk.sets, 0);
  assert.equal(ctx.run('lockHeld'), false);
  assert.equal(ctx.run('unsavedCount()'), 0);
});

test('a document loaded without what the host holds is not handed over at a lock', async () => {
  const ctx = reloadedPage(1, true);
  await ctx.heldAtBoot(true);
  ctx.run('db.sales.push({ id: "s2", number: 2, total: 650 }); save();');
  await ctx.clock.tick(200);
  await ctx.lockScreen('Bloqueou a tela');
  assert.equal(ctx.host.count('lock_session'), 0, 'the host would refuse it after the sets it holds');
  assert.equal(ctx.run('currentUser.id'), 'u1');
  assert.match(ctx.seen.toasts.at(-1), /Não foi possível bloquear a tela/);
  assert.equal(ctx.run('db.sales.length'), 1, 'her sale waits in the page');
});
