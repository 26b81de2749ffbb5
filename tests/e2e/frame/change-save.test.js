// A store of 30,000 sales in the real program: a sale rung up at the
// counter and a change of every kind of record are each sent as what
// changed; after a restart the stored document is the page's, record by
// record, as the whole-document save stored it.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key, By } = require('selenium-webdriver');
const { startApp, inPage, callCommand, storedDocument } = require('../harness');
const { seedAdmin, signIn, ADMIN_PIN, waitPage, settled, payCart } = require('../frame-helpers');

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
      total, change: 0, clientId: '', userId: adminId, payments: [{ method: 'dinheiro', amount: total }] });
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
  let second = null;
  t.after(async () => {
    await first.stop();
    if (second) await second.stop();
  });
  const { driver } = first;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.deepStrictEqual(await inPage(driver, seedScript(admin.id)), { ok: null });
  // Loaded again, as at a sign-in: the page knows what the host stores.
  await driver.navigate().refresh();
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.strictEqual(await driver.executeScript('return db.sales.length'), SALES);
  // Each save the page sends is noted with its size.
  await driver.executeScript(`
    window.sentSaves = [];
    const real = pdvHost.invoke;
    pdvHost.invoke = (name, args) => {
      if (name === 'save_changes' || name === 'save_db') {
        window.sentSaves.push({ name, whole: !!(args && args.whole), bytes: (args.put || args.json || '').length });
      }
      return real.call(pdvHost, name, args);
    };`);

  await t.test('a sale rung up at the counter', async () => {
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
    assert.strictEqual(await driver.executeScript('return db.sales.length'), SALES + 1);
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
    const sent = await driver.executeScript('return window.sentSaves');
    assert.ok(sent.length >= 10, JSON.stringify(sent));
    for (const s of sent) {
      assert.strictEqual(s.name, 'save_changes');
      assert.strictEqual(s.whole, false, 'no save carried the whole document');
      assert.ok(s.bytes < 20000, `a save of ${s.bytes} bytes`);
    }
  });

  await t.test('an old sale changed in place without its mark is found and stored by the sweep', async () => {
    await driver.executeScript("sweepPasses = 0;");
    await waitPage(driver, 'sweepPasses >= 1', 60000);
    await driver.executeScript("db.sales[12].note = 'mudada sem marca';");
    await waitPage(driver, 'sweepPasses >= 2', 60000);
    await settled(driver);
    const stored = storedDocument(await callCommand(driver, 'load_db'));
    assert.strictEqual(stored.sales[12].note, 'mudada sem marca');
  });

  await t.test('after a restart the store holds the page document, record by record', async () => {
    await settled(driver);
    const page = await driver.executeScript('return JSON.parse(JSON.stringify(db))');
    await first.stop();
    second = await startApp({ dataHome: first.dataHome });
    await waitPage(second.driver, "!!document.querySelector('#login_user')");
    await signIn(second.driver, admin.id, ADMIN_PIN);
    const stored = storedDocument(await callCommand(second.driver, 'load_db'));
    assert.strictEqual(stored.sales[12].note, 'mudada sem marca');
    assert.strictEqual(stored.sales[29990].canceled, true);
    assertSameRecords(stored, page);
  });
});
