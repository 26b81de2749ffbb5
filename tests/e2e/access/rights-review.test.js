// Screen rights against the host's save rules in the real web view: each
// screen a manager or an operator gets by default does its normal save as
// that role, and the host stores it (or refuses it where the rules say so);
// a manager without the cost act and an operator see no cost figure on
// the screens they may open.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage, callCommand } = require('../harness');
const { ADMIN_PIN, startSignedIn, seedOperator, signIn, storedDoc, settled } = require('../frame-helpers');

const PIN = '246813';
const NOW = Date.now();
const FIXTURE = {
  products: [
    { id: 'p1', name: 'Cerveja Lata 350ml', barcode: '7890000000011', category: 'Cervejas', brand: 'Marca A',
      price: 500, cost: 300, stock: 50, minStock: 0, packSize: 1 },
    { id: 'b1', name: 'Vodka Garrafa 1L', barcode: '7890000000028', category: 'Destilados', brand: '',
      price: 6000, cost: 3000, stock: 5, minStock: 0, packSize: 1, dose: { productId: 'd1', count: 20 } },
    { id: 'd1', name: 'Dose de Vodka', barcode: '', category: 'Doses', brand: '',
      price: 800, cost: 0, stock: 0, minStock: 0, packSize: 1 },
  ],
  clients: [{ id: 'c1', name: 'Carla Souza', phone: '', doc: '', birth: '', address: '', district: '', city: '' }],
  suppliers: [{ id: 's1', name: 'Distribuidora Sul', doc: '', phone: '' }],
  payables: [{ id: 'pay1', supplierId: 's1', description: 'Boleto', amount: 10000, due: '2026-12-20', paidAt: null }],
  deliverers: [{ id: 'dv1', name: 'Caio' }],
  deliveryZones: [{ id: 'z1', name: 'Centro', fee: 500 }],
  heldSales: [{ id: 'h1', table: 1, nick: '', label: 'Mesa 1', at: NOW, userId: '',
    items: [{ id: 'p1', name: 'Cerveja Lata 350ml', price: 500, qty: 2 }] }],
  sales: [
    { id: 'v1', number: 1, at: NOW - 3600000, items: [{ id: 'p1', name: 'Cerveja Lata 350ml', price: 500, cost: 300, qty: 2 }],
      subtotal: 1000, discount: 0, total: 1000, payments: [{ method: 'dinheiro', amount: 1000 }],
      delivery: { address: 'Rua A, 1', status: 'pendente' } },
    { id: 'v2', number: 2, at: NOW - 1800000, items: [{ id: 'p1', name: 'Cerveja Lata 350ml', price: 500, cost: 300, qty: 4 }],
      subtotal: 2000, discount: 0, total: 2000, payments: [{ method: 'dinheiro', amount: 2000 }],
      delivery: { address: 'Rua B, 2', status: 'entregue', delivererId: 'dv1', deliverer: 'Caio', cod: true } },
  ],
};

// A normal save per screen, as the screen's own functions make it: "act" runs
// in the page and changes the document; "stored" checks what the host kept.
// "refused" is the host's answer the rules require (a refusal text start).
const MANAGER_CASES = [
  { name: 'categories: add a category', act: "namesAdd(db, 'categories', 'Vinhos'); save();",
    stored: (d) => d.categories.includes('Vinhos') },
  { name: 'brands: add a brand', act: "namesAdd(db, 'brands', 'Marca B'); save();",
    stored: (d) => d.brands.includes('Marca B') },
  { name: 'pricing: price adjustment', act: "findProduct('p1').price = 550; save();",
    stored: (d) => d.products.find((p) => p.id === 'p1').price === 550 },
  { name: 'import: new product with its stock move and counter',
    act: "db.products.push({ id: 'p9', name: 'Suco 1L', barcode: '', category: 'Sucos', brand: '', price: 900, cost: 400," +
      " stock: 0, minStock: 0, packSize: 1 }); applyStockDelta(findProduct('p9'), 6, { type: 'entrada', note: 'Importação' });" +
      " db.counters.barcode = (Number(db.counters.barcode) || 0) + 1; db.lastImport = { at: Date.now(), products: ['p9'] }; save();",
    stored: (d) => d.products.some((p) => p.id === 'p9') && d.lastImport },
  { name: 'receive: stock entry, bill, invoice map',
    act: "applyStockDelta(findProduct('p1'), 24, { type: 'entrada', note: 'NF 10' }); findProduct('p1').cost = 310;" +
      " db.payables.push({ id: 'pay2', supplierId: 's1', description: 'NF 10', amount: 7440, due: '2026-12-30', paidAt: null });" +
      " db.nfeMap = { 'x:1': 'p1' }; db.nfeImported = [{ chave: '1', number: '10', supplierId: 's1', total: 7440, at: Date.now() }]; save();",
    stored: (d) => d.payables.some((p) => p.id === 'pay2') && d.nfeMap['x:1'] === 'p1' },
  { name: 'suppliers: new supplier', act: "db.suppliers.push({ id: 's2', name: 'Bebidas Norte', doc: '', phone: '' }); save();",
    stored: (d) => d.suppliers.some((s) => s.id === 's2') },
  { name: 'pagar: pay a bill', act: "db.payables.find((p) => p.id === 'pay1').paidAt = Date.now(); save();",
    stored: (d) => !!d.payables.find((p) => p.id === 'pay1').paidAt },
  { name: 'settings: the general card',
    act: "go('settings'); document.querySelector('#s_name').value = 'Adega Gerente';" +
      " document.querySelector('[data-action=\"saveSettings\"]').click();",
    stored: (d) => d.settings.storeName === 'Adega Gerente' },
  { name: 'deliveries: zones and couriers',
    act: "db.deliveryZones = [...db.deliveryZones, { id: 'z2', name: 'Vila Nova', fee: 700 }];" +
      " db.deliverers = [...db.deliverers, { id: 'dv2', name: 'Duda' }]; save();",
    stored: (d) => d.deliveryZones.length === 2 && d.deliverers.length === 2 },
];

const OPERATOR_CASES = [
  { name: 'deliveries: next status',
    act: "go('deliveries'); document.querySelector('[data-action=\"next\"][data-id=\"v1\"]').click();",
    stored: (d) => d.sales.find((s) => s.id === 'v1').delivery.status === 'em rota' },
  { name: 'deliveries: courier', act: "const v1 = db.sales.find((s) => s.id === 'v1'); setDeliveryCourier(db, v1.delivery, 'dv1'); markChanged(v1); save();",
    stored: (d) => d.sales.find((s) => s.id === 'v1').delivery.deliverer === 'Caio' },
  { name: 'deliveries: settlement with the courier',
    act: "go('deliveries'); registerSettlement('Caio', codToSettle('Caio'), 2000, document.querySelector('#main'));",
    stored: (d) => d.sales.find((s) => s.id === 'v2').delivery.settled.owed === 2000 },
  { name: 'tables: move a table', act: "go('tables'); transferTable(1, 3);",
    stored: (d) => d.heldSales.find((h) => h.id === 'h1').table === 3 },
  { name: 'clients: new client', act: "db.clients.push({ id: 'c2', name: 'Davi Lima', phone: '' }); save();",
    stored: (d) => d.clients.some((c) => c.id === 'c2') },
  { name: 'cash: open the drawer',
    act: "db.sessions.push(newCashSession(uid(), 10000, currentUser.id, Date.now())); save();",
    stored: (d) => d.sessions.some((s) => !s.closedAt) },
  { name: 'cash: bleed', act: "openSession().moves.push(cashMoveRecord('sangria', 2000, 'Troco', currentUser.id, Date.now())); save();",
    stored: (d) => d.sessions.some((s) => s.moves.length === 1) },
  { name: 'cash: close', act: "closeCashSession(openSession(), 8000, 8000, currentUser.id, Date.now()); save();",
    stored: (d) => d.sessions.every((s) => s.closedAt) },
  // Opening a package at the counter writes "abertura" moves and averages
  // the dose's cost: the host takes both from an operator.
  { name: 'pdv: open a package at the counter', act: "openBottles(findProduct('b1'), 1); save();",
    stored: (d) => d.products.find((p) => p.id === 'b1').stock === 4 && d.stockMoves.some((m) => m.type === 'abertura') },
];

async function signInAs(driver, id, pin = PIN) {
  await callCommand(driver, 'logout');
  await driver.navigate().refresh();
  await signIn(driver, id, pin);
}

// Runs "c" as the signed-in operator: the host's answer (true or the
// refusal text) and whether the stored document passes its check.
async function runCase(driver, c) {
  const r = await inPage(driver, `async () => {
    clearToasts();
    ${c.act}
    const ok = await flushSave();
    // A refusal is told in an error toast.
    while (!ok && !document.querySelector('#toast .toast.err')) await new Promise((res) => setTimeout(res, 20));
    const errs = [...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent);
    return ok ? true : errs.join(' | ');
  }`);
  assert.ok('ok' in r, `${c.name}: ${JSON.stringify(r)}`);
  await settled(driver);
  const doc = await storedDoc(driver);
  return { answer: r.ok, kept: !!c.stored(doc) };
}

async function runCases(driver, cases) {
  const seen = [];
  for (const c of cases) {
    const { answer, kept } = await runCase(driver, c);
    const want = c.refused ? `refused ${c.refused}` : 'stored';
    const got = answer === true ? 'stored' : `refused ${answer}`;
    seen.push({ name: c.name, ok: (c.refused ? got.startsWith(want) : got === want) && kept, got });
  }
  assert.deepStrictEqual(seen.filter((s) => !s.ok), []);
}

// Screens the signed-in operator may open that show a cost, a margin or a
// profit: a column of them, or a line with one next to an amount or a
// percentage (explanations and settings fields name them without a figure).
async function costLeaks(driver) {
  const r = await inPage(driver, `async () => {
    const out = [];
    for (const key of Object.keys(VIEWS).filter((k) => can(k))) {
      go(key);
      // The host answers the screen's own calls before this later one; one
      // more turn of the event loop lets in what they draw.
      await invoke('session_user', {});
      await new Promise((res) => setTimeout(res, 0));
      const main = document.querySelector('#main');
      const word = /custo|margem|lucro/i;
      const heads = [...main.querySelectorAll('th')].map((th) => th.innerText).filter((x) => word.test(x));
      const lines = main.innerText.split('\\n').filter((x) => word.test(x) && /R\\$\\s?\\d|\\d\\s?%/.test(x));
      for (const hit of [...heads, ...lines]) out.push(key + ': ' + hit.trim().slice(0, 80));
    }
    go('dash');
    return out;
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
  return r.ok;
}

// Dialogs of the stock screen that speak of costs: what they show (toasts
// and the dialog's text) is searched for a cost or a margin.
const COST_DIALOGS = [
  { name: 'stock entry with a new cost (margin warning)',
    act: "go('stock'); stockEntryForm(findProduct('p1')); document.querySelector('#se_qty').value = '2';" +
      " document.querySelector('#se_cost').value = '9,00'; document.querySelector('#se_qty').form.requestSubmit();" +
      ' await flushSave();' },
  { name: 'opening a package', act: "go('stock'); openBottleForm(findProduct('b1'));" },
];

async function dialogLeaks(driver) {
  const r = await inPage(driver, `async () => {
    const out = [];
    const cases = [${COST_DIALOGS.map((c) => `[${JSON.stringify(c.name)}, async () => { ${c.act} }]`).join(', ')}];
    for (const [name, act] of cases) {
      clearToasts();
      await act();
      await invoke('session_user', {});
      await new Promise((res) => setTimeout(res, 0));
      const shown = [...document.querySelectorAll('#toast .toast')].map((e) => e.textContent);
      if (modalOpen()) shown.push(document.querySelector('#modal').innerText);
      const hit = shown.find((x) => /custo|margem|lucro/i.test(x));
      if (hit) out.push(name + ': ' + hit.trim().slice(0, 80));
      closeModal();
    }
    return out;
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
  return r.ok;
}

test('default screens and the host save rules agree per role', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1366, height: 850 });
  const seeded = await inPage(driver, `async () => {
    Object.assign(db, ${JSON.stringify(FIXTURE)});
    db.settings.tablesCount = 6;
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });
  await seedOperator(driver, { id: 'g1', name: 'Gina', role: 'gerente' }, PIN);
  await seedOperator(driver, { id: 'o1', name: 'Otto', role: 'operador' }, PIN);

  await t.test('a manager stores the normal save of every catalog, stock, bills and settings screen', async () => {
    await signInAs(driver, 'g1');
    await runCases(driver, MANAGER_CASES);
  });

  await t.test('an operator stores deliveries, tables, clients, cash and a package opened at the counter', async () => {
    await signInAs(driver, 'o1');
    await runCases(driver, OPERATOR_CASES);
  });

  await t.test('no cost figure for an operator nor for a manager without the cost act', async () => {
    assert.deepStrictEqual(await costLeaks(driver), []);
    await signInAs(driver, admin.id, ADMIN_PIN);
    const acts = await inPage(driver, `async () => {
      db.settings.permissions = { acts: { gerente: ['cancelar', 'devolver'] } };
      save();
      return flushSave();
    }`);
    assert.deepStrictEqual(acts, { ok: true });
    await signInAs(driver, 'g1');
    assert.deepStrictEqual(await costLeaks(driver), []);
    assert.deepStrictEqual(await dialogLeaks(driver), []);
  });
});
