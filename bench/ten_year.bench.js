// Ten-year benchmark: a shop that kept its whole history (300,000 sales of
// 1-4 lines, 750,000 stock moves, 3,659 register sessions, 800 products)
// in the real program and web view. Each row prints the figure, its goal
// and the ratio figure / goal (at most 1 meets it). The store is written
// once per run by pdv-cmd, not through the page; the page's longest block
// is measured in the page by a 20 ms timer that notes its own lateness:
// the save's row counts the send's own synchronous part and the lateness
// from the end of the task that sent it until the answer is taken in; the
// Finalizar row counts everything from the click (finishing the sale, the
// receipt and the save). The sign-in is timed once the host has read the
// stored rows ahead, as it does while an operator types the PIN; it brings
// the recent history. The register is drawn from it; a year's report asks
// for its year of the older part, and the clients screen, whose figures
// reach back over every sale, for the rest, at the end.
// Last, the store is opened again and the PIN typed as soon as the list
// shows, while the host still reads the stored rows ahead.
// TEN_YEAR_SALES sets another number of sales (the moves and sessions
// follow in proportion), for a quick run; TEN_YEAR_EARLY_ONLY=1 writes the
// store and times the early sign-in alone. TEN_YEAR_TIMED names page
// functions (comma-separated) whose longest call while the older history
// comes in is printed, to find what holds the page.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');

require(path.join(__dirname, 'virtual-display')).inVirtualDisplay(__filename);

const { startApp, freshDataHome } = require(path.join(__dirname, '..', 'tests', 'e2e', 'harness'));
const { signIn, waitPage, ADMIN_PIN } = require(path.join(__dirname, '..', 'tests', 'e2e', 'frame-helpers'));

const SALES = Number(process.env.TEN_YEAR_SALES) || 300000;
const MOVES = Math.round(SALES * 2.5);
const SESSIONS = Math.max(1, Math.round(SALES / 82));
const PRODUCTS = 800;
const DAY = 86400000;
const BUILD = path.resolve(process.env.PDV_BUILD_DIR || path.join(__dirname, '..', 'build'));

function row(what, value, goal, unit = 'ms') {
  console.log(`${what.padEnd(74)} ${value.toFixed(1).padStart(9)} ${unit}   goal ${String(goal).padStart(6)} ${unit}   ${(value / goal).toFixed(2)}x`);
}

function pdvCmd(home, lines) {
  const input = lines.map((l) => JSON.stringify(l)).join('\n') + '\n';
  const r = spawnSync(path.join(BUILD, 'pdv-cmd'), [], { input, env: { ...process.env, XDG_DATA_HOME: home },
    maxBuffer: 1 << 30 });
  return r.stdout.toString().trim().split('\n').map((l) => JSON.parse(l));
}

// An id as the program makes them (uid(): the instant in base 36 and four
// more characters), the "n"th of its instant "at". Shorter ids, of ten
// characters or fewer, are read otherwise: the engine's JSON reader files
// short texts in its table of atoms, and with a million unique ids that
// table's growth held a slice's read for over 100 ms, which a store of the
// program's own ids never meets.
function idAt(at, n) {
  return at.toString(36) + (n % 1679616).toString(36).padStart(4, '0');
}

// The shop's ten years as one document, the moves spread over the sales.
function tenYears(admin) {
  const products = [];
  for (let i = 0; i < PRODUCTS; i++) {
    products.push({ id: 'p' + i, name: 'Produto ' + i, barcode: String(7892000000000 + i), category: 'Cervejas',
      price: 400 + (i % 900), cost: 250, stock: 100000, minStock: 5, packSize: 1, isKit: false });
  }
  const now = Date.now();
  const start = now - 10 * 365 * DAY;
  const sessions = [];
  const sales = [];
  const stockMoves = [];
  const perSession = Math.ceil(SALES / SESSIONS);
  for (let i = 0; i < SALES; i++) {
    const at = Math.round(start + (i / SALES) * (now - DAY - start));
    const sid = 'cs' + Math.floor(i / perSession);
    if (!sessions.length || sessions[sessions.length - 1].id !== sid) {
      sessions.push({ id: sid, openedAt: at, openedBy: admin.id, opening: 10000, moves: [], counted: 10000,
        expectedAtClose: 10000, closedAt: at + 12 * 3600000, closedBy: admin.id });
    }
    const lines = 1 + (i % 4);
    const items = [];
    for (let k = 0; k < lines; k++) {
      const p = products[(i * 7 + k) % PRODUCTS];
      items.push({ productId: p.id, name: p.name, qty: 1, price: p.price, cost: p.cost });
      if (stockMoves.length < MOVES * ((i + 1) / SALES)) {
        stockMoves.push({ id: idAt(at, 4 * i + k), productId: p.id, qty: -1, type: 'venda', at, saleId: idAt(at, i) });
      }
    }
    const total = items.reduce((t, it) => t + it.price, 0);
    sales.push({ id: idAt(at, i), number: i + 1, at, sessionId: sid, items, subtotal: total, discount: 0, fee: 0, total,
      change: 0, clientId: '', userId: admin.id, payments: [{ method: i % 2 ? 'pix' : 'dinheiro', amount: total }] });
  }
  sessions.push({ id: 'open', openedAt: now - 3600000, openedBy: admin.id, opening: 10000, moves: [] });
  return { products, sales, sessions, stockMoves, clients: [], receipts: [], suppliers: [], payables: [], heldSales: [],
    auditLog: [], users: [{ id: admin.id, name: admin.name, role: 'admin' }], categories: ['Cervejas'], brands: [],
    settings: { storeName: 'Adega Dez Anos', autoBackup: false }, counters: { sale: SALES, barcode: 0 } };
}

// The resident memory of the web processes of the program that runs on the
// data folder "home" (they inherit its environment), in bytes.
function webMemory(home) {
  let total = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      if (!/^Name:\s+WebKitWebProces/m.test(status)) continue;
      if (!fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`XDG_DATA_HOME=${home}`)) continue;
      total += Number(/^VmRSS:\s+(\d+)/m.exec(status)[1]) * 1024;
    } catch (e) {
      // Gone meanwhile.
    }
  }
  return total;
}

// From the dashboard: how long until "Caixa" is drawn, in the page.
function cashDrawnMs(driver) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const t0 = performance.now();
    go('cash');
    const timer = setInterval(() => {
      if (!document.querySelector('#main .cash-screen')) return;
      clearInterval(timer);
      done(performance.now() - t0);
    }, 5);`);
}

// Wraps the page functions named in TEN_YEAR_TIMED to note their longest
// call; "report" prints them.
const TIMED = (process.env.TEN_YEAR_TIMED || '').split(',').filter(Boolean);
const EARLY_ONLY = process.env.TEN_YEAR_EARLY_ONLY === '1';
function timeFunctions(driver) {
  return driver.executeScript(`
    window.__longest = {};
    for (const name of arguments[0]) {
      const f = globalThis[name];
      if (typeof f !== 'function') continue;
      globalThis[name] = function () {
        const t = performance.now();
        try {
          return f.apply(this, arguments);
        } finally {
          window.__longest[name] = Math.max(window.__longest[name] || 0, performance.now() - t);
        }
      };
    }`, TIMED);
}

async function reportFunctions(driver) {
  if (!TIMED.length) return;
  const got = await driver.executeScript('return window.__longest');
  for (const name of TIMED) console.log(`  longest call of ${name}: ${(got[name] || 0).toFixed(1)} ms`);
}

// The store in "home" opened again, the PIN typed as soon as the sign-in
// list shows: the sign-in to "Caixa" drawn, while the host reads ahead.
async function earlySignIn(home, admin) {
  const app = await startApp({ dataHome: home });
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 600000 });
    await waitPage(driver, "!!document.querySelector('#login_user')", 60000);
    const ahead = /stored rows read ahead/.test(app.output.text);
    const t0 = Date.now();
    await signIn(driver, admin.id, ADMIN_PIN).catch(async () => {
      await waitPage(driver, "typeof currentUser !== 'undefined' && !!currentUser && view === 'dash'", 600000);
    });
    const signInMs = Date.now() - t0;
    const cashMs = await cashDrawnMs(driver);
    const when = ahead ? 'the rows already read ahead' : 'during the read-ahead';
    row(`early sign-in to "Caixa" drawn (${when})`, signInMs + cashMs, 1000);
  } finally {
    await app.stop();
  }
}

async function main() {
  const home = freshDataHome();
  const made = pdvCmd(home, [{ cmd: 'bootstrap_admin', args: { name: 'Ana', pin: ADMIN_PIN } }]);
  const admin = made[0].ok;
  const json = JSON.stringify(tenYears(admin));
  const mb = json.length / 1048576;
  const stored = pdvCmd(home, [{ cmd: 'login', args: { userId: admin.id, pin: ADMIN_PIN } }, { cmd: 'save_db', args: { json } }]);
  if (!('ok' in stored[1])) throw new Error(JSON.stringify(stored[1]));
  console.log(`(a ${mb.toFixed(0)} MB document: ${SALES} sales, ${MOVES} stock moves, ${SESSIONS} sessions)`);
  if (!EARLY_ONLY) await timeFirstOpen(home, admin, mb);
  await earlySignIn(home, admin);
}

// The store opened once its rows are read ahead: the sign-in, a sale, a
// setting, a year's report and the whole history.
async function timeFirstOpen(home, admin, mb) {
  const app = await startApp({ dataHome: home });
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 600000 });
    await waitPage(driver, "!!document.querySelector('#login_user')", 60000);
    console.log(`${'web process memory at the sign-in list, before any data (no goal)'.padEnd(74)} ${(webMemory(home) / 1048576).toFixed(1).padStart(9)} MiB`);
    // While the sign-in list is on screen the host reads the stored rows
    // ahead; an operator typing a PIN gives it those seconds.
    const shown = Date.now();
    await app.output.waitFor(/stored rows read ahead/, 600000);
    console.log(`${'stored rows read ahead while the sign-in list shows (no goal)'.padEnd(74)} ${(Date.now() - shown).toFixed(1).padStart(9)} ms`);
    const t0 = Date.now();
    await signIn(driver, admin.id, ADMIN_PIN).catch(async () => {
      await waitPage(driver, "typeof currentUser !== 'undefined' && !!currentUser && view === 'dash'", 600000);
    });
    const signInMs = Date.now() - t0;
    const goal = SALES > 100000 ? 3000 : 1200;
    row(`sign-in to dashboard drawn, ${SALES.toLocaleString('en')} sales`, signInMs, goal);
    // The day starts at the register: it reads no older history.
    const cashMs = await cashDrawnMs(driver);
    row('sign-in to "Caixa" drawn (the dashboard first)', signInMs + cashMs, 1000);
    await driver.sleep(2000);
    // The goal is set for the ten-year store: below it, twice the document
    // is less than the web process holds before any data.
    const memory = webMemory(home) / 1048576;
    if (SALES >= 300000) row('web process memory after sign-in (goal: 2x the document)', memory, Math.round(2 * mb), 'MiB');
    else console.log(`${'web process memory after sign-in (goal at 300,000 sales only)'.padEnd(74)} ${memory.toFixed(1).padStart(9)} MiB`);

    const r = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        let late = 0;
        let last = performance.now();
        // The save's own blocks: the synchronous part of each send, and the
        // timer's lateness from the end of the task that sent it until the
        // host's answer has been taken in.
        let saving = 0;
        let saveBlock = 0;
        const timer = setInterval(() => {
          const t = performance.now();
          late = Math.max(late, t - last - 20);
          if (saving > 0) saveBlock = Math.max(saveBlock, t - last - 20);
          last = t;
        }, 20);
        const send = persistNow;
        persistNow = function () {
          const s0 = performance.now();
          const sent = send.apply(this, arguments);
          saveBlock = Math.max(saveBlock, performance.now() - s0);
          queueMicrotask(() => {
            saving++;
            last = performance.now();
          });
          const settle = () => setTimeout(() => { saving--; }, 0);
          Promise.resolve(sent).then(settle, settle);
          return sent;
        };
        const wait = async (test) => { while (!test()) await new Promise((res) => setTimeout(res, 0)); };
        await new Promise((res) => setTimeout(res, 200));
        late = 0;
        go('pdv');
        await new Promise((res) => setTimeout(res, 100));
        addToCart('p7', 1);
        addToCart('p8', 2);
        document.querySelector('[data-action="pay"]').click();
        await wait(() => document.querySelector('#pay_finish') && !document.querySelector('#pay_finish').disabled);
        late = 0;
        const t = performance.now();
        document.querySelector('#pay_finish').click();
        await wait(() => !saveDirty && !saveInFlight && saveState === 'saved' && historyCount('sales') === ${SALES + 1});
        const sale = performance.now() - t;
        await new Promise((res) => setTimeout(res, 100));
        const saleLate = late;
        const saleSave = saveBlock;
        late = 0;
        saveBlock = 0;
        const s = performance.now();
        db.settings.storeName = 'Adega Dez Anos e Um Dia';
        save();
        await flushSave();
        const setting = performance.now() - s;
        await new Promise((res) => setTimeout(res, 100));
        clearInterval(timer);
        persistNow = send;
        // The page's part of a save when nothing changed: the walk that
        // finds what did.
        const walks = [];
        for (let k = 0; k < 5; k++) {
          const w = performance.now();
          collectChanges();
          walks.push(performance.now() - w);
        }
        walks.sort((a, b) => a - b);
        return { sale, saleLate, saleSave, setting, settingLate: late, settingSave: saveBlock, walk: walks[2] };
      })().then(done, (e) => done({ err: String(e) }));`);
    if (r.err) throw new Error(r.err);
    const big = SALES > 100000;
    row('one sale: Finalizar to stored', r.sale, big ? 300 : 150);
    row('longest page block during the sale\'s save (its send and its answer)', r.saleSave, big ? 100 : 50);
    row('longest page block from Finalizar to stored (sale, receipt and save)', r.saleLate, big ? 100 : 50);
    row('one setting saved', r.setting, big ? 300 : 150);
    row('longest page block during the setting save (its send and its answer)', r.settingSave, big ? 100 : 50);
    row('finding what changed, nothing changed (median of 5)', r.walk, big ? 100 : 50);
    // A year's report asks for the sales of its year only; then the rest is
    // asked for, with the clients screen drawn: how long each takes,
    // the longest the page's thread was held while the older history came
    // in, and the page's memory then.
    // "waiting": while the slices it asked for are still coming.
    const watch = (start, ready, waiting) => driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const t0 = performance.now();
      let last = t0;
      let late = 0;
      ${start};
      const timer = setInterval(() => {
        const t = performance.now();
        const waiting = ${waiting};
        // The task that put the last slice in also drew the screen: the
        // tick that finds it drawn is not counted.
        if (waiting) late = Math.max(late, t - last - 20);
        last = t;
        if (!waiting && ${ready}) {
          clearInterval(timer);
          done({ ms: t - t0, late, sales: db.sales.length });
        }
      }, 20);`);
    await timeFunctions(driver);
    const year = await watch("rep.from = businessDate(Date.now() - 364 * 86400000); rep.to = businessDate(); go('reports')",
      "!!document.querySelector('#main .reports-screen')", "!!document.querySelector('[data-history-wait]')");
    row('a year\'s report drawn, its older sales asked for', year.ms, 2000);
    const older = await watch("go('clients'); wholeHistory()", "!!document.querySelector('#main .clients-screen')",
      '!historyWhole()');
    console.log(`${'whole history in, asked for with the clients screen drawn (no goal)'.padEnd(74)} ${older.ms.toFixed(1).padStart(9)} ms`);
    row('longest page block while the older history comes in', Math.max(year.late, older.late), 50);
    await reportFunctions(driver);
    if (older.sales !== SALES + 1) throw new Error(`the page holds ${older.sales} sales`);
    await driver.sleep(2000);
    console.log(`${'web process memory with the whole history (no goal)'.padEnd(74)} ${(webMemory(home) / 1048576).toFixed(1).padStart(9)} MiB`);
  } finally {
    await app.stop();
  }
}

// Ends once the rows are out: a handle the driver's client leaves open
// must not keep the run waiting.
main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
