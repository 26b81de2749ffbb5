// A big store's sign-in: the recent part of the long histories, the older
// part in slices when asked for; every save meanwhile stores what a save
// of the whole document would.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeHost, fakeClock, loadFrame } = require('../frame-env.js');
const { afterSave } = require('./stored-after-save.js');

// The files under test; the loader adds what they borrow, as the page has it.
// backup-export.js holds the safety copy the tests call.
const FILES = ['ui/app/frame/history-load.js', 'ui/app/backups/backup-export.js'];
// Names on paths these tests never take.
const UNREACHED = [
  'toast', 'saveSettled', 'clearToasts', 'showSaveRefusal', 'renderLoadFailure', 'downloadText',
  'backupDownloadName', 'isoDay',
];
const DAY = 86400000;
const STALE = 'Os dados foram alterados em outra janela ou cópia do programa depois que esta tela os carregou.';

// A store of "old" sales and moves a year back and "recent" ones this week,
// answering as the host does: a load from "recentFrom" leaves out the
// records before the first one at or after it, and says how many.
// "edit(doc)" may change the document before it is stored.
function bigStore(clock, { old = 20000, recent = 5, extra = {}, edit = null } = {}) {
  const now = clock.now();
  const doc = { products: [{ id: 'p1', name: 'Cerveja', price: 500, stock: 100 }], sales: [], stockMoves: [],
    sessions: [], users: [{ id: 'u1', name: 'Ana', role: 'admin' }], settings: { storeName: 'Adega' },
    counters: { sale: old + recent, barcode: 0 }, ...extra };
  for (let i = 0; i < old + recent; i++) {
    const at = i < old ? now - 365 * DAY + i * 1000 : now - 3 * DAY + i * 1000;
    doc.sales.push({ id: 's' + i, number: i + 1, at, total: 500, items: [{ productId: 'p1', qty: 1, price: 500 }] });
    doc.stockMoves.push({ id: 'm' + i, productId: 'p1', qty: -1, at, type: 'venda', saleId: 's' + i });
  }
  if (edit) edit(doc);
  const st = { text: JSON.stringify(doc), rev: 1, pageRev: null, sliceGate: null, saves: [] };
  st.handlers = {
    load_db: (args) => {
      st.pageRev = st.rev;
      const d = JSON.parse(st.text);
      if (args && args.recentFrom !== undefined) {
        const cut = Number(args.recentFrom);
        const older = {};
        let linked = null;
        for (const name of ['sales', 'stockMoves']) {
          let k = d[name].findIndex((r) => typeof r.at === 'number' && r.at >= cut);
          if (k < 0) k = d[name].length;
          older[name] = k;
          if (name === 'sales') {
            const returned = new Set(d.sales.slice(k).filter((r) => r.ret).map((r) => r.ret.of));
            linked = { sales: d.sales.slice(0, k).filter((r) => (typeof r.canceledAt === 'number' &&
              r.canceledAt >= cut) || returned.has(r.id)) };
          }
          d[name] = d[name].slice(k);
        }
        return { document: d, historyLinked: linked, historyOlder: older };
      }
      return d;
    },
    load_history: async ({ collection, from, to }) => {
      if (st.sliceGate) await st.sliceGate;
      if (st.pageRev !== st.rev) throw STALE;
      return JSON.parse(st.text)[collection].slice(Number(from), Number(to));
    },
    save_changes: (args) => {
      if (st.pageRev !== st.rev) throw STALE;
      st.saves.push(args);
      st.text = JSON.stringify(afterSave(st.text, args));
      st.pageRev = ++st.rev;
      return null;
    },
  };
  st.stored = () => JSON.parse(st.text);
  // Another program's save: the page's loads and saves are stale after it.
  st.changedElsewhere = () => {
    st.rev++;
  };
  return st;
}

async function signedIn(opts) {
  const clock = fakeClock();
  const store = bigStore(clock, opts);
  const seen = { went: [], reports: [], toasts: [] };
  const ctx = loadFrame(FILES, {
    unreached: UNREACHED,
    host: fakeHost(store.handlers),
    clock,
    globals: {
      footSave: () => {}, renderFooter: () => {}, toast: (m) => seen.toasts.push(String(m)), clearToasts: () => {},
      reportError: (k, m) => seen.reports.push([k, m]), endSession: async () => {}, renderLogin: () => {},
      go: (v) => seen.went.push(v), showSaveRefusal: () => {}, saveSettled: () => {},
      currentUser: { id: 'u1', name: 'Ana', role: 'admin' }, view: 'pdv', forgetHealthCheck: () => {},
      salesPutAhead: (count) => { seen.putAhead = (seen.putAhead || 0) + count; },
      renderLoadFailure: (m, kept) => { seen.failure = [m, kept]; },
    },
  });
  await ctx.run('loadDb().then((d) => { db = d; })');
  await clock.tick(0);
  return { ctx, clock, store, seen };
}

// Records by id and in order, as texts: the page's list equals the store's.
function sameList(page, stored) {
  assert.equal(page.length, stored.length);
  for (let i = 0; i < stored.length; i++) assert.equal(JSON.stringify(page[i]), JSON.stringify(stored[i]), `record ${i}`);
}

test('members of the document named as the host\'s note stay the document\'s', async () => {
  const extra = { historyOlder: { sales: 3 }, historyLinked: { sales: [{ id: 'x' }] } };
  const { ctx, store } = await signedIn({ extra });
  assert.equal(ctx.run('db.sales.length'), 5, 'the host\'s note, not the member, tells what was left out');
  assert.equal(ctx.run('historyLinkedSales().length'), 0);
  assert.equal(ctx.run('JSON.stringify([db.historyOlder, db.historyLinked])'),
    JSON.stringify([extra.historyOlder, extra.historyLinked]));
  ctx.run("db.settings.storeName = 'Adega 2'; save()");
  assert.equal(await ctx.flushSave(), true);
  assert.deepEqual(JSON.parse(store.saves[0].layout).metaDel, []);
  assert.deepEqual([store.stored().historyOlder, store.stored().historyLinked], [extra.historyOlder, extra.historyLinked]);
});

test('the sign-in holds the recent records; a sale saved then stores after the older ones', async () => {
  const { ctx, store } = await signedIn();
  assert.equal(ctx.run('db.sales.length'), 5);
  assert.equal(ctx.run('historyWhole()'), false);
  assert.equal(ctx.run("'historyOlder' in db"), false, 'the note is not part of the document');
  ctx.run("db.sales.push({ id: 'nova', number: 20006, at: Date.now(), total: 700 }); db.sales[0].total = 450;" +
    "markChanged(db.sales[0]); save()");
  assert.equal(await ctx.flushSave(), true);
  const layout = JSON.parse(store.saves[0].layout);
  assert.equal(store.saves[0].whole, false);
  assert.equal(layout.n.sales, 20006, 'the length of the whole stored list');
  assert.deepEqual(layout.at.sales, [20000, 20005], 'places in the whole stored list');
  const stored = store.stored();
  assert.equal(stored.sales.length, 20006);
  assert.equal(stored.sales[20000].total, 450);
  assert.equal(stored.sales[19999].id, 's19999', 'the older records kept in their places');
  assert.equal(stored.sales[20005].id, 'nova');
});

test('the older part comes in slices into the same lists once asked for; the store and the page then agree record by record', async () => {
  const { ctx, clock, store, seen } = await signedIn();
  const list = ctx.run('db.sales');
  await clock.tick(60000);
  assert.equal(ctx.host.count('load_history'), 0, 'nothing comes before a screen asks');
  ctx.run('wholeHistory().catch(() => {})');
  assert.equal(ctx.run('historyLoading()'), true);
  await clock.tick(1);
  assert.equal(ctx.run('db.sales.length'), 5 + ctx.run('HISTORY_SLICE.sales'), 'one slice at a time');
  assert.ok(ctx.run('historyPercent()') > 0 && ctx.run('historyPercent()') < 100);
  for (let i = 0; i < 20 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
  assert.equal(ctx.run('historyWhole()'), true);
  assert.equal(ctx.run('db.sales'), list, 'the same array: nothing holding it goes stale');
  sameList(ctx.run('db.sales'), store.stored().sales);
  sameList(ctx.run('db.stockMoves'), store.stored().stockMoves);
  assert.equal(seen.putAhead, 20000, 'the sales index is told of every older sale put at the head');
  // An old sale cancelled after the load is stored in its own place.
  ctx.run("db.sales[10].canceled = true; markChanged(db.sales[10]); db.stockMoves.splice(3, 1); save()");
  assert.equal(await ctx.flushSave(), true);
  const stored = store.stored();
  assert.equal(stored.sales[10].canceled, true);
  sameList(ctx.run('db.sales'), stored.sales);
  sameList(ctx.run('db.stockMoves'), stored.stockMoves);
});

test('an id repeated across the cut or between two slices makes the next save whole once it comes in', async () => {
  const cases = [
    ['an older sale with a recent sale\'s id', (d) => { d.sales[100].id = 's20002'; }, true],
    ['two older sales a whole run of slices apart', (d) => { d.sales[0].id = 's19500'; }, true],
    ['an older stock move with a recent one\'s id', (d) => { d.stockMoves[7].id = 'm20004'; }, true],
    ['every id once', null, false],
  ];
  for (const [tag, edit, whole] of cases) {
    const { ctx, clock, store } = await signedIn({ edit });
    assert.equal(ctx.run('saveNeedsWhole()'), false, `${tag}: the recent part alone repeats nothing`);
    ctx.run('wholeHistory().catch(() => {})');
    for (let i = 0; i < 40 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
    assert.equal(ctx.run('historyWhole()'), true, tag);
    ctx.run("db.settings.storeName = 'Adega 2'; save()");
    assert.equal(await ctx.flushSave(), true, tag);
    assert.equal(store.saves[0].whole, whole, `${tag}: sent whole`);
  }
});

test('a slice asked again while the first answer is late goes in once', async () => {
  const { ctx, clock, store } = await signedIn();
  let release;
  store.sliceGate = new Promise((r) => { release = r; });
  ctx.run('wholeHistory().catch(() => {})');
  await clock.tick(1);
  ctx.run("historySince(0, ['sales']).catch(() => {})");
  await clock.tick(1);
  assert.ok(ctx.host.count('load_history') >= 2, 'the same slice was asked twice');
  store.sliceGate = null;
  release();
  for (let i = 0; i < 40 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
  assert.equal(ctx.run('historyWhole()'), true);
  sameList(ctx.run('db.sales'), store.stored().sales);
  sameList(ctx.run('db.stockMoves'), store.stored().stockMoves);
});

test('a slice that arrives while a save is on its way goes in after the save came back', async () => {
  const { ctx, clock, store } = await signedIn();
  let release;
  const saving = new Promise((r) => { release = r; });
  const plain = store.handlers.save_changes;
  store.handlers.save_changes = async (args) => {
    await saving;
    return plain(args);
  };
  ctx.run("db.sales.push({ id: 'nova', number: 20006, at: Date.now(), total: 700 }); save()");
  await clock.tick(120);
  ctx.run('wholeHistory().catch(() => {})');
  await clock.tick(300);
  assert.equal(ctx.run('db.sales.length'), 6, 'no slice while the change set is out');
  release();
  for (let i = 0; i < 30 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
  store.handlers.save_changes = plain;
  ctx.run("db.sales.push({ id: 'outra', number: 20007, at: Date.now(), total: 800 }); save()");
  assert.equal(await ctx.flushSave(), true);
  sameList(ctx.run('db.sales'), store.stored().sales);
  assert.equal(store.stored().sales.length, 20007);
});

test('a save that must carry the whole document waits for the older part', async () => {
  const { ctx, clock, store } = await signedIn();
  // Nothing is known of what the host stores: the next save is whole.
  ctx.run("trackStored(null); db.products[0].price = 650; save()");
  await clock.tick(150);
  assert.equal(store.saves.length, 0, 'not sent with the recent part alone');
  for (let i = 0; i < 30 && store.saves.length === 0; i++) await clock.tick(100);
  assert.equal(store.saves.length, 1);
  assert.equal(store.saves[0].whole, true);
  const stored = store.stored();
  assert.equal(stored.sales.length, 20005);
  assert.equal(stored.stockMoves.length, 20005);
  assert.equal(stored.products[0].price, 650);
});

test('a slice refused because another program saved loads the stored document again, whole', async () => {
  const { ctx, clock, store } = await signedIn();
  ctx.run('wholeHistory().catch(() => {})');
  await clock.tick(1);
  store.changedElsewhere();
  for (let i = 0; i < 10; i++) await clock.tick(100);
  assert.equal(ctx.run('historyWhole()'), true);
  assert.equal(ctx.run('db.sales.length'), 20005, 'the reload holds every record');
  const loads = ctx.host.calls.filter((c) => c.name === 'load_db');
  assert.equal(loads.length, 2);
  assert.equal(loads[1].args.recentFrom, undefined);
  ctx.run("db.products[0].price = 650; save()");
  assert.equal(await ctx.flushSave(), true);
  assert.equal(store.stored().products[0].price, 650);
  sameList(ctx.run('db.sales'), store.stored().sales);
});

test('a store whose history is all recent loads whole at once', async () => {
  const { ctx, clock } = await signedIn({ old: 0, recent: 30 });
  assert.equal(ctx.run('historyWhole()'), true);
  await clock.tick(1000);
  assert.equal(ctx.host.count('load_history'), 0);
});

test('a store with few older records gets them with the sign-in, in one piece per list', async () => {
  const { ctx, clock, store } = await signedIn({ old: 300, recent: 5 });
  assert.equal(ctx.run('historyWhole()'), true);
  sameList(ctx.run('db.sales'), store.stored().sales);
  sameList(ctx.run('db.stockMoves'), store.stored().stockMoves);
  assert.equal(ctx.host.count('load_history'), 2);
  ctx.run("db.sales.push({ id: 'nova', number: 306, at: Date.now(), total: 700 }); save()");
  assert.equal(await ctx.flushSave(), true);
  assert.equal(JSON.parse(store.saves[0].layout).n.sales, 306);
  await clock.tick(1000);
  assert.equal(ctx.host.count('load_history'), 2);
});

test('the store breaks before the older part is in: the copy waits for it, and one without it is not offered', async (t) => {
  const DAMAGED = 'O banco de dados está danificado (página ruim).';
  const run = async (historyAnswers) => {
    const { ctx, clock, store, seen } = await signedIn();
    const copies = [];
    store.handlers.store_state = () => 'damaged';
    store.handlers.write_emergency_backup = ({ json }) => {
      copies.push(JSON.parse(json));
      return { name: 'emergencia.json', path: '/dados/emergencia.json' };
    };
    if (!historyAnswers) store.handlers.load_history = () => { throw DAMAGED; };
    store.handlers.save_changes = () => { throw DAMAGED; };
    ctx.run("db.products[0].price = 650; save()");
    for (let i = 0; i < 150 && !seen.failure; i++) await clock.tick(100);
    return { copies, seen };
  };
  await t.test('the older part still comes: the copy is whole and offered', async () => {
    const { copies, seen } = await run(true);
    assert.equal(copies.at(-1).sales.length, 20005);
    assert.equal(copies.at(-1).products[0].price, 650);
    assert.deepEqual(seen.failure[1], { name: 'emergencia.json', path: '/dados/emergencia.json' });
  });
  await t.test('it cannot come: the recent copy is kept on disk, not offered, and the operator is told', async () => {
    const { copies, seen } = await run(false);
    assert.equal(copies.at(-1).products[0].price, 650);
    assert.ok(copies.at(-1).sales.length < 20005);
    assert.equal(seen.failure[1], null);
    assert.ok(seen.toasts.some((m) => m.includes('últimos 40 dias: /dados/emergencia.json')), seen.toasts.join('|'));
  });
});

test('a slice that fails is told once and tried again until it comes', async () => {
  const { ctx, clock, store, seen } = await signedIn();
  const plain = store.handlers.load_history;
  let fails = 3;
  store.handlers.load_history = (args) => {
    if (fails-- > 0) throw 'disco ocupado';
    return plain(args);
  };
  ctx.run('wholeHistory().catch(() => {})');
  await clock.tick(1);
  assert.match(ctx.run('historyWaitText()'), /^Carregando o histórico de vendas… 0% Não veio o trecho seguinte \(disco ocupado\); tentando de novo\.$/);
  for (let i = 0; i < 40 && !ctx.run('historyWhole()'); i++) await clock.tick(1000);
  assert.equal(ctx.run('historyWhole()'), true);
  assert.equal(seen.reports.filter(([k]) => k === 'history').length, 1);
  sameList(ctx.run('db.sales'), store.stored().sales);
});

test('a refused save loads the store again from the same cut while nothing older was asked for', async () => {
  const { ctx, clock, store } = await signedIn();
  const plain = store.handlers.save_changes;
  store.handlers.save_changes = () => { throw 'Desconto acima do limite do operador.'; };
  ctx.run("db.sales[0].discount = 400; markChanged(db.sales[0]); save()");
  await clock.tick(120);
  store.handlers.save_changes = plain;
  await clock.tick(100);
  const loads = ctx.host.calls.filter((c) => c.name === 'load_db');
  assert.equal(loads.length, 2);
  assert.equal(loads[1].args.recentFrom, loads[0].args.recentFrom);
  assert.equal(ctx.run('historyWhole()'), false);
  assert.equal(ctx.run('db.sales.length'), 5);
  assert.equal(ctx.run('db.sales[0].discount'), undefined, 'the refused change is gone');
  ctx.run("db.sales.push({ id: 'nova', number: 20006, at: Date.now(), total: 700 }); save()");
  assert.equal(await ctx.flushSave(), true);
  assert.equal(store.stored().sales.length, 20006);
  assert.equal(store.stored().sales[20005].id, 'nova');
});

test('the older sales the first screen reads come with the recent ones, until the whole history is in', async () => {
  const { ctx, clock, store } = await signedIn();
  // An older sale cancelled today, another returned by a recent one.
  const doc = store.stored();
  doc.sales[7].canceled = true;
  doc.sales[7].canceledAt = clock.now();
  doc.sales[20004].ret = { of: 's11' };
  store.text = JSON.stringify(doc);
  store.changedElsewhere();
  ctx.run("recoverAfterDenied('Os dados foram alterados em outra janela.')");
  for (let i = 0; i < 5; i++) await clock.tick(10);
  assert.deepEqual(ctx.run('historyLinkedSales().map((s) => s.id)'), ['s7', 's11']);
  assert.equal(ctx.run('historyCount("sales")'), 20005);
  ctx.run('wholeHistory().catch(() => {})');
  for (let i = 0; i < 20 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
  assert.equal(ctx.run('historyLinkedSales().length'), 0);
  assert.equal(ctx.run('db.sales[7].canceled'), true);
});

test('a register opened before the cut brings the whole history with the sign-in', async () => {
  const clock = fakeClock();
  const store = bigStore(clock);
  const doc = store.stored();
  doc.sessions.push({ id: 'antiga', openedAt: clock.now() - 60 * DAY, opening: 0, moves: [] });
  store.text = JSON.stringify(doc);
  const ctx = loadFrame(FILES, { unreached: UNREACHED, host: fakeHost(store.handlers), clock,
    globals: { footSave: () => {}, reportError: () => {}, go: () => {}, salesPutAhead: () => {}, currentUser: null, view: 'pdv' } });
  await ctx.run('loadDb().then((d) => { db = d; })');
  assert.equal(ctx.run('historyWhole()'), true);
  sameList(ctx.run('db.sales'), store.stored().sales);
});

test('the safety copy before a restore or an erase is written by the host at once, and a failure says why',
  async () => {
    const { ctx, store, seen } = await signedIn();
    store.handlers.load_history = () => { throw 'disco ocupado'; };
    const asked = [];
    store.handlers.export_backup = (args) => {
      asked.push(args);
      return '/dados/copia.json';
    };
    ctx.run("db.products[0].price = 650; save()");
    assert.equal(await ctx.safetyCopy('Nada foi apagado.'), '/dados/copia.json');
    assert.deepEqual(JSON.parse(JSON.stringify(asked)), [{}], 'the host writes the copy from what it stores');
    assert.equal(store.stored().products[0].price, 650, 'what was pending is stored first');
    assert.equal(ctx.host.count('load_history'), 0);
    store.handlers.export_backup = () => { throw 'Sem espaço no disco'; };
    assert.equal(await ctx.safetyCopy('Nada foi apagado.'), null);
    assert.equal(seen.toasts.at(-1), 'Não foi possível guardar a cópia de segurança: Sem espaço no disco. Nada foi apagado.');
  });

test('a register closed before the cut leaves the older history out of the sign-in', async () => {
  const clock = fakeClock();
  const store = bigStore(clock);
  const doc = store.stored();
  doc.sessions.push({ id: 'antiga', openedAt: clock.now() - 60 * DAY, closedAt: clock.now() - 59 * DAY, opening: 0 });
  store.text = JSON.stringify(doc);
  const ctx = loadFrame(FILES, { unreached: UNREACHED, host: fakeHost(store.handlers), clock,
    globals: { footSave: () => {}, reportError: () => {}, go: () => {}, salesPutAhead: () => {}, currentUser: null, view: 'pdv' } });
  await ctx.run('loadDb().then((d) => { db = d; })');
  assert.equal(ctx.run('historyWhole()'), false);
  assert.equal(ctx.host.count('load_history'), 0);
});

test('a screen asks for the history of its period only', async () => {
  const { ctx, clock } = await signedIn({ old: 12000, recent: 5 });
  const signedAt = clock.now();
  let held = false;
  ctx.run('historySince(Date.now() - 30 * 86400000, ["sales"])').then(() => { held = true; });
  await clock.tick(1);
  assert.equal(held, true, 'thirty days are in the recent part');
  assert.equal(ctx.host.count('load_history'), 0);
  // The older sales are a second apart from a year back: from the 7500th on.
  const from = signedAt - 365 * DAY + 7500 * 1000;
  held = false;
  ctx.run(`historySince(${from}, ["sales"])`).then(() => { held = true; });
  for (let i = 0; i < 20 && !held; i++) await clock.tick(100);
  assert.equal(held, true);
  assert.equal(ctx.run(`historyHolds(${from}, ["sales"])`), true);
  const slices = Math.ceil((12000 - 7500) / ctx.run('HISTORY_SLICE.sales'));
  const asked = ctx.host.calls.filter((c) => c.name === 'load_history');
  assert.deepEqual(asked.map((c) => c.args.collection), new Array(slices).fill('sales'), 'no stock moves, no older sales');
  await clock.tick(1000);
  assert.equal(ctx.host.count('load_history'), slices, 'the slices stop once the period is in');
  assert.equal(ctx.run(`db.sales.filter((s) => s.at >= ${from}).length`), 12005 - 7500);
  assert.equal(ctx.run('historyWhole()'), false);
});

test('a screen\'s parts bring each list only as far back as it reads', async (t) => {
  const cases = [
    // [name, parts (as code), slices of sales, slices of stock moves]
    ['the newest stock moves a list shows', '[{ list: "stockMoves", until: () => db.stockMoves.length >= 2500 }]', 0, 1],
    ['a year\'s sales and stock entries from its first day',
      '[{ list: "sales", from: FROM }, { list: "stockMoves", from: FROM }]', 5, 2],
    ['nothing the recent part does not hold', '[{ list: "sales", from: Date.now() - 2 * 86400000 }]', 0, 0],
  ];
  for (const [name, parts, sales, moves] of cases) {
    await t.test(name, async () => {
      const { ctx, clock } = await signedIn({ old: 12000, recent: 5 });
      // The older records are a second apart from a year back: from the 7500th on.
      const from = clock.now() - 365 * DAY + 7500 * 1000;
      const code = parts.replaceAll('FROM', String(from));
      let held = false;
      ctx.run(`historyParts(${code})`).then(() => { held = true; });
      for (let i = 0; i < 40 && !held; i++) await clock.tick(100);
      assert.equal(held, true);
      assert.equal(ctx.run(`(${code}).every(historyPartHeld)`), true);
      await clock.tick(1000);
      const asked = ctx.host.calls.filter((c) => c.name === 'load_history').map((c) => c.args.collection);
      assert.equal(asked.filter((n) => n === 'sales').length, sales, asked.join());
      assert.equal(asked.filter((n) => n === 'stockMoves').length, moves, asked.join());
      assert.equal(ctx.run('historyWhole()'), false);
      assert.equal(ctx.run('historyPartHeld({ list: "sales", from: -Infinity })'), false, 'the rest is still out');
    });
  }
});

test('what lies at the end of the older part is brought alone', async () => {
  const { ctx, clock } = await signedIn({ old: 10500 });
  let found = false;
  ctx.run("historyUntil(() => db.sales.some((s) => s.id === 's10000'))").then(() => { found = true; });
  for (let i = 0; i < 10 && !found; i++) await clock.tick(100);
  assert.equal(found, true);
  assert.equal(ctx.host.count('load_history'), 1);
});

test('a change pending when a slice is refused as stale is sent, and the page loads the store again', async () => {
  const { ctx, clock, store, seen } = await signedIn({ old: 10500 });
  let release;
  store.sliceGate = new Promise((r) => { release = r; });
  ctx.run('wholeHistory().catch(() => {})');
  await clock.tick(1);
  ctx.run("db.sales.push({ id: 'nova', number: 10506, at: Date.now(), total: 700 }); save()");
  store.changedElsewhere();
  release();
  await clock.tick(10);
  const sent = ctx.host.calls.filter((c) => c.name === 'save_changes');
  assert.equal(sent.length, 1, 'the change reaches the host, which refuses it');
  assert.match(sent[0].args.put, /"nova"/);
  for (let i = 0; i < 20 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
  assert.equal(ctx.host.calls.filter((c) => c.name === 'load_db').length, 2);
  assert.equal(ctx.run('historyWhole()'), true);
  assert.ok(seen.toasts.some((m) => m.startsWith('Os dados foram alterados')));
});

test('a whole send waiting for a slice refused as stale is taken as refused: told, loaded again, not retried', async () => {
  const { ctx, clock, store, seen } = await signedIn({ old: 10500 });
  ctx.run("trackStored(null); db.products[0].price = 650; save()");
  await clock.tick(120);
  store.changedElsewhere();
  for (let i = 0; i < 40 && !ctx.run('historyWhole()'); i++) await clock.tick(100);
  assert.equal(ctx.host.count('save_changes'), 0, 'a whole send without the older history never leaves');
  assert.equal(ctx.run('saveRetryTimer'), null, 'no retry is due');
  assert.equal(ctx.run('saveDirty'), false);
  assert.equal(ctx.run('unsavedCount()'), 0);
  assert.equal(ctx.run('historyWhole()'), true, 'the store loaded again, whole');
  assert.equal(ctx.run('db.products[0].price'), 500);
  assert.equal(seen.toasts.filter((m) => m.startsWith('Os dados foram alterados')).length, 1);
  assert.equal(seen.reports.filter(([k]) => k === 'save').length, 0);
  ctx.run("db.products[0].price = 700; save()");
  assert.equal(await ctx.flushSave(), true);
  assert.equal(store.stored().products[0].price, 700);
});
