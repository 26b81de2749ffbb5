// Export, import and the load-failure screen against a fake shell, with the
// dialog kit replaced by a recorder: what is asked, shown and stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeHost, loadFrame } = require('../frame-env.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = ['ui/app/backups/backup-import.js'];
// Names on paths these tests never take.
const UNREACHED = [
  'readStoredDb', 'changeSetOut', 'savedState', 'prependStored', 'saveInFlight', 'saveDirty', 'persistNow',
  'recoverAfterDenied', 'currentUser',
];
const GOOD = JSON.stringify({ products: [{ id: 'p9', name: 'Vinho' }], sales: [], settings: { storeName: 'B' } });
const NO_SALES = JSON.stringify({ products: [] });
// Objects made in the page's realm, comparable with this one's.
const plain = (v) => JSON.parse(JSON.stringify(v));

// "answers" are the confirmBox replies in order; "flushOk" what the save
// after a change gives, "pendingOk" what the flush before the safety copy gives.
function page(handlers, { answers = [], flushOk = true, pendingOk = true } = {}) {
  const seen = { toasts: [], confirms: [], saved: 0, ended: 0, login: 0, boots: 0, reports: [] };
  const modal = { html: '', open: false, onclick: null, onmousedown: null };
  const el = { innerHTML: 'x', classList: { remove() {} } };
  const ctx = loadFrame(FILES, {
    unreached: UNREACHED,
    // The screen's tests are about a damaged store unless told otherwise.
    host: fakeHost({ store_state: () => 'damaged', ...handlers }),
    globals: {
      toast: (m, err) => seen.toasts.push([String(m), !!err]),
      reportError: (k, m) => seen.reports.push([k, m]),
      openModal: (html) => {
        Object.assign(modal, { html, open: true, onclick: null, onmousedown: () => {} });
        return modal;
      },
      closeModal: () => Object.assign(modal, { html: '', open: false, onclick: null }),
      confirmBox: (msg, ok) => {
        seen.confirms.push([msg, ok]);
        modal.open = true;
        modal.onmousedown = () => {};
        modal.html = 'confirm';
        modal.open = false;
        return Promise.resolve(answers.shift() === true);
      },
      withDefaults: (d) => ({ ...d, filled: true }),
      save: () => { seen.saved++; },
      flushSave: async () => (seen.saved ? flushOk : pendingOk),
      endSession: async () => { seen.ended++; },
      renderLogin: () => { seen.login++; },
      renderFooter: () => {},
      boot: () => { seen.boots++; },
      db: { products: [{ id: 'old' }], sales: [] },
      cart: {},
      emptyCart: () => ({}),
      go: () => {},
      dbLocked: false,
      loginActive: false,
      view: 'settings',
      downloadText: () => {},
      isoDay: () => '2026-12-15',
      titleX: (t) => `<h2>${t}<button data-close="1"></button></h2>`,
      wholeDocumentText: () => '{"products":[{"id":"old"}],"sales":[{"id":"s9"}]}',
      changeSeq: 0,
    },
  });
  // The page's own $ would reach for the DOM.
  ctx.$ = (sel) => (sel === '#modal' ? modal : el);
  ctx.seen = seen;
  ctx.modal = modal;
  // Clicks the button of data-action "action" (and data-name "name") in the dialog.
  const settle = async () => {
    for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  };
  ctx.click = async (action, name) => {
    const b = { dataset: { action, name }, hasAttribute: (a) => a === 'data-close' && action === 'close' };
    modal.onclick({ target: { closest: () => b } });
    await settle();
  };
  // The load-failure screen once the host has said what the store is.
  ctx.showFailure = async (err) => {
    ctx.renderLoadFailure(err);
    await settle();
  };
  return ctx;
}

test('export asks the host for what it stores and shows where it went, or why not', async () => {
  const ctx = page({ export_backup: () => '/dados/backups/pdv-backup-1.json' });
  assert.equal(await ctx.doExport(), true);
  assert.deepEqual(ctx.host.calls.map((c) => c.name), ['export_backup']);
  assert.equal(ctx.host.calls[0].args.json, undefined, 'the page sends no document');
  assert.deepEqual(ctx.seen.toasts, [['Backup salvo em: /dados/backups/pdv-backup-1.json', false]]);

  const full = 'Não foi possível gravar o backup em /dados/backups: No space left on device (os error 28)';
  const bad = page({ export_backup: () => { throw full; } });
  assert.equal(await bad.doExport(), false);
  assert.deepEqual(bad.seen.toasts, [['Falha ao exportar backup: ' + full, true]]);
  assert.equal(bad.seen.reports.length, 1);
});

test('an export that meets a damaged store keeps the page in an emergency backup, offered first', async () => {
  const damage = 'O banco de dados está danificado e não pode ser copiado: o arquivo do banco de dados está danificado (SQLite 11)';
  const kept = { name: 'emergencia-7.json', path: '/dados/backups/emergencia-7.json' };
  const ctx = page({
    export_backup: () => { throw damage; },
    write_emergency_backup: () => kept,
    read_backup: () => '{"products":[{"id":"old"}],"sales":[{"id":"s9"}]}',
    recover_db: () => '/dados/backups/banco-ilegivel-8.db',
  }, { answers: [true] });
  assert.equal(await ctx.doExport(), false);
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  const emergency = ctx.host.calls.find((c) => c.name === 'write_emergency_backup');
  assert.equal(emergency.args.json, '{"products":[{"id":"old"}],"sales":[{"id":"s9"}]}', 'the whole document');
  assert.equal(ctx.run('dbLocked'), true);
  assert.match(ctx.modal.html, /cópia de emergência <strong>emergencia-7\.json<\/strong>/);
  assert.ok(ctx.seen.toasts.some(([m]) => m.includes(kept.path)), JSON.stringify(ctx.seen.toasts));
  await ctx.click('emergency');
  assert.deepEqual(ctx.host.calls.filter((c) => c.name === 'read_backup').map((c) => c.args.name), ['emergencia-7.json']);
  assert.equal(ctx.host.calls.filter((c) => c.name === 'recover_db').length, 1);

  const lost = page({ export_backup: () => { throw damage; }, write_emergency_backup: () => { throw 'o disco está cheio'; } });
  await lost.doExport();
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  assert.equal(lost.run('dbLocked'), false, 'the page stays as it is');
  assert.ok(lost.seen.toasts.some(([m, err]) => err && m.includes('a cópia de emergência falhou: o disco está cheio')),
    JSON.stringify(lost.seen.toasts));
});

// Only the host's own finding counts: a failure worded like damage over a
// store the host finds sound writes no copy and locks nothing.
test('a failure text that reads like damage over a sound store is an ordinary failure', async () => {
  const damage = 'O banco de dados está danificado e não pode ser copiado: c1 (SQLite 11)';
  for (const state of ['readable', 'unreachable']) {
    const ctx = page({ store_state: () => state, export_backup: () => { throw damage; } });
    await ctx.doExport();
    for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
    assert.equal(ctx.host.count('write_emergency_backup'), 0, state);
    assert.equal(ctx.run('dbLocked'), false, state);
  }
});

test('the import dialog lists the host backups, or the empty line', async () => {
  const ctx = page({ list_backups: () => [{ name: 'pdv-backup-2.json', at: 2, bytes: 9, sales: 1 },
    { name: 'auto/auto-1.json', at: 1, bytes: 9, sales: 1 }] });
  await ctx.doImport();
  assert.match(ctx.modal.html, /data-name="auto\/auto-1\.json"/);
  const none = page({ list_backups: () => [] });
  await none.doImport();
  assert.match(none.modal.html, /Nenhum backup encontrado\./);
  assert.match(none.modal.html, /Escolher arquivo…/);
  const fails = page({ list_backups: () => { throw 'Sessão expirada. Entre novamente.'; } });
  await fails.doImport();
  assert.equal(fails.modal.open, false);
  assert.deepEqual(fails.seen.toasts, [['Sessão expirada. Entre novamente.', true]]);
});

test('a picked file is checked before any confirmation', async () => {
  const cases = [
    ['lacks sales', () => ({ text: NO_SALES, checksum: false }), [['Esse arquivo não é um backup válido do Quenvar.', true]]],
    ['not JSON', () => ({ text: 'oi', checksum: false }), [['Esse arquivo não é um backup válido do Quenvar.', true]]],
    ['too large', () => { throw 'O arquivo é grande demais.'; }, [['O arquivo é grande demais.', true]]],
    ['cancelled', () => null, []],
  ];
  for (const [what, pick, toasts] of cases) {
    const ctx = page({ list_backups: () => [], pick_backup_file: pick });
    await ctx.doImport();
    await ctx.click('pick');
    assert.deepEqual(ctx.seen.toasts, toasts, what);
    assert.deepEqual(ctx.seen.confirms, [], what);
    assert.equal(ctx.run('db.products[0].id'), 'old', what);
  }
});

test('cancelling the import confirmation leaves the document and closes the dialog', async () => {
  const ctx = page({ list_backups: () => [{ name: 'a.json', at: 1, bytes: 9, sales: 0, checksum: true }],
    read_backup: () => GOOD }, { answers: [false] });
  await ctx.doImport();
  await ctx.click('import', 'a.json');
  assert.deepEqual(plain(ctx.host.calls[1]), { name: 'read_backup', args: { name: 'a.json' } });
  assert.equal(ctx.seen.confirms[0][0], 'Importar este backup substitui todos os dados atuais. Continuar? ' +
    'Conteúdo conferido pela soma de verificação gravada com o backup.');
  assert.equal(ctx.run('db.products[0].id'), 'old');
  assert.equal(ctx.seen.saved, 0);
  assert.equal(ctx.modal.open, false);
});

test('an accepted import keeps a copy of the data it replaces, is saved, then the operators sign in again', async () => {
  const copies = [];
  const ctx = page({
    list_backups: () => [], pick_backup_file: () => ({ text: GOOD, checksum: false }),
    export_backup: (args) => { copies.push(plain(args)); return '/dados/backups/pdv-backup-1.json'; },
  }, { answers: [true] });
  await ctx.doImport();
  await ctx.click('pick');
  assert.deepEqual(copies, [{}], 'the host writes the copy of what it stores, before the import');
  assert.equal(ctx.run('db.products[0].id'), 'p9');
  assert.equal(ctx.run('db.filled'), true);
  assert.deepEqual([ctx.seen.saved, ctx.seen.ended, ctx.seen.login], [1, 1, 1]);
  assert.deepEqual(ctx.seen.toasts, [['Backup importado. Os dados anteriores foram guardados em: ' +
    '/dados/backups/pdv-backup-1.json. Entre novamente.', false]]);
});

test('without its safety copy nothing is imported, and the operator is told why', async () => {
  const cases = [
    [{ export_backup: () => { throw 'o disco está cheio (erro do sistema 28)'; } }, true,
      'Não foi possível guardar a cópia de segurança: o disco está cheio (erro do sistema 28). Nada foi importado.'],
    [{ export_backup: () => '/x.json' }, false, 'Não foi possível guardar a cópia de segurança: as últimas ' +
      'alterações ainda não foram gravadas no banco de dados. Nada foi importado.'],
  ];
  for (const [handlers, pendingOk, told] of cases) {
    const ctx = page({ read_backup: () => GOOD, ...handlers }, { answers: [true], pendingOk });
    await ctx.run('importBackupFile("a.json")');
    assert.equal(ctx.run('db.products[0].id'), 'old');
    assert.deepEqual([ctx.seen.saved, ctx.seen.ended], [0, 0]);
    assert.deepEqual(ctx.seen.toasts, [[told, true]]);
  }
});

test('an import whose save fails keeps the session', async () => {
  const ctx = page({ read_backup: () => GOOD, export_backup: () => '/x.json' }, { answers: [true], flushOk: false });
  assert.equal(await ctx.run('importBackupFile("a.json")'), undefined);
  assert.deepEqual([ctx.seen.saved, ctx.seen.ended, ctx.seen.login], [1, 0, 0]);
});

test('a listed backup that cannot be read or checked is refused, with the reason the host gives', async () => {
  const damaged = 'O backup a.json está danificado: o conteúdo não confere com a soma de verificação.';
  const cases = [
    [() => { throw 'No such file'; }, 'Arquivo de backup inválido. No such file'],
    [() => { throw damaged; }, `Arquivo de backup inválido. ${damaged}`],
    [() => NO_SALES, 'Arquivo de backup inválido.'],
  ];
  for (const [read, shown] of cases) {
    const ctx = page({ read_backup: read });
    await ctx.importBackupFile('a.json');
    assert.deepEqual(ctx.seen.toasts, [[shown, true]]);
    assert.deepEqual(ctx.seen.confirms, []);
  }
});

test('the load-failure screen locks saving and cannot be clicked away', () => {
  const ctx = page({});
  ctx.renderLoadFailure(new Error('file is not a database'));
  assert.equal(ctx.run('dbLocked && loginActive'), true);
  assert.equal(ctx.modal.onmousedown, null);
  assert.match(ctx.modal.html, /file is not a database/);
  ctx.renderLoadFailure('Banco de dados indisponível.');
  assert.match(ctx.modal.html, /Banco de dados indisponível\./);
});

test('data only out of reach is offered a retry and nothing that replaces it', async () => {
  for (const state of [() => 'unreachable', () => 'readable', () => { throw 'Command store_state not found'; }]) {
    const ctx = page({ store_state: state }, { answers: [true] });
    await ctx.showFailure('A pasta de dados /d não permite gravação.');
    assert.match(ctx.modal.html, /data-action="retry"/);
    assert.doesNotMatch(ctx.modal.html, /data-action="(fresh|backups)"|Começar do zero|Restaurar/);
    await ctx.click('fresh');
    await ctx.click('backups');
    assert.deepEqual(ctx.host.names(), ['store_state'], 'no recovery is asked for');
  }
  const damaged = page({});
  damaged.renderLoadFailure('x');
  assert.doesNotMatch(damaged.modal.html, /Começar do zero/, 'not before the host has said it is damaged');
  await damaged.click('retry');
  assert.doesNotMatch(damaged.modal.html, /Começar do zero/, 'nor after the screen was left');
});

test('retry clears the locks and boots again', async () => {
  const ctx = page({});
  await ctx.showFailure('x');
  await ctx.click('retry');
  assert.equal(ctx.run('dbLocked || loginActive'), false);
  assert.equal(ctx.seen.boots, 1);
  assert.equal(ctx.modal.open, false);
});

test('starting empty: cancel, a refused recovery and a done one', async () => {
  const no = page({}, { answers: [false] });
  await no.showFailure('x');
  await no.click('fresh');
  assert.equal(no.host.count('recover_db'), 0);
  assert.match(no.modal.html, /Tentar novamente/);

  const refused = page({ recover_db: () => { throw 'Banco de dados indisponível.'; } }, { answers: [true] });
  await refused.showFailure('x');
  await refused.click('fresh');
  assert.deepEqual(plain(refused.host.calls.find((c) => c.name === 'recover_db')), { name: 'recover_db', args: { json: null } });
  assert.deepEqual(refused.seen.toasts, [['Banco de dados indisponível.', true]]);
  assert.match(refused.modal.html, /Tentar novamente/);
  assert.equal(refused.modal.open, true);
  assert.equal(refused.run('dbLocked'), true);

  const done = page({ recover_db: () => '/dados/backups/banco-ilegivel-1.db' }, { answers: [true] });
  await done.showFailure('x');
  await done.click('fresh');
  assert.equal(done.seen.boots, 1);
  assert.equal(done.run('dbLocked || loginActive'), false);
  assert.deepEqual(done.seen.toasts,
    [['Banco de dados recuperado. O arquivo danificado foi guardado em: /dados/backups/banco-ilegivel-1.db', false]],
    'the confirmation names the kept file');
});

test('restoring from the list: checks first, back to the first view after a cancel or a failure', async () => {
  const listed = { list_backups: () => [{ name: 'auto/a.json', at: 2, bytes: 9, sales: 0 },
      { name: 'ruim.json', at: 1, bytes: 9, sales: null }],
    read_backup: ({ name }) => (name === 'ruim.json' ? NO_SALES : GOOD) };
  const ctx = page(listed, { answers: [false] });
  await ctx.showFailure('x');
  await ctx.click('backups');
  assert.match(ctx.modal.html, /Restaurar backup/);
  await ctx.click('restore', 'ruim.json');
  assert.deepEqual(ctx.seen.toasts, [['Backup inválido ou ilegível.', true]]);
  assert.match(ctx.modal.html, /Restaurar backup/, 'the list stays');
  await ctx.click('restore', 'auto/a.json');
  assert.equal(ctx.seen.confirms[0][0], 'Restaurar este backup e usá-lo como banco atual? Este backup não tem ' +
    'soma de verificação (é de uma versão anterior ou veio de outro lugar): não dá para conferir se o conteúdo ' +
    'está íntegro.');
  assert.match(ctx.modal.html, /Tentar novamente/, 'a cancel goes to the first view');

  const fails = page({ ...listed, recover_db: () => { throw 'disco cheio'; } }, { answers: [true] });
  await fails.showFailure('x');
  await fails.click('backups');
  await fails.click('restore', 'auto/a.json');
  assert.equal(JSON.parse(fails.host.calls.at(-1).args.json).products[0].id, 'p9');
  assert.deepEqual(fails.seen.toasts, [['Backup inválido ou ilegível. disco cheio', true]], 'with the reason');
  assert.match(fails.modal.html, /Tentar novamente/);
  assert.equal(fails.seen.boots, 0);
});

test('restoring from a file: every failure has the same text and the reason the host gives, a success boots', async () => {
  const bad = 'Esse arquivo não é um backup válido do Quenvar.';
  const cases = [
    [() => { throw 'Não foi possível ler o arquivo: x'; }, `${bad} Não foi possível ler o arquivo: x`],
    [() => ({ text: '{', checksum: false }), bad],
  ];
  for (const [pick, shown] of cases) {
    const ctx = page({ list_backups: () => { throw 'Banco de dados indisponível.'; }, pick_backup_file: pick });
    await ctx.showFailure('x');
    await ctx.click('backups');
    assert.match(ctx.modal.html, /Nenhum backup encontrado\./);
    await ctx.click('pick');
    assert.deepEqual(ctx.seen.toasts, [[shown, true]]);
  }
  const ok = page({ pick_backup_file: () => ({ text: GOOD, checksum: true }) }, { answers: [true] });
  await ok.showFailure('x');
  await ok.click('backups');
  await ok.click('pick');
  assert.match(ok.seen.confirms[0][0], /Conteúdo conferido pela soma de verificação/);
  assert.equal(ok.seen.boots, 1);
  assert.equal(ok.run('dbLocked || loginActive'), false);
});

test('a damage met again after leaving the screen writes a new emergency backup', async () => {
  const damage = 'O banco de dados está danificado e não pode ser copiado: (SQLite 11)';
  let n = 0;
  const ctx = page({ export_backup: () => { throw damage; },
    write_emergency_backup: () => ({ name: `emergencia-${++n}.json`, path: `/b/emergencia-${n}.json` }) });
  await ctx.doExport();
  await ctx.doExport();
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  assert.equal(n, 1, 'one copy while the screen is up');
  await ctx.click('retry');
  assert.equal(ctx.run('dbLocked'), false);
  await ctx.doExport();
  for (let i = 0; i < 5; i++) await new Promise((r) => setImmediate(r));
  assert.equal(n, 2);
  assert.match(ctx.modal.html, /emergencia-2\.json/);
});

test('an old backup with 4-digit PINs names the operators who must get a new PIN', async () => {
  const old = JSON.stringify({ products: [], sales: [], users: [{ id: 'u1', name: 'Ana', role: 'admin', pin: '1234' },
    { id: 'u2', name: 'Bruno', role: 'operador', pin: '9876' }, { id: 'u3', name: 'Caio', pin: '123456' }] });
  const ctx = page({ list_backups: () => [], pick_backup_file: () => ({ text: old, checksum: false }),
    export_backup: () => '/b.json' }, { answers: [true] });
  await ctx.doImport();
  await ctx.click('pick');
  const note = 'Os operadores Ana, Bruno têm no backup um PIN antigo, fora da regra atual de 6 a 12 dígitos, que ' +
    'não vale mais: depois de restaurar, cada um precisa de um PIN novo, cadastrado pelo administrador em Operadores.';
  assert.ok(ctx.seen.confirms[0][0].endsWith(note), ctx.seen.confirms[0][0]);
  assert.ok(ctx.seen.toasts[0][0].endsWith(`Entre novamente. ${note}`), ctx.seen.toasts[0][0]);
});
