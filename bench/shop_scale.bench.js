// Shop-scale benchmark: a catalogue of 20,000 products and three years of
// sales (about 100,000) in the real program and web view. Each row prints
// the figure, its goal and the ratio figure / goal (at most 1 meets it).
// Screen figures are timed in the page from the event to the screen drawn
// with its style and layout done; the keystrokes are key events dispatched
// to the fields the way the keyboard sends them.
'use strict';
const path = require('path');

require(path.join(__dirname, 'virtual-display')).inVirtualDisplay(__filename);

const { startApp, inPage } = require(path.join(__dirname, '..', 'tests', 'e2e', 'harness'));
const { seedAdmin, signIn, ADMIN_PIN } = require(path.join(__dirname, '..', 'tests', 'e2e', 'frame-helpers'));

// Page helpers: the generated documents, a timer up to the drawn frame and
// real key events.
const PAGE_LIB = `
const DAY = 86400000;
function benchProducts(n) {
  const cats = ['Cervejas', 'Destilados', 'Vinhos', 'Refrigerantes', 'Águas', 'Energéticos', 'Petiscos', 'Gelo'];
  const kinds = ['Cerveja Pilsen', 'Cerveja Puro Malte', 'Vodka', 'Cachaça Ouro', 'Vinho Tinto Seco', 'Refrigerante Cola',
    'Água Mineral', 'Energético', 'Amendoim Salgado', 'Gelo em Cubos', 'Whisky 12 anos', 'Gin Seco'];
  const out = [];
  for (let i = 0; i < n; i++) {
    out.push({ id: 'p' + i, name: kinds[i % kinds.length] + ' ' + (350 + (i % 9) * 50) + 'ml nº ' + i,
      barcode: String(7890000000000 + i * 7), category: cats[i % cats.length], brand: 'Distribuidora ' + (i % 40),
      price: 450 + (i % 900), cost: 300, stock: 50 + (i % 200), minStock: i % 10, packSize: i % 3 ? 1 : 12,
      isKit: false, promo: null, dose: null });
  }
  return out;
}
// "n" sales over the last three years up to now, a session a day.
function benchSales(n, products, userId) {
  const sales = [];
  const sessions = [];
  const now = Date.now();
  const start = now - 3 * 365 * DAY;
  const step = (now - start) / n;
  for (let i = 0; i < n; i++) {
    const at = Math.round(start + i * step);
    const day = Math.floor((at - start) / DAY);
    if (!sessions[day]) sessions[day] = { id: 'cs' + day, openedAt: at, openedBy: userId, opening: 10000, moves: [], counted: 0, expectedAtClose: 0, closedAt: at + 12 * 3600000, closedBy: userId };
    const items = [];
    for (let k = 0; k < 3; k++) {
      const p = products[(i * 3 + k) % products.length];
      items.push({ productId: p.id, name: p.name, qty: 1 + k, price: p.price, cost: p.cost });
    }
    const subtotal = items.reduce((t, it) => t + it.qty * it.price, 0);
    sales.push({ id: 's' + i, number: i + 1, at, sessionId: 'cs' + day, items, subtotal, discount: 0, fee: 0,
      service: 0, servicePct: 0, total: subtotal, change: 0, delivery: null, clientId: '', userId, commissionPct: 0,
      payments: [i % 2 ? { method: 'credito', amount: subtotal, installments: 1, feePct: 2.99, days: 30 }
        : { method: 'dinheiro', amount: subtotal }] });
  }
  const open = sessions.pop();
  delete open.closedAt;
  delete open.closedBy;
  sessions.push(open);
  return { sales, sessions: sessions.filter(Boolean) };
}
function frame() { return new Promise((r) => requestAnimationFrame(() => r())); }
// The sales screen drawn over a catalogue of "n" products, the register
// open and no sales: its search field.
async function counterAt(n) {
  db.products = benchProducts(n);
  db.sales = [];
  db.sessions = [{ id: 'cs0', openedAt: Date.now(), openedBy: currentUser.id, opening: 0, moves: [] }];
  dbLocked = true;
  go('pdv');
  await frame();
  return document.querySelector('#q');
}
// Milliseconds from now until "act" has run and the page's style and
// layout are done (a forced layout); the next frame is then let through,
// outside the figure, since a hidden test window may hold its frames back.
async function timed(act) {
  const t = performance.now();
  await act();
  void document.body.offsetHeight;
  const ms = performance.now() - t;
  await frame();
  return ms;
}
// A key event; "at", when given, is its time stamp, as the X server
// stamps a device's key when it comes, however late the page handles it.
function key(el, k, type = 'keydown', at = undefined) {
  const ev = new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true });
  if (at !== undefined) Object.defineProperty(ev, 'timeStamp', { value: at });
  el.dispatchEvent(ev);
}
// Types "ch" into "el", as the keyboard does (stamped "at" when given).
function typeKey(el, ch, at = undefined) {
  key(el, ch, 'keydown', at);
  el.value += ch;
  el.dispatchEvent(new InputEvent('input', { bubbles: true, data: ch, inputType: 'insertText' }));
  key(el, ch, 'keyup', at);
}
// Times a read of product "i"'s code into field "q", Enter included, into
// an emptied cart.
function timedRead(q, i) {
  return timed(async () => {
    cart.items = [];
    for (const ch of db.products[i].barcode) typeKey(q, ch);
    key(q, 'Enter');
  });
}
function stats(list) {
  const s = list.slice().sort((a, b) => a - b);
  return { median: s[Math.floor(s.length / 2)], p95: s[Math.min(s.length - 1, Math.floor(s.length * 0.95))] };
}
async function waitFor(test) {
  for (;;) {
    if (test()) return;
    await new Promise((r) => setTimeout(r, 0));
  }
}
`;

const rows = [];
function row(what, ms, goal, unit = 'ms') {
  rows.push([what, ms, goal, unit]);
  const ratio = ms / goal;
  console.log(`${what.padEnd(74)} ${ms.toFixed(1).padStart(9)} ${unit}   goal ${String(goal).padStart(6)} ${unit}   ${ratio.toFixed(2)}x`);
}

async function page(driver, body) {
  const r = await inPage(driver, `async () => { ${PAGE_LIB} ${body} }`);
  if (r.err) throw new Error(r.err);
  return r.ok;
}

async function counterRows(driver) {
  const r = await page(driver, `
    db.products = benchProducts(20000);
    db.sales = [];
    db.sessions = [{ id: 'cs0', openedAt: Date.now(), openedBy: currentUser.id, opening: 0, moves: [] }];
    dbLocked = true;
    go('pdv');
    await frame();
    const q = document.querySelector('#q');
    const scans = [];
    for (const i of [5, 7777, 15000, 19999, 123, 9000]) {
      cart.items = [];
      drawCart();
      const code = db.products[i].barcode;
      scans.push(await timed(async () => {
        for (const ch of code) typeKey(q, ch);
        key(q, 'Enter');
      }));
      if (!cart.items.some((it) => it.id === 'p' + i)) throw new Error('scan did not add p' + i);
    }
    const keys = [];
    for (const word of ['cerveja pilsen', 'vodka 500', 'agua mineral', 'gin']) {
      clearQuery(false);
      for (const ch of word) keys.push(await timed(async () => typeKey(q, ch)));
    }
    clearQuery(false);
    cart.items = db.products.slice(100, 200).map((p) => ({ id: p.id, qty: 1 }));
    drawCart();
    await frame();
    const adds = [];
    for (let i = 0; i < 20; i++) {
      const id = 'p' + (300 + i);
      adds.push(await timed(async () => addToCart(id, 1)));
    }
    return { scan: stats(scans), keys: stats(keys), adds: stats(adds) };
  `);
  row('sales screen: scanned 13-digit code + Enter, 20,000 products, line drawn (median)', r.scan.median, 50);
  row('sales search: one keystroke to results drawn, 20,000 products (median)', r.keys.median, 25);
  row('sales search: one keystroke to results drawn, 20,000 products (p95)', r.keys.p95, 50);
  row('adding an item to a 100-line cart, drawn (median)', r.adds.median, 16);
}

// The first scan after a sale against the scans after it: a sale's save
// changes stock, never a code, so the first read must not pay for the
// catalogue's indexes being built again. The same for the first scan once
// a catalogue is loaded and the sales screen drawn, a second before it,
// as a cashier's first read comes after the screen is up.
async function firstReadRows(driver) {
  const r = await page(driver, `
    const out = {};
    for (const n of [20000, 50000]) {
      const q = await counterAt(n);
      const read = (i) => timedRead(q, i);
      await new Promise((res) => setTimeout(res, 1000));
      const loaded = await read(1);
      const first = [];
      const later = [];
      for (let round = 0; round < 7; round++) {
        // What a finished sale does to the catalogue: stock out, then the save.
        const sold = db.products[(round * 997) % n];
        applyStockDelta(sold, -1, { type: 'venda', note: 'Venda #' + round, saleId: 's' + round });
        save();
        first.push(await read((round * 7919 + 11) % n));
        for (let k = 0; k < 3; k++) later.push(await read((round * 131 + k * 4001 + 5) % n));
      }
      out[n] = { loaded, first: stats(first).median, later: stats(later).median };
    }
    cart.items = [];
    return out;
  `);
  for (const n of ['20000', '50000']) {
    const { loaded, first, later } = r[n];
    const label = Number(n).toLocaleString('en');
    row(`sales screen: first scan once the catalogue is loaded, ${label} products`, loaded, +(1.5 * later).toFixed(1));
    row(`sales screen: first scan after a sale, ${label} products (median)`, first, n === '20000' ? 50 : +(1.5 * later).toFixed(1));
    row(`sales screen: later scans after a sale, ${label} products (median)`, later, 50);
    row(`sales screen: first scan / later scans after a sale, ${label} products`, first / later, 1.5, 'x');
  }
}

// From the first key of a read to its line drawn, beside from its Enter
// to the line: the keys come back to back as a reader sends them, each let
// through the page's event loop, so a search run at each digit (or timers
// firing between them) would show as the difference. They carry a reader's
// stamps, 8 ms apart, as real keys do: stamps taken when the page got round
// to each key would make any late key look like a person's. A last figure
// has one key of the read come late to the page, as on a busy PC.
async function readerKeyRows(driver) {
  const r = await page(driver, `
    const out = {};
    // A yield to the event loop without the clamp of nested timers: a
    // message to the page's own window, which stays in the page. A
    // MessageChannel's message goes out to WebKit's network process and
    // back: 3-30 ms a yield on a loaded machine, with no key and with 100
    // products as with 50,000, which no key of a reader waits for.
    const tickData = 'bench-tick-' + Math.random();
    let tickDone = null;
    const onTick = (ev) => {
      if (ev.data !== tickData || !tickDone) return;
      const res = tickDone;
      tickDone = null;
      res();
    };
    window.addEventListener('message', onTick);
    const tick = () => new Promise((res) => {
      tickDone = res;
      window.postMessage(tickData, '*');
    });
    // Waits out the frame: a frame() promise resumes inside the frame's
    // callbacks, before its painting, and a first key typed then would pay
    // for painting the frame it changed.
    const settled = async () => {
      await frame();
      await tick();
    };
    // Types the code's keys into "q" stamped from "t0", each let through
    // the event loop, the key at "late" (if any) 80 ms late to the page.
    const typeRead = async (q, code, t0, late = -1) => {
      for (const [i, ch] of [...code].entries()) {
        if (i === late) await new Promise((res) => setTimeout(res, 80));
        typeKey(q, ch, t0 + i * 8);
        await tick();
      }
    };
    for (const n of [20000, 50000]) {
      const q = await counterAt(n);
      const drawn = (id) => waitFor(() => cart.items.some((it) => it.id === id)).then(() => void document.body.offsetHeight);
      const fromFirst = [];
      const fromEnter = [];
      const yields = [];
      const heldUp = [];
      for (let round = 0; round < 12; round++) {
        const p = db.products[(round * 7919 + 13) % n];
        cart.items = [];
        drawCart();
        await settled();
        // The same yields without keys: what the event loop alone costs.
        const y0 = performance.now();
        for (let i = 0; i < p.barcode.length; i++) await tick();
        yields.push(performance.now() - y0);
        await settled();
        const t0 = performance.now();
        await typeRead(q, p.barcode, t0);
        const t1 = performance.now();
        key(q, 'Enter', 'keydown', t0 + p.barcode.length * 8);
        await drawn(p.id);
        const t2 = performance.now();
        fromFirst.push(t2 - t0);
        fromEnter.push(t2 - t1);
        // Another read, whose 7th key a busy PC holds up 80 ms, its stamp
        // on time: the page sees the keys pause in the middle of the read.
        const late = db.products[(round * 7919 + 29) % n];
        cart.items = [];
        drawCart();
        await settled();
        const l0 = performance.now();
        await typeRead(q, late.barcode, l0, 6);
        key(q, 'Enter', 'keydown', l0 + late.barcode.length * 8);
        await drawn(late.id);
        heldUp.push(performance.now() - l0 - 80);
        await frame();
      }
      out[n] = { first: stats(fromFirst).median, enter: stats(fromEnter).median, yields: stats(yields).median,
        heldUp: stats(heldUp).median };
    }
    window.removeEventListener('message', onTick);
    cart.items = [];
    return out;
  `);
  for (const n of ['20000', '50000']) {
    const { first, enter, yields, heldUp } = r[n];
    const label = Number(n).toLocaleString('en');
    // What the yields alone cost, beside the figures that hold them.
    console.log(`${`the read's yields to the event loop without its keys, ${label} products (median, no goal)`.padEnd(74)} ` +
      `${yields.toFixed(1).padStart(9)} ms`);
    row(`sales screen: first key of a read to the line drawn, ${label} products (median)`, first, 50);
    row(`sales screen: Enter of a read to the line drawn, ${label} products (median)`, enter, 50);
    row(`sales screen: first key / Enter to the line, ${label} products`, first / Math.max(enter, 1), 1.5, 'x');
    row(`sales screen: a read's 7th key 80 ms late, first key to line less 80 ms, ${label} (median)`, heldUp, 50);
  }
}

async function catalogRows(driver) {
  const r = await page(driver, `
    const prod = await timed(async () => go('products'));
    const f = document.querySelector('#prod_filter');
    const keys = [];
    for (const ch of 'cerveja 400') keys.push(await timed(async () => typeKey(f, ch)));
    // A person's pause (a click to the next screen) ends her run of keys:
    // the filter's last digits are no start of the reads that follow.
    await new Promise((r) => setTimeout(r, 300));
    const stock = await timed(async () => go('stock'));
    const inv = {};
    const all = db.products;
    for (const n of [1000, 3000, 20000]) {
      db.products = all.slice(0, n);
      db.inventory = null;
      invStart(currentUser, '', true, Date.now());
      go('inventory');
      await frame();
      const times = [];
      for (const i of [n - 1, Math.floor(n / 2), 3, Math.floor(n / 3)]) {
        const search = document.querySelector('#inv_search');
        const code = db.products[i].barcode;
        times.push(await timed(async () => {
          search.focus();
          for (const ch of code) typeKey(search, ch);
          key(search, 'Enter');
        }));
        if (document.activeElement.dataset.id !== db.products[i].id) throw new Error('count field not focused');
      }
      inv[n] = stats(times).median;
    }
    db.products = all;
    db.inventory = null;
    return { prod, keys: stats(keys), stock, inv };
  `);
  row('products screen drawn, 20,000 products', r.prod, 200);
  row('products filter: one keystroke, 20,000 products (median)', r.keys.median, 50);
  row('stock screen drawn, 20,000 products', r.stock, 200);
  for (const n of ['1000', '3000', '20000']) {
    row(`inventory count: scanned code to its count field, ${Number(n).toLocaleString('en')} products (median)`, r.inv[n], 30);
  }
}

// A big catalogue at a busy bar: 30,000 products, then 60 tabs of 30 lines
// waiting. The receiving screen, its "+ Item" and the product form draw
// their product choices without listing every product; a read at the
// counter with the tabs waiting costs about what it costs without them.
async function busyBarRows(driver) {
  const r = await page(driver, `
    db.products = benchProducts(30000);
    db.sales = [];
    db.heldSales = [];
    db.sessions = [{ id: 'cs0', openedAt: Date.now(), openedBy: currentUser.id, opening: 0, moves: [] }];
    dbLocked = true;
    productsChanged();
    const n = db.products.length;
    const receive = [];
    for (let i = 0; i < 3; i++) receive.push(await timed(async () => go('receive')));
    const addRow = [];
    for (let i = 0; i < 7; i++) addRow.push(await timed(async () => document.querySelector('[data-action="addRow"]').click()));
    const form = [];
    for (let i = 0; i < 3; i++) {
      form.push(await timed(async () => productForm(db.products[(i * 9973) % n])));
      closeModal();
    }
    go('pdv');
    await frame();
    const q = document.querySelector('#q');
    const read = (i) => timedRead(q, i);
    const reads = async () => {
      await read(7);
      const list = [];
      for (let k = 0; k < 9; k++) list.push(await read((k * 3331 + 17) % n));
      return stats(list).median;
    };
    // Once to build the catalogue's indexes and search keys, outside the figures.
    await reads();
    const without = await reads();
    for (let t = 0; t < 60; t++) {
      db.heldSales.push({ id: 'tab' + t, at: Date.now() - t * 60000, userId: currentUser.id, nick: '', table: 0,
        label: 'Comanda ' + (t + 1), discountRaw: '', clientId: '', delivery: false,
        items: Array.from({ length: 30 }, (_, k) => ({ id: db.products[(t * 30 + k) * 7 % n].id, qty: 1 + (k % 3) })) });
    }
    const withTabs = await reads();
    cart.items = [];
    db.heldSales = [];
    return { receive: stats(receive).median, addRow: stats(addRow).median, form: stats(form).median, without, withTabs };
  `);
  row('receiving screen drawn, 30,000 products (median)', r.receive, 200);
  row('receiving "+ Item", 30,000 products (median)', r.addRow, 50);
  row('product form drawn, 30,000 products (median)', r.form, 200);
  row('sales screen: read + Enter to the line drawn, 30,000 products, no tabs (median)', r.without, 50);
  row('sales screen: the same with 60 tabs of 30 lines waiting (median)', r.withTabs, +(1.5 * r.without).toFixed(1));
  row('sales screen: read with the tabs waiting / without them', r.withTabs / r.without, 1.5, 'x');
}

// Stores the large document through save_db into the store that holds only
// the administrator, then times a save of it with one sale changed.
async function storeRows(driver) {
  const r = await page(driver, `
    const products = benchProducts(20000);
    const { sales, sessions } = benchSales(100000, products, currentUser.id);
    const doc = { ...db, products, sales, sessions, users: db.users, counters: { sale: sales.length, barcode: 0 } };
    const json = JSON.stringify(doc);
    let t = performance.now();
    await invoke('save_db', { json });
    const first = performance.now() - t;
    let save = Infinity;
    for (let run = 0; run < 3; run++) {
      sales[run].discount += 1;
      t = performance.now();
      await invoke('save_db', { json: JSON.stringify(doc) });
      save = Math.min(save, performance.now() - t);
    }
    return { first, save, mb: json.length / 1e6, sales: sales.length };
  `);
  row(`storing a whole ${r.mb.toFixed(0)} MB document into an empty store (save_db)`, r.first, 1500);
  return r;
}

async function backOfficeRows(driver, admin, stored) {
  await page(driver, 'await endSession(); renderLogin();');
  const signIn = await page(driver, `
    await waitFor(() => !!document.querySelector('#login_user'));
    document.querySelector('#login_user').value = ${JSON.stringify(admin.id)};
    document.querySelector('#login_pin').value = ${JSON.stringify(ADMIN_PIN)};
    return timed(async () => {
      document.querySelector('.login-box [data-action="enter"]').click();
      await waitFor(() => currentUser && view === 'dash' && !!document.querySelector('.dash-screen'));
    });
  `);
  row(`sign-in to the dashboard drawn, ${stored.sales.toLocaleString('en')} sales (${stored.mb.toFixed(0)} MB)`, signIn, 1200);
  // The back-office screens are timed with the whole history in the page,
  // as after the first of them asked for it.
  const older = await page(driver, 'return timed(async () => { await wholeHistory(); });');
  console.log(`${'older sales brought in for the back-office screens (no goal)'.padEnd(74)} ${older.toFixed(1).padStart(9)} ms`);
  const r = await page(driver, `
    const dash = [];
    for (let i = 0; i < 5; i++) dash.push(await timed(async () => go('dash')));
    const day = (n) => isoDay(new Date(Date.now() - n * DAY));
    const report = async (days) => {
      const list = [];
      for (let i = 0; i < 3; i++) {
        rep.from = day(days - 1);
        rep.to = day(0);
        list.push(await timed(async () => go('reports')));
      }
      return stats(list).median;
    };
    const year = await report(365);
    const month = await report(30);
    const flow = [];
    for (let i = 0; i < 3; i++) {
      flowPeriod = defaultFlowPeriod(Date.now());
      flow.push(await timed(async () => go('fluxo')));
    }
    go('dash');
    await frame();
    const saves = [];
    for (let i = 0; i < 3; i++) {
      db.settings.storeName = 'Adega ' + i;
      lastAutoBackup = 0;
      saves.push(await timed(async () => {
        save();
        if (!(await flushSave())) throw new Error('save failed');
      }));
    }
    return { dash: stats(dash).median, year, month, flow: stats(flow).median, setting: stats(saves).median };
  `);
  const more = await page(driver, `
    const decl = [];
    for (let i = 0; i < 3; i++) {
      declYear = null;
      decl.push(await timed(async () => go('declaracao')));
    }
    const closings = [];
    for (let i = 0; i < 3; i++) {
      closingsPeriod = null;
      closings.push(await timed(async () => go('closings')));
    }
    go('dash');
    await frame();
    return { decl: stats(decl).median, closings: stats(closings).median };
  `);
  row('dashboard redraw, same document (median)', r.dash, 50);
  row('reports, last 365 days (median)', r.year, 250);
  row('reports, last 30 days (median)', r.month, 60);
  row('cash flow, month to date (median)', r.flow, 150);
  row('yearly summary (MEI), this year, drawn (median)', more.decl, 150);
  row('closings list, last 30 days, drawn (median)', more.closings, 150);
  row('saving one changed setting, automatic backup included (median)', r.setting, +(1.5 * stored.save).toFixed(1));
  console.log(`  (goal: 1.5x the one-changed-sale save_db of the same document, ${stored.save.toFixed(1)} ms)`);
  await stockSalesRows(driver, stored);
}

// Turnover and purchase suggestions over the stored catalogue and sales,
// with one product in ten sold by the dose from the next one's bottle, so
// that every sold line asks for its package.
async function stockSalesRows(driver, stored) {
  const r = await page(driver, `
    const doses = [];
    for (let i = 0; i + 1 < db.products.length; i += 10) {
      db.products[i].dose = { productId: db.products[i + 1].id, count: 12 };
      doses.push(db.products[i]);
    }
    productsChanged();
    const n = db.products.length;
    const figures = [];
    const screen = [];
    const rows = [];
    const lists = [];
    try {
      for (let i = 0; i < 3; i++) {
        figures.push(await timed(async () => turnoverFigures(db, 90, Date.now())));
        turnoverDays = 90;
        screen.push(await timed(async () => go('turnover')));
        rows.push(await timed(async () => restockRows(db, Date.now())));
        restockSetParam('window', 90);
        lists.push(await timed(async () => go('restock')));
      }
      if (bottleOfDose(db.products[1]) !== doses[0]) throw new Error('dose not found');
    } finally {
      for (const p of doses) p.dose = null;
      productsChanged();
      go('dash');
      await frame();
    }
    return { n, figures: stats(figures).median, screen: stats(screen).median, rows: stats(rows).median,
      lists: stats(lists).median };
  `);
  const size = `${r.n.toLocaleString('en')} products, ${stored.sales.toLocaleString('en')} sales, 90 days`;
  row(`turnover figures, ${size} (median)`, r.figures, 100);
  row(`turnover screen drawn, ${size} (median)`, r.screen, 400);
  row(`purchase suggestion lines, ${size} (median)`, r.rows, 100);
  row(`purchase suggestion screen drawn, ${size} (median)`, r.lists, 400);
}

// PDV_BENCH_ROWS="reader,first-read" runs only those groups of the sales
// screen and catalogue rows (the store and back-office rows need the
// stored document the whole run builds).
const ROW_GROUPS = { counter: counterRows, 'first-read': firstReadRows, reader: readerKeyRows, catalog: catalogRows,
  'busy-bar': busyBarRows };
const only = process.env.PDV_BENCH_ROWS ? process.env.PDV_BENCH_ROWS.split(',').map((s) => s.trim()) : null;
for (const name of only || []) {
  if (!ROW_GROUPS[name]) throw new Error(`PDV_BENCH_ROWS: no group "${name}" (${Object.keys(ROW_GROUPS).join(', ')})`);
}

async function main() {
  const app = await startApp({ env: { PDV_BENCH: '1' } });
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 1800000 });
  await driver.manage().window().setRect({ width: 1280, height: 800 }).catch(() => {});
  try {
    const admin = await seedAdmin(driver, 'Dona');
    await signIn(driver, admin.id, ADMIN_PIN);
    console.log('figure'.padStart(85) + '         goal         ratio');
    if (only) {
      for (const name of only) await ROW_GROUPS[name](driver);
      return;
    }
    await counterRows(driver);
    await firstReadRows(driver);
    await readerKeyRows(driver);
    await catalogRows(driver);
    await busyBarRows(driver);
    await page(driver, 'dbLocked = false; db.products = []; db.sales = []; db.sessions = []; db.inventory = null; db.heldSales = []; cart.items = [];');
    const stored = await storeRows(driver);
    await backOfficeRows(driver, admin, stored);
    console.log('first save after opening: see bench_store ("first save" against the simdjson parse, goal 2x)');
  } finally {
    await app.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
