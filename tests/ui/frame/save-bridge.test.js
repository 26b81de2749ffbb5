// The save bridge with a fake shell and fake timers: debounce, flush,
// backup pacing, the three refusal routes, load and completion.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeHost, fakeClock, loadFrame } = require('../frame-env.js');
const { afterSave } = require('./stored-after-save.js');

// The files under test; the loader adds what they borrow, as the page has it.
// emergency-copy.js hears the bridge's announcement of a damaged store.
const BRIDGE = ['ui/app/frame/save-bridge.js', 'ui/app/backups/emergency-copy.js'];
// Names on paths these tests never take.
const UNREACHED = ['renderLoadFailure'];

// The bridge with its neighbours stubbed; "seen" records what they were asked.
function bridge(handlers = {}, { browser = false, storage = null } = {}) {
  const host = browser ? null : fakeHost(handlers);
  const seen = { toasts: [], foot: [], reports: [], ended: 0, login: 0, went: [], cleared: [], refusals: [],
    healthAsked: 0 };
  const ctx = loadFrame(BRIDGE, {
    unreached: UNREACHED,
    host,
    clock: fakeClock(),
    globals: {
      footSave: (s) => seen.foot.push(s),
      renderFooter: () => {},
      toast: (m, err) => seen.toasts.push([String(m), !!err]),
      clearToasts: (keep) => seen.cleared.push(keep),
      reportError: (k, m) => seen.reports.push([k, m]),
      endSession: async () => { seen.ended++; },
      renderLogin: () => { seen.login++; },
      go: (v) => seen.went.push(v),
      showSaveRefusal: (m) => seen.refusals.push(m),
      saveSettled: () => {},
      currentUser: { id: 'u1', name: 'Ana', role: 'admin' },
      view: 'products',
      localStorage: storage,
      forgetHealthCheck: () => { seen.healthAsked++; },
    },
  });
  ctx.seen = seen;
  ctx.run('db.products.push({ id: "p1", name: "Cerveja", price: 500 })');
  return ctx;
}

test('a burst of saves ends in one send, 120 ms after the last', async () => {
  const ctx = bridge();
  for (let i = 0; i < 10; i++) {
    ctx.save();
    await ctx.clock.tick(50);
  }
  assert.equal(ctx.host.count('save_changes'), 0);
  await ctx.clock.tick(69);
  assert.equal(ctx.host.count('save_changes'), 0);
  await ctx.clock.tick(1);
  assert.equal(ctx.host.count('save_changes'), 1);
  const sent = JSON.parse(ctx.host.calls.find((c) => c.name === 'save_changes').args.put);
  assert.equal(sent.products[0].name, 'Cerveja');
  assert.deepEqual(ctx.seen.foot.slice(-2), ['saving', 'saved']);
});

test('flushSave sends at once and cancels the timer; nothing pending resolves true', async () => {
  const ctx = bridge();
  ctx.save();
  assert.equal(await ctx.flushSave(), true);
  assert.equal(ctx.host.count('save_changes'), 1);
  await ctx.clock.tick(500);
  assert.equal(ctx.host.count('save_changes'), 1);
  assert.equal(await ctx.flushSave(), true);
  assert.equal(ctx.host.count('save_changes'), 1);
});

test('flushSave waits for a send already on its way', async () => {
  let release;
  const ctx = bridge({ save_changes: () => new Promise((r) => { release = r; }) });
  ctx.save();
  await ctx.clock.tick(120);
  let flushed = false;
  const f = ctx.flushSave().then((v) => { flushed = v; });
  await ctx.clock.tick(10);
  assert.equal(flushed, false);
  release(null);
  await f;
  assert.equal(flushed, true);
  assert.equal(ctx.host.count('save_changes'), 1);
});

test('automatic backup: after the save went through, of what the host stores, at most once a minute', async () => {
  const ctx = bridge();
  ctx.save();
  await ctx.clock.tick(120);
  assert.deepEqual(ctx.host.names(), ['save_changes', 'write_auto_backup', 'external_backup_get'],
    'a backup that went through refreshes the external copy status');
  assert.deepEqual(JSON.parse(JSON.stringify(ctx.host.calls[1].args)), {}, 'the page sends no document');
  await ctx.clock.tick(30000);
  ctx.run('db.products[0].price++; save()');
  await ctx.clock.tick(120);
  assert.equal(ctx.host.count('write_auto_backup'), 1);
  await ctx.clock.tick(31000);
  ctx.run('db.products[0].price++; save()');
  await ctx.clock.tick(120);
  assert.equal(ctx.host.count('write_auto_backup'), 2);
  assert.equal(ctx.host.count('save_changes'), 3);
});

test('no automatic backup when switched off or with nothing to back up', async () => {
  const off = bridge();
  off.run('db.settings.autoBackup = false');
  off.save();
  await off.clock.tick(120);
  assert.deepEqual(off.host.names(), ['save_changes']);
  const empty = bridge();
  empty.run('db.products.length = 0');
  empty.save();
  await empty.clock.tick(120);
  assert.deepEqual(empty.host.names(), ['save_changes']);
  const nullFlag = bridge();
  nullFlag.run('db.settings.autoBackup = null');
  nullFlag.save();
  await nullFlag.clock.tick(120);
  assert.equal(nullFlag.host.count('write_auto_backup'), 1, 'only false switches it off');
});

test('a save of an empty document asks for no backup, even when the page has gained data meanwhile', async () => {
  let release;
  const ctx = bridge({ save_changes: () => new Promise((r) => { release = r; }) });
  ctx.run('db.products.length = 0');
  ctx.save();
  await ctx.clock.tick(120);
  // The first products arrive while the empty document is on its way.
  ctx.run("db.products.push({ id: 'p1', name: 'Cerveja', price: 650 }); save()");
  release(null);
  await ctx.clock.tick(0);
  assert.equal(ctx.host.count('write_auto_backup'), 0, 'the store holds nothing to back up yet');
  await ctx.clock.tick(120);
  release(null);
  await ctx.clock.tick(0);
  assert.equal(ctx.host.count('save_changes'), 2);
  assert.equal(ctx.host.count('write_auto_backup'), 1, 'the save with the products is backed up at once');
});

test('a backup the pacing skipped is written when the minute is over, with no further change', async () => {
  const ctx = bridge();
  ctx.save();
  await ctx.clock.tick(120);
  await ctx.clock.tick(20000);
  ctx.run("db.sales.push({ id: 'ultima' }); save()");
  await ctx.clock.tick(120);
  assert.equal(ctx.host.count('write_auto_backup'), 1);
  await ctx.clock.tick(39000);
  assert.equal(ctx.host.count('write_auto_backup'), 1);
  await ctx.clock.tick(1000);
  assert.equal(ctx.host.count('write_auto_backup'), 2);
  // The host backs up what it stores, and the sale was stored before.
  const names = ctx.host.names();
  assert.ok(names.lastIndexOf('save_changes') < names.lastIndexOf('write_auto_backup'));
  assert.equal(ctx.host.calls.filter((c) => c.name === 'write_auto_backup').at(-1).args.json, undefined);
  await ctx.clock.tick(300000);
  assert.equal(ctx.host.count('write_auto_backup'), 2, 'only once');
});

test('a failed backup is not retried within the minute and the save goes on', async () => {
  const ctx = bridge({ write_auto_backup: () => { throw 'disco cheio'; } });
  assert.equal(await ctx.persistNow(), true);
  ctx.save();
  assert.equal(await ctx.flushSave(), true);
  assert.equal(ctx.host.count('write_auto_backup'), 1);
  assert.equal(ctx.seen.toasts.length, 0);
  assert.equal(ctx.seen.healthAsked, 1, 'the dashboard asks the health check again');
});

test('a refused save asks for no backup', async () => {
  const ctx = bridge({ save_changes: () => { throw 'disco cheio'; } });
  assert.equal(await ctx.persistNow(), false);
  assert.equal(ctx.host.count('write_auto_backup'), 0);
});

test('"Sem permiss..." drops the change and reloads the stored document', async () => {
  const stored = JSON.stringify({ products: [], users: [{ id: 'u1', name: 'Ana B', role: 'admin' }] });
  const ctx = bridge({
    save_changes: () => { throw 'Sem permissão para alterar o produto.'; },
    load_db: () => stored,
  });
  ctx.save();
  assert.equal(await ctx.flushSave(), false);
  await ctx.clock.tick(0);
  assert.deepEqual(ctx.seen.toasts, [['Sem permissão para alterar o produto.', true]]);
  assert.deepEqual(ctx.seen.cleared, [true]);
  assert.equal(ctx.seen.foot.at(-1), 'saved');
  assert.equal(ctx.run('db.products.length'), 0);
  assert.equal(ctx.run('currentUser.name'), 'Ana B');
  assert.deepEqual(ctx.seen.went, ['products']);
  assert.equal(ctx.run('saveDirty'), false);
  assert.equal(ctx.seen.reports.length, 0);
});

test('"Sess..." ends the session and shows the sign-in screen', async () => {
  const ctx = bridge({ save_changes: () => { throw 'Sessão expirada. Entre novamente.'; } });
  ctx.save();
  assert.equal(await ctx.flushSave(), false);
  await ctx.clock.tick(0);
  assert.equal(ctx.seen.ended, 1);
  assert.equal(ctx.seen.login, 1);
  assert.equal(ctx.host.count('load_db'), 0);
  assert.deepEqual(ctx.seen.toasts, [['Sessão expirada. Entre novamente.', true]]);
});

test('every refusal of the rules drops its change, says why in a dialog and blocks nothing after it', async () => {
  const refusals = [
    'Desconto acima do limite do seu perfil (2.3%). Peça a um administrador ou gerente.',
    'Só o administrador altera os limites de desconto.',
    'Sem permissão para alterar vendas.',
  ];
  for (const text of refusals) {
    let stored = JSON.stringify({ sales: [{ id: 's1' }], counters: { sale: 1, barcode: 0 } });
    const ctx = bridge({
      save_changes: (args) => {
        const doc = afterSave(stored, args);
        if (doc.sales.some((s) => s.refused)) throw text;
        stored = JSON.stringify(doc);
        return null;
      },
      load_db: () => stored,
    });
    ctx.run('db = withDefaults(JSON.parse(' + JSON.stringify(stored) + '))');
    ctx.run("db.sales.push({ id: 's2', refused: true }); db.counters.sale = 2; save()");
    assert.equal(await ctx.flushSave(), false, text);
    assert.deepEqual(ctx.seen.refusals, [text]);
    assert.equal(ctx.run('lastSaveOutcome'), 'refused');
    assert.equal(ctx.run("db.sales.map((s) => s.id).join()"), 's1', text);
    assert.equal(ctx.run('unsavedCount()'), 0);
    for (const id of ['s3', 's4']) {
      ctx.run(`db.sales.push({ id: '${id}' }); db.counters.sale++; save()`);
      assert.equal(await ctx.flushSave(), true, `${text}: ${id}`);
    }
    assert.deepEqual(JSON.parse(stored).sales.map((s) => s.id), ['s1', 's3', 's4'], text);
    assert.equal(ctx.seen.reports.length, 0);
  }
});

for (const start of ['put in place', 'loaded']) {
  test(`a change made while the refused document was on its way is kept (document ${start})`, async () => {
    let stored = JSON.stringify({ products: [{ id: 'p1', stock: 10 }], sales: [],
      auditLog: [{ id: 'a0', action: 'antes' }] });
    let release;
    const ctx = bridge({
      save_changes: (args) => {
        const doc = afterSave(stored, args);
        if (doc.sales.some((s) => s.refused)) return new Promise((res, rej) => { release = () => rej('Desconto acima do limite.'); });
        stored = JSON.stringify(doc);
        return null;
      },
      load_db: () => stored,
    });
    if (start === 'loaded') await ctx.run('loadDb().then((d) => { db = d; })');
    else ctx.run('db = withDefaults(JSON.parse(' + JSON.stringify(stored) + '))');
    ctx.run(`db.sales.push({ id: 'r', refused: true }); db.products[0].stock -= 3;
      db.auditLog.unshift({ id: 'a1', action: 'recusada' }); save()`);
    const refused = ctx.flushSave();
    await ctx.clock.tick(0);
    ctx.run(`db.sales.push({ id: 'ok' }); db.products[0].stock -= 2;
      db.auditLog.unshift({ id: 'a2', action: 'depois' }); save()`);
    release();
    assert.equal(await refused, false);
    await ctx.clock.tick(200);
    const doc = JSON.parse(stored);
    assert.deepEqual(doc.sales.map((s) => s.id), ['ok']);
    assert.equal(doc.products[0].stock, 8, 'only the later sale took its units');
    assert.deepEqual(doc.auditLog.map((a) => a.id), ['a2', 'a0']);
  });
}

// A host whose disk is full until room() is called.
function fullDiskBridge() {
  let full = true;
  const ctx = bridge({
    save_changes: () => {
      if (full) throw 'o disco está cheio (SQLITE_FULL)';
      return null;
    },
  });
  return { ctx, room: () => { full = false; } };
}

test('a failure keeps the change, shows it until stored and retries by itself', async () => {
  const { ctx, room } = fullDiskBridge();
  ctx.save();
  assert.equal(await ctx.flushSave(), false);
  assert.equal(ctx.seen.foot.at(-1), 'error');
  assert.equal(ctx.run('saveDirty'), true);
  assert.equal(ctx.run('lastSaveOutcome'), 'failed');
  assert.deepEqual(ctx.seen.reports, [['save', 'o disco está cheio (SQLITE_FULL)']]);
  assert.deepEqual(ctx.seen.toasts, [['Falha ao salvar no banco: o disco está cheio (SQLITE_FULL)', true]]);
  assert.equal(ctx.run('db.products.length'), 1, 'the change stays in memory');
  ctx.save();
  await ctx.clock.tick(0);
  assert.equal(ctx.run('unsavedCount()'), 2);
  await ctx.clock.tick(120);
  assert.equal(ctx.host.count('save_changes'), 2, 'the next change is sent as usual');
  await ctx.clock.tick(9999);
  assert.equal(ctx.host.count('save_changes'), 2);
  await ctx.clock.tick(1);
  assert.equal(ctx.host.count('save_changes'), 3, 'retried 10 s after the second failure');
  await ctx.clock.tick(20000);
  assert.equal(ctx.host.count('save_changes'), 4, 'then 20 s after the third');
  assert.equal(ctx.seen.toasts.length, 1, 'one toast for the whole spell');
  room();
  await ctx.clock.tick(40000);
  assert.equal(ctx.host.count('save_changes'), 5);
  assert.equal(ctx.seen.foot.at(-1), 'saved');
  assert.equal(ctx.run('unsavedCount()'), 0);
  await ctx.clock.tick(120000);
  assert.equal(ctx.host.count('save_changes'), 5, 'no retry once stored');
});

test('after half an hour of failed saves, a try still comes within a minute of the disk having room', async () => {
  const { ctx, room } = fullDiskBridge();
  ctx.save();
  assert.equal(await ctx.flushSave(), false);
  await ctx.clock.tick(30 * 60000);
  const tries = ctx.host.count('save_changes');
  assert.ok(tries > 30, `still trying after 30 minutes (${tries} tries)`);
  assert.equal(ctx.run('unsavedCount()'), 1);
  room();
  await ctx.clock.tick(60000);
  assert.equal(ctx.host.count('save_changes'), tries + 1);
  assert.equal(ctx.seen.foot.at(-1), 'saved');
  assert.equal(ctx.run('unsavedCount()'), 0);
});

test('the saves of one action count as one change', async () => {
  const ctx = bridge({ save_changes: () => { throw 'falhou'; } });
  ctx.run('save(); save(); save()');
  await ctx.clock.tick(0);
  ctx.save();
  await ctx.clock.tick(0);
  assert.equal(ctx.run('unsavedCount()'), 2);
});

test('nothing is sent while the database is locked', async () => {
  const ctx = bridge();
  ctx.run('dbLocked = true');
  ctx.save();
  await ctx.clock.tick(500);
  assert.equal(await ctx.persistNow(), true);
  assert.equal(ctx.host.calls.length, 0);
});

test('loadDb completes stored text and rejects what it cannot read', async () => {
  const answers = { text: '   ' };
  const ctx = bridge({
    load_db: () => {
      if (answers.text instanceof Error) throw answers.text.message;
      return answers.text;
    },
  });
  const empty = await ctx.loadDb();
  assert.deepEqual(JSON.parse(JSON.stringify(empty)), JSON.parse(JSON.stringify(ctx.emptyDb())));
  answers.text = '{"products":[{"id":"a"}],"settings":{"storeName":"Bar do Zé"},"extra":1}';
  const d = await ctx.loadDb();
  assert.equal(d.products[0].id, 'a');
  assert.equal(d.settings.storeName, 'Bar do Zé');
  assert.equal(d.settings.autoBackup, true);
  assert.equal(d.extra, 1);
  assert.equal(d.sales.length, 0);
  for (const bad of ['{nao', '[1,2]', 'null', '"texto"']) {
    answers.text = bad;
    await assert.rejects(ctx.loadDb(), undefined, bad);
  }
  answers.text = new Error('Banco de dados indisponível.');
  await assert.rejects(ctx.loadDb(), /Banco de dados indisponível/);
});

test('withDefaults fills missing members and settings', () => {
  const ctx = bridge();
  const d = ctx.withDefaults({ settings: { servicePct: 12, pixKey: 'x' }, sales: null, inventory: null });
  assert.equal(d.settings.servicePct, 12);
  assert.equal(d.settings.pixKey, 'x');
  assert.equal(d.settings.storeName, 'Minha Tarvo');
  assert.equal(d.settings.autoBackup, true);
  assert.equal(Array.isArray(d.sales) && d.sales.length, 0);
  assert.equal(d.inventory, null);
  assert.deepEqual({ ...d.counters }, { sale: 0, barcode: 0 });
  const none = ctx.withDefaults(null);
  assert.deepEqual(Object.keys(none.settings).sort(),
    ['allowNegativeStock', 'autoBackup', 'serviceDefault', 'servicePct', 'storeName', 'thermalPrinter']);
});

function memoryStorage(initial = {}, { full = false } = {}) {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => (k in data ? data[k] : null),
    setItem: (k, v) => {
      if (full) throw new Error('QuotaExceededError');
      data[k] = String(v);
    },
  };
}

test('browser mode keeps the document in local storage', async () => {
  const storage = memoryStorage({ 'pdv-tarvo-v1': '{"products":[{"id":"z"}]}' });
  const ctx = bridge({}, { browser: true, storage });
  assert.equal(ctx.invoke, null);
  assert.equal((await ctx.loadDb()).products[0].id, 'z');
  ctx.save();
  assert.equal(JSON.parse(storage.data['pdv-tarvo-v1']).products[0].name, 'Cerveja');
  assert.equal(ctx.seen.foot.at(-1), 'saved');

  const corrupt = bridge({}, { browser: true, storage: memoryStorage({ 'pdv-tarvo-v1': '{oops' }) });
  assert.equal(corrupt.loadLocal().products.length, 0);
  assert.ok(corrupt.logged.some((l) => l.startsWith('Falha ao ler dados')));

  const full = bridge({}, { browser: true, storage: memoryStorage({}, { full: true }) });
  full.save();
  assert.equal(full.seen.foot.at(-1), 'error');
  assert.deepEqual(full.seen.toasts, [['Não foi possível salvar (armazenamento cheio?). Exporte um backup.', true]]);
});

test('checkExtBackup announces a new failure once', async () => {
  const answer = { path: '/m/pen', folderOk: true, lastError: 'sem espaço' };
  const ctx = bridge({ external_backup_get: () => answer });
  await ctx.checkExtBackup();
  await ctx.checkExtBackup();
  assert.deepEqual(ctx.seen.toasts, [['Cópia de segurança externa falhou: sem espaço', true]]);
  answer.lastError = null;
  await ctx.checkExtBackup();
  answer.lastError = 'sem espaço';
  await ctx.checkExtBackup();
  assert.equal(ctx.seen.toasts.length, 2, 'announced again after a success');
  ctx.run('currentUser = { id: "o", name: "Op", role: "operador" }');
  await ctx.checkExtBackup();
  assert.equal(ctx.host.count('external_backup_get'), 4);
});

test('a save of a loaded document carries only what changed, and the sweep finds a change left unmarked', async () => {
  const sales = [1, 2, 3, 4, 5].map((n) => ({ id: 's' + n, number: n, total: 100 * n }));
  let stored = JSON.stringify({ sales, stockMoves: [{ id: 'm1', qty: -1 }], settings: { storeName: 'Adega' },
    counters: { sale: 5, barcode: 0 } });
  const ctx = bridge({
    save_changes: (args) => {
      stored = JSON.stringify(afterSave(stored, args));
      return null;
    },
    load_db: () => stored,
  });
  await ctx.run('loadDb().then((d) => { db = d; })');
  ctx.run(`db.sales.push({ id: 's6', number: 6, total: 600 });
    db.sales[1].canceled = true; markChanged(db.sales[1]);
    db.settings.storeName = 'Adega Nova'; save()`);
  assert.equal(await ctx.flushSave(), true);
  const sent = ctx.host.calls.filter((c) => c.name === 'save_changes').at(-1).args;
  assert.equal(sent.whole, false);
  const put = JSON.parse(sent.put);
  assert.deepEqual(put.sales.map((s) => s.id), ['s2', 's6']);
  assert.deepEqual(JSON.parse(sent.layout).at.sales, [1, 5]);
  assert.equal(put.stockMoves, undefined, 'an untouched list is not sent');
  assert.equal(put.settings.storeName, 'Adega Nova');
  const page = () => JSON.parse(ctx.run('JSON.stringify(db)'));
  assert.deepEqual(JSON.parse(stored).sales, page().sales);
  // Changed in place with no mark: the sweep's first pass notes every
  // record, a later one finds the change and saves it.
  await ctx.clock.tick(1000);
  ctx.run("db.sales[3].note = 'sem marca'");
  await ctx.clock.tick(1000);
  assert.equal(JSON.parse(stored).sales[3].note, 'sem marca');
  assert.deepEqual(JSON.parse(stored).sales, page().sales);
});

// The page loaded the store while the host held a lock's sale it could not
// store yet; the host stores it ahead of the page's next save and refuses
// that save as built on an older store. Loaded behind the held sale, the
// page loses nothing: it loads again, puts its sale back and sends it.
// Otherwise the refusal drops the change, as any refusal does.
test('a save refused after the host stored a lock\'s sale the page was loaded without keeps every change', async () => {
  const cases = [
    { behind: true, sales: 'h1,x', stock: 7, refusals: 0 },
    { behind: false, sales: 'h1', stock: 8, refusals: 1 },
  ];
  for (const c of cases) {
    let stored = JSON.stringify({ products: [{ id: 'p1', stock: 9 }], sales: [] });
    let held = true;
    let current = false;
    const ctx = bridge({
      save_changes: (args) => {
        if (held) {
          const doc = JSON.parse(stored);
          doc.sales.push({ id: 'h1' });
          doc.products[0].stock = 8;
          stored = JSON.stringify(doc);
          held = false;
          current = false;
        }
        if (!current) throw 'Os dados foram alterados em outra janela ou cópia do programa depois que esta tela os carregou.';
        stored = JSON.stringify(afterSave(stored, args));
        return null;
      },
      load_db: () => {
        current = true;
        return stored;
      },
    });
    await ctx.run('loadDb().then((d) => { db = d; })');
    // The load met the sale held, not stored: the page's next save is stale.
    current = false;
    ctx.run(`loadedBehindHeld = ${c.behind}`);
    ctx.run("db.sales.push({ id: 'x' }); db.products[0].stock -= 1; save()");
    assert.equal(await ctx.flushSave(), false, `behind ${c.behind}: refused`);
    await ctx.clock.tick(200);
    const doc = JSON.parse(stored);
    assert.equal(doc.sales.map((s) => s.id).join(), c.sales, `behind ${c.behind}`);
    assert.equal(doc.products[0].stock, c.stock, `behind ${c.behind}: each sale took its unit`);
    assert.equal(ctx.seen.refusals.length, c.refusals, `behind ${c.behind}`);
    assert.equal(ctx.run('unsavedCount()'), 0, `behind ${c.behind}`);
    assert.equal(ctx.run('loadedBehindHeld'), false, `behind ${c.behind}: once`);
  }
});
