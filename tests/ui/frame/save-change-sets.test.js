// Change sets against a store modelled as the host applies them: what they
// carry, what a failure, a refusal or an answer out of step leaves, and the
// whole send that takes their place.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeHost, fakeClock, loadFrame } = require('../frame-env.js');
const { afterSave } = require('./stored-after-save.js');

// The files under test; the loader adds what they borrow, as the page has it.
// emergency-copy.js hears the bridge's announcement of a damaged store.
const FILES = ['ui/app/frame/save-bridge.js', 'ui/app/backups/emergency-copy.js'];
const OUT_OF_STEP = 'Alterações fora de ordem (sales): a lista guardada tem 4 registros.';
const DAMAGED = 'O banco de dados está danificado (página ruim).';

// A store holding "doc"; "answer(args)" may throw the host's text for a
// save instead of storing it.
// "shared": the store of another page of the same program (shop's "st").
function shop(doc, { answer = null, role = 'admin', shared = null } = {}) {
  const st = shared || { text: JSON.stringify(doc), saves: [], answer };
  const seen = { toasts: [], reports: [], went: [], failure: null };
  st.handlers = st.handlers || {
    load_db: () => st.text,
    save_changes: (args) => {
      if (st.answer) st.answer(args);
      st.saves.push(args);
      st.text = JSON.stringify(afterSave(st.text, args));
      return null;
    },
  };
  const clock = fakeClock();
  const ctx = loadFrame(FILES, {
    host: fakeHost(st.handlers),
    clock,
    globals: {
      footSave: () => {}, renderFooter: () => {}, toast: (m) => seen.toasts.push(String(m)), clearToasts: () => {},
      reportError: (k, m) => seen.reports.push([k, m]), endSession: async () => {}, renderLogin: () => {},
      go: (v) => seen.went.push(v), showSaveRefusal: () => {}, saveSettled: () => {},
      currentUser: { id: 'u1', name: 'Ana', role }, view: 'pdv', forgetHealthCheck: () => {},
      salesPutAhead: () => {}, renderLoadFailure: (m, kept) => { seen.failure = [m, kept]; },
    },
  });
  st.stored = () => JSON.parse(st.text);
  // What the page holds, against the store read back as the page reads it.
  const page = () => JSON.parse(ctx.run('JSON.stringify(db)'));
  st.read = () => JSON.parse(JSON.stringify(ctx.withDefaults(st.stored())));
  return { ctx, clock, st, seen, page, load: () => ctx.run('loadDb().then((d) => { db = d; })') };
}

function fourSales() {
  return {
    products: [{ id: 'p1', name: 'Cerveja', price: 500, stock: 10 }],
    sales: [1, 2, 3, 4].map((n) => ({ id: 's' + n, number: n, at: n, total: 100 * n })),
    stockMoves: [{ id: 'm1', productId: 'p1', qty: -1 }],
    users: [{ id: 'u1', name: 'Ana', role: 'admin' }],
    settings: { storeName: 'Adega' }, counters: { sale: 4, barcode: 0 }, categories: [], brands: [],
    notes: { a: 1 },
  };
}

test('each change reaches the store as the whole document holds it', async (t) => {
  const cases = [
    ['a root member deleted', 'delete db.notes', (s) => assert.equal('notes' in s, false)],
    ['an older sale cancelled in place', 'db.sales[1].canceled = true; markChanged(db.sales[1])',
      (s) => assert.equal(s.sales[1].canceled, true)],
    ['a list made again, a record put in the middle and one left out',
      "db.sales = [db.sales[0], { id: 'sx', number: 9, at: 9 }, db.sales[2], db.sales[3]]",
      (s) => assert.deepEqual(s.sales.map((r) => r.id), ['s1', 'sx', 's3', 's4'])],
  ];
  for (const [name, change, check] of cases) {
    await t.test(name, async () => {
      const { ctx, st, page, load } = shop(fourSales());
      await load();
      ctx.run(change + '; save()');
      assert.equal(await ctx.flushSave(), true);
      assert.equal(st.saves.at(-1).whole, false);
      check(st.stored());
      assert.deepEqual(st.read(), page());
    });
  }
});

test('a marked change whose save failed goes with the next send', async () => {
  let fail = true;
  const { ctx, clock, st, load } = shop(fourSales(), { answer: () => { if (fail) throw 'disco cheio'; } });
  await load();
  ctx.run('db.sales[0].canceled = true; markChanged(db.sales[0]); save()');
  assert.equal(await ctx.flushSave(), false);
  fail = false;
  await clock.tick(5000);
  assert.equal(st.stored().sales[0].canceled, true);
});

test('after a refusal, what was changed later is put back, marked and stored, and the refused change is gone',
  async () => {
    let refuse = true;
    const { ctx, clock, st, page, load } = shop(fourSales(), {
      answer: (args) => { if (refuse && JSON.parse(args.put).products) throw 'Sem permissão para alterar o produto.'; },
    });
    await load();
    let release;
    st.handlers.save_changes = ((plain) => async (args) => {
      await new Promise((r) => { release = r; });
      return plain(args);
    })(st.handlers.save_changes);
    ctx.run("db.products[0].price = 1; db.settings.storeName = 'Recusada'; save()");
    await clock.tick(120);
    // Made while the refused send is on its way.
    ctx.run("db.sales[2].canceled = true; markChanged(db.sales[2]); db.settings.servicePct = 12; save()");
    release();
    for (let i = 0; i < 10 && st.saves.length === 0; i++) {
      await clock.tick(150);
      if (release) release();
    }
    refuse = false;
    for (let i = 0; i < 10; i++) {
      await clock.tick(150);
      if (release) release();
    }
    const stored = st.stored();
    assert.equal(stored.products[0].price, 500, 'the refused change is not stored');
    assert.equal(stored.sales[2].canceled, true, 'the history record merged back is sent');
    assert.equal(stored.settings.servicePct, 12, 'the later edit of a root member is kept');
    assert.equal(stored.settings.storeName, 'Adega');
    assert.deepEqual(st.read(), page());
  });

test('a change set answered out of step goes again whole at once: stored once, told as stored, no failure logged',
  async () => {
    let answered = false;
    const { ctx, st, seen, page, load } = shop(fourSales(), {
      answer: (args) => {
        if (!args.whole && !answered) {
          answered = true;
          throw OUT_OF_STEP;
        }
      },
    });
    await load();
    ctx.run("db.sales.push({ id: 's5', number: 5, at: 5, total: 500 }); save()");
    assert.equal(await ctx.flushSave(), true, 'the sale\'s own flush answers stored');
    assert.deepEqual(st.saves.map((s) => s.whole), [true]);
    assert.deepEqual(st.stored().sales.map((s) => s.id), ['s1', 's2', 's3', 's4', 's5']);
    assert.deepEqual(st.read(), page());
    assert.deepEqual(seen.reports, []);
    assert.deepEqual(seen.toasts, []);
  });

test('an operator\'s whole send on a new shop\'s store holds what the store holds of what the page filled in',
  async () => {
    // The store holds no categories, brands nor later settings; the host
    // refuses an operator's save that changes the settings.
    const doc = fourSales();
    delete doc.categories;
    delete doc.brands;
    const settingsText = () => JSON.stringify(JSON.parse(st.text).settings);
    const { ctx, st, seen, load } = shop(doc, {
      role: 'operador',
      answer: (args) => {
        if (!args.whole) throw OUT_OF_STEP;
        if (JSON.stringify(JSON.parse(args.put).settings) !== settingsText()) {
          throw 'Sem permissão para alterar os ajustes.';
        }
      },
    });
    await load();
    assert.equal(ctx.run('JSON.stringify(db.categories)'), '[]', 'filled in for the screens');
    ctx.run("db.sales.push({ id: 's5', number: 5, at: 5, total: 500 }); save()");
    assert.equal(await ctx.flushSave(), true, seen.toasts.join('|'));
    const stored = st.stored();
    assert.equal(stored.sales.length, 5);
    assert.deepEqual(stored.settings, { storeName: 'Adega' });
    // A category made later is sent, and stays stored in later whole sends.
    ctx.run("db.categories.push('Cervejas'); trackStored(null); save()");
    assert.equal(await ctx.flushSave(), true);
    assert.deepEqual(st.stored().categories, ['Cervejas']);
  });

test('settings an administrator saved stay whole in a later whole send', async () => {
  const { ctx, st, load } = shop(fourSales());
  await load();
  ctx.run("db.settings.storeName = 'Adega Nova'; save()");
  assert.equal(await ctx.flushSave(), true);
  assert.equal(st.stored().settings.servicePct, 10, 'the settings member goes whole, defaults included');
  ctx.run('trackStored(null); db.counters.sale = 9; save()');
  assert.equal(await ctx.flushSave(), true);
  assert.equal(st.saves.at(-1).whole, true);
  assert.equal(JSON.parse(st.saves.at(-1).put).settings.servicePct, 10);
});

test('an emergency copy that failed leaves the change pending, sent once the store answers again', async () => {
  let damaged = true;
  const { ctx, clock, st, seen, load } = shop(fourSales(), { answer: () => { if (damaged) throw DAMAGED; } });
  st.handlers.write_emergency_backup = () => { throw 'disco cheio'; };
  st.handlers.store_state = () => (damaged ? 'damaged' : 'readable');
  await load();
  ctx.run("db.sales.push({ id: 's5', number: 5, at: 5, total: 500 }); save()");
  assert.equal(await ctx.flushSave(), false);
  assert.equal(ctx.run('saveDirty'), true);
  assert.ok(seen.toasts.some((m) => m.includes('a cópia de emergência falhou')), seen.toasts.join('|'));
  damaged = false;
  await clock.tick(5000);
  assert.deepEqual(st.stored().sales.map((s) => s.id), ['s1', 's2', 's3', 's4', 's5']);
  assert.equal(ctx.run('saveDirty'), false);
});

// The host's guard against a save built on a document stored over since:
// the revision each page (by its token) last loaded or stored.
const STALE = 'Os dados foram alterados em outra janela ou cópia do programa depois que esta tela os carregou.';
function guardedByPage(st) {
  st.revision = 1;
  st.bases = new Map();
  const { load_db: load, save_changes: store } = st.handlers;
  st.handlers.load_db = (args) => {
    st.bases.set(args.page, st.revision);
    return load(args);
  };
  st.handlers.save_changes = (args) => {
    if (st.bases.get(args.page) !== st.revision) throw STALE;
    const done = store(args);
    st.bases.set(args.page, ++st.revision);
    return done;
  };
  st.handlers.load_history = (args) => {
    if (st.bases.get(args.page) !== st.revision) throw STALE;
    return [];
  };
}

test('two pages of one program: one page\'s store makes only the other\'s save stale', async () => {
  const a = shop(fourSales());
  guardedByPage(a.st);
  const b = shop(null, { shared: a.st });
  await a.load();
  await b.load();
  const tokens = [a.ctx.run('PAGE_TOKEN'), b.ctx.run('PAGE_TOKEN')];
  assert.match(tokens[0], /^[0-9a-z]{8,64}$/);
  assert.notEqual(tokens[0], tokens[1], 'each page load makes its own');

  a.ctx.run('db.sales[0].canceled = true; markChanged(db.sales[0]); save()');
  assert.equal(await a.ctx.flushSave(), true);
  b.ctx.run("db.settings.storeName = 'Da outra página'; save()");
  assert.equal(await b.ctx.flushSave(), false, 'built on the document before page a stored');
  assert.ok(b.seen.toasts.some((m) => m.startsWith(STALE)), b.seen.toasts.join('|'));
  assert.equal(a.st.stored().settings.storeName, 'Adega');
  await b.clock.tick(500);
  assert.equal(b.page().sales[0].canceled, true, 'page b loaded the store again');

  a.ctx.run('db.counters.sale = 5; save()');
  assert.equal(await a.ctx.flushSave(), true, 'page a saves on what it stored, page b\'s load notwithstanding');
  b.ctx.run("db.settings.storeName = 'Adega da página b'; save()");
  assert.equal(await b.ctx.flushSave(), false, 'page b loaded before page a\'s second store');
  await b.clock.tick(500);
  b.ctx.run("db.settings.storeName = 'Adega da página b'; save()");
  assert.equal(await b.ctx.flushSave(), true);
  assert.equal(a.st.stored().settings.storeName, 'Adega da página b');
  assert.equal(a.st.stored().counters.sale, 5);

  // Every load and save of each page carried its own token.
  for (const [i, p] of [a, b].entries()) {
    const calls = p.ctx.host.calls.filter((c) => ['load_db', 'save_changes', 'load_history'].includes(c.name));
    assert.ok(calls.length >= 2);
    for (const c of calls) assert.equal(c.args.page, tokens[i], c.name);
  }
  // The page loaded anew (a reload) is another page.
  const again = shop(null, { shared: a.st });
  await again.load();
  assert.ok(!tokens.includes(again.ctx.run('PAGE_TOKEN')));
  again.ctx.run('db.counters.sale = 6; save()');
  assert.equal(await again.ctx.flushSave(), true);
});
