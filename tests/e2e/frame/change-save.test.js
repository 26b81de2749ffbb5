// A store of 30,000 sales in the real program: the sign-in brings the
// recent sales, the older ones follow; a sale rung up at the counter before
// they are in and a change of every kind of record are each sent as what
// changed; after a restart the stored document is the page's, record by
// record, as the whole-document save stored it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key, By } = require('selenium-webdriver');
const { spawnSync } = require('child_process');
const path = require('path');
const { startApp, inPage, callCommand, storedDocument, STATE_WAIT_MS } = require('../harness');
const { seedAdmin, signIn, ADMIN_PIN, waitPage, settled, payCart, delayAnswers, signInRecentOnly, HELD_UNTIL_RELEASED,
  setDate } = require('../frame-helpers');

const SALES = 30000;

// The shop's history built in the page: products, a session a day, sales
// of three lines with their stock moves, and an open session today.
const seedScript = (adminId) => `async () => {
  const adminId = ${JSON.stringify(adminId)};
  const DAY = 86400000;
  const doc = await loadDb();
  for (let i = 0; i < 200; i++) {
    doc.products.push({ id: 'p' + i, name: 'Produto ' + i, barcode: String(7891000000000 + i), category: 'Cervejas',
      price: 500 + i, cost: 300, stock: 10000, minStock: 1, packSize: 1, isKit: false });
  }
  doc.clients.push({ id: 'c1', name: 'Bruna Lima', phone: '(11) 98888-7777', debt: 0, limit: 50000 });
  const now = Date.now();
  const start = now - 400 * DAY;
  const step = (now - DAY - start) / ${SALES};
  for (let i = 0; i < ${SALES}; i++) {
    const at = Math.round(start + i * step);
    const day = Math.floor((at - start) / DAY);
    const sid = 'cs' + day;
    if (!doc.sessions.length || doc.sessions[doc.sessions.length - 1].id !== sid) {
      doc.sessions.push({ id: sid, openedAt: at, openedBy: adminId, opening: 10000, moves: [], counted: 0,
        expectedAtClose: 0, closedAt: at + 3600000, closedBy: adminId });
    }
    const items = [];
    for (let k = 0; k < 3; k++) {
      const p = doc.products[(i * 3 + k) % 200];
      items.push({ productId: p.id, name: p.name, qty: 1 + k, price: p.price, cost: p.cost });
      doc.stockMoves.push({ id: 'm' + i + '_' + k, productId: p.id, qty: -(1 + k), type: 'venda', at, saleId: 's' + i });
    }
    const total = items.reduce((t, it) => t + it.qty * it.price, 0);
    doc.sales.push({ id: 's' + i, number: i + 1, at, sessionId: sid, items, subtotal: total, discount: 0, fee: 0,
      total, change: 0, clientId: i === 5 ? 'c1' : '', userId: adminId, payments: [{ method: 'dinheiro', amount: total }] });
  }
  doc.sessions.push({ id: 'open', openedAt: now - 3600000, openedBy: adminId, opening: 10000, moves: [] });
  doc.counters.sale = ${SALES};
  await pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
}`;

// Every record of the eleven lists by id, and the root members, of "doc".
function byRecord(doc) {
  const out = {};
  for (const [k, v] of Object.entries(doc)) {
    if (Array.isArray(v) && v.every((r) => r && typeof r === 'object' && typeof r.id === 'string')) {
      out[k] = new Map(v.map((r, i) => [r.id, { i, text: JSON.stringify(r, Object.keys(r).sort()) }]));
    } else {
      out[k] = JSON.stringify(v);
    }
  }
  return out;
}

// The stored document as pdv-cmd loads it from the data folder "home".
function storedByTool(home, userId) {
  const tool = path.join(path.resolve(process.env.PDV_BUILD_DIR || 'build'), 'pdv-cmd');
  const input = [{ cmd: 'login', args: { userId, pin: ADMIN_PIN } }, { cmd: 'load_db' }]
    .map((l) => JSON.stringify(l)).join('\n') + '\n';
  const r = spawnSync(tool, [], { input, env: { ...process.env, XDG_DATA_HOME: home }, maxBuffer: 1 << 30 });
  const lines = r.stdout.toString().trim().split('\n');
  const answer = JSON.parse(lines[lines.length - 1]);
  if (!('ok' in answer)) throw new Error('load_db: ' + lines.join('\n'));
  return JSON.parse(answer.ok);
}

function assertSameRecords(stored, page) {
  const a = byRecord(stored);
  const b = byRecord(page);
  assert.deepStrictEqual(Object.keys(a).sort(), Object.keys(b).sort());
  for (const k of Object.keys(b)) {
    if (!(b[k] instanceof Map)) {
      assert.deepStrictEqual(JSON.parse(a[k]), JSON.parse(b[k]), k);
      continue;
    }
    assert.strictEqual(a[k].size, b[k].size, `${k}: records`);
    for (const [id, rec] of b[k]) {
      const got = a[k].get(id);
      assert.ok(got, `${k} ${id} stored`);
      assert.strictEqual(got.i, rec.i, `${k} ${id}: place`);
      assert.deepStrictEqual(JSON.parse(got.text), JSON.parse(rec.text), `${k} ${id}`);
    }
  }
}

test('the saves of a 30,000-sale store carry only what changed and store what the page holds', async (t) => {
  const first = await startApp();
  let running = true;
  const stop = async () => {
    if (running) await first.stop();
    running = false;
  };
  t.after(stop);
  const { driver } = first;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.deepStrictEqual(await inPage(driver, seedScript(admin.id)), { ok: null });
  // Loaded again, as at a sign-in: the page knows what the host stores.
  // The older sales are held back until the sale at the counter is stored.
  const recent = await signInRecentOnly(driver, admin.id, HELD_UNTIL_RELEASED, SALES);
  // A save that carried the whole document would leave a new known state.
  await driver.executeScript('window.firstKnown = savedState;');
  const logFrom = first.output.text.length;
  await t.test('the screens that read no older history, or only a recent period, open at once, the older history still held back', async () => {
    // In the row, then through the router as the menu opens them.
    for (const [key, drawn] of [['cash', '.cash-screen'], ['products', '.products-screen'], ['stock', '.stock-screen']]) {
      await driver.findElement(By.css(`#nav [data-view="${key}"]`)).click();
      await waitPage(driver, `view === '${key}' && !!document.querySelector('#main ${drawn}')`);
      assert.strictEqual(await driver.executeScript("return !!document.querySelector('[data-history-wait]')"), false, key);
    }
    const hidden = [['turnover', '.turnover-screen'], ['closings', '.closings-screen'],
      ['financeiro', '.finance-screen'], ['fluxo', '.finance-screen'], ['movements', '.movements-screen'],
      ['import', '.import-screen']];
    for (const [key, drawn] of hidden) {
      await driver.executeScript('go(arguments[0])', key);
      await waitPage(driver, `view === '${key}' && !!document.querySelector('#main ${drawn}')`);
      assert.strictEqual(await driver.executeScript("return !!document.querySelector('[data-history-wait]')"), false, key);
    }
    assert.strictEqual(await driver.executeScript('return historyWhole()'), false);
  });
  await t.test('a 30-day report asks only for its days', async () => {
    await driver.findElement(By.css('#nav [data-view="reports"]')).click();
    await waitPage(driver, "!!document.querySelector('#main .reports-screen #rp_from')");
    const from = await driver.executeScript('return businessDate(Date.now() - 29 * 86400000)');
    await setDate(driver, 'rp_from', from);
    await waitPage(driver, `rep.from === '${from}' && !!document.querySelector('#main .reports-screen')`);
    assert.strictEqual(await driver.executeScript("return !!document.querySelector('[data-history-wait]')"), false);
    const shown = await driver.executeScript('return reportFigures(db, rep.from, rep.to).sales.length');
    const inPeriod = await driver.executeScript(`const b = businessBounds(rep.from, rep.to);
      return db.sales.filter((s) => s.at >= b.start && s.at <= b.end && !s.ret).length`);
    assert.ok(shown > 0 && shown === inPeriod, `${shown} / ${inPeriod}`);
    assert.doesNotMatch(first.output.text.slice(logFrom), /invoke load_history/);
  });
  // The purchase suggestions have their 30 days of sales, and find the
  // supplier of each line among the older stock moves.
  await t.test('the clients, the deliveries and the purchase suggestions are drawn at once and say that the older history is still coming', async () => {
    for (const [key, drawn] of [['clients', '.clients-screen'], ['deliveries', '.deliveries-screen'], ['restock', '.restock-screen']]) {
      await driver.executeScript('go(arguments[0])', key);
      await waitPage(driver, `view === '${key}' && !!document.querySelector('#main ${drawn} [data-history-wait]')`);
      assert.match(await driver.executeScript("return document.querySelector('[data-history-wait]').textContent"),
        /Carregando o histórico de vendas… \d+%/, key);
      assert.strictEqual(await driver.executeScript("return !!document.querySelector('#main > .card [data-history-wait]')"), false, key);
    }
  });
  await t.test('a year\'s summary waits for that year and is drawn once it is in', async () => {
    await driver.executeScript("go('declaracao')");
    await waitPage(driver, "/Carregando o histórico de vendas… \\d+%/.test(document.querySelector('[data-history-wait]')?.textContent)");
    assert.strictEqual(await driver.executeScript("return !!document.querySelector('#main .decl-screen')"), false);
  });
  await t.test('a sale rung up at the counter before the older sales are in', async () => {
    await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    const q = await driver.findElement(By.css('#q'));
    for (const code of ['7891000000007', '7891000000008']) {
      for (const ch of code) await q.sendKeys(ch);
      await q.sendKeys(Key.ENTER);
    }
    await waitPage(driver, 'cart.items.length === 2');
    await payCart(driver);
    await driver.findElement(By.css('#modal .receipt-actions [data-close]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    await settled(driver);
    assert.strictEqual(await driver.executeScript('return db.sales.length'), recent + 1);
    assert.strictEqual(await driver.executeScript('return historyWhole()'), false, 'stored before the older sales came');
  });
  await t.test('the older sales come in behind the recent ones, and the waiting screen draws itself', async () => {
    await driver.executeScript("go('declaracao')");
    await waitPage(driver, "!!document.querySelector('[data-history-wait]')");
    await delayAnswers(driver, 'load_history', 0);
    await waitPage(driver, "!!document.querySelector('#main .decl-screen') && !document.querySelector('[data-history-wait]')", STATE_WAIT_MS);
    const yearStart = await driver.executeScript('return new Date(new Date().getFullYear(), 0, 1).getTime()');
    assert.strictEqual(await driver.executeScript('return historyHolds(arguments[0], ["sales", "stockMoves"])', yearStart), true);
    // The clients' screen asked for every older sale, drawn or not.
    await waitPage(driver, "historyHolds(-Infinity, ['sales'])", STATE_WAIT_MS);
    assert.strictEqual(await driver.executeScript('return db.sales.length'), SALES + 1);
    assert.deepStrictEqual(await driver.executeScript('return [db.sales[0].number, db.sales[arguments[0]].number]', SALES),
      [1, SALES + 1]);
  });

  await t.test('a return, a cancellation, a stock entry, a product, a client, a setting, a closing and an audit entry', async () => {
    const r = await inPage(driver, `async () => {
      const steps = [];
      const step = async (name, act) => {
        if (act() === false) throw new Error(name + ' was refused');
        save();
        if (!(await flushSave())) throw new Error(name + ' was not stored');
        steps.push(name);
      };
      await step('return', () => registerReturn(db.sales[500], { 0: 1 }, { reason: 'avariado', toStock: true, method: 'dinheiro', silent: true }));
      await step('cancel', () => cancelSale(db.sales[29990], { reason: 'erro de digitação' }));
      await step('stock', () => applyStockDelta(db.products[3], 24, { type: 'entrada', note: 'Compra' }));
      await step('product', () => { db.products[4].price = 777; db.products[4].name = 'Produto quatro'; });
      await step('client', () => { db.clients.push({ id: 'c2', name: 'Caio Reis', phone: '', debt: 0 }); });
      await step('setting', () => { db.settings.storeName = 'Adega do Centro'; db.settings.servicePct = 12; });
      await step('closing', () => closeCashSession(db.sessions.find((s) => s.id === 'open'), 12345, 12000, currentUser.id, Date.now()));
      await step('audit', () => audit('Conferiu o estoque'));
      await step('delivery', () => {
        const s = db.sales[29000];
        s.delivery = { status: 'pendente', address: 'Rua A, 1' };
        markChanged(s);
      });
      return steps;
    }`);
    assert.deepStrictEqual(r.ok, ['return', 'cancel', 'stock', 'product', 'client', 'setting', 'closing', 'audit', 'delivery']);
    const sends = first.output.text.slice(logFrom).match(/invoke save_\w+/g) || [];
    assert.ok(sends.length >= 10, sends.join());
    assert.ok(sends.every((n) => n === 'invoke save_changes'), sends.join());
    assert.strictEqual(await driver.executeScript('return savedState === window.firstKnown'), true,
      'no save carried the whole document');
  });

  await t.test('an old sale changed in place without its mark is found and stored by the sweep', async () => {
    await driver.executeScript("sweepPasses = 0;");
    await waitPage(driver, 'sweepPasses >= 1');
    await driver.executeScript("db.sales[12].note = 'mudada sem marca';");
    // The pass under way may already be past the sale: the next one starts
    // after the change.
    await waitPage(driver, 'sweepPasses >= 3');
    await settled(driver);
    const stored = storedDocument(await callCommand(driver, 'load_db'));
    assert.strictEqual(stored.sales[12].note, 'mudada sem marca');
  });

  // Bruna's one purchase is among the oldest sales.
  await t.test('the clients screen drawn while the older sales are held back shows their last purchase once they are in', async () => {
    await settled(driver);
    await signInRecentOnly(driver, admin.id, HELD_UNTIL_RELEASED, SALES);
    await driver.executeScript("go('clients')");
    await waitPage(driver, "view === 'clients' && !!document.querySelector('#main .clients-screen [data-history-wait]')");
    const lastBought = `return [...document.querySelectorAll('#main .crm-tbl tbody tr')]
      .find((tr) => tr.textContent.includes('Bruna Lima')).children[2].textContent`;
    assert.strictEqual(await driver.executeScript(lastBought), '…', 'not known while her sale is held back');
    await delayAnswers(driver, 'load_history', 0);
    await waitPage(driver, "historyHolds(-Infinity, ['sales']) && view === 'clients' && !document.querySelector('[data-history-wait]')",
      120000);
    const day = await driver.executeScript("return fmtDay(db.sales.find((s) => s.id === 's5').at)");
    assert.match(day, /^\d\d\/\d\d\/\d{4}$/);
    assert.strictEqual(await driver.executeScript(lastBought), day);
    // The page holds the whole store again, as the restart below compares.
    await driver.executeScript('wholeHistory().catch(() => {})');
    await waitPage(driver, 'historyWhole()', 120000);
  });

  await t.test('after a restart the store holds the page document, record by record', async () => {
    await settled(driver);
    const page = await driver.executeScript('return JSON.parse(JSON.stringify(db))');
    await stop();
    // Read by a program of its own, which signs in and adds nothing.
    const stored = storedByTool(first.dataHome, admin.id);
    assert.strictEqual(stored.sales[12].note, 'mudada sem marca');
    assert.strictEqual(stored.sales[29990].canceled, true);
    assertSameRecords(stored, page);
  });
});
