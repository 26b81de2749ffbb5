// Held sales and tables in the real web view: holding and resuming a sale,
// opening a table, moving it, and its items surviving a reload.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, callCommand, storedDocument, screenshot } = require('../harness');
const { lastToast, waitPage, pageValue, startSignedIn, seedShop, settled, resizeWindow, By } = require('../frame-helpers');

const PRODUCTS = [
  { id: 'p1', name: 'Cerveja Artesanal IPA', barcode: '7891234567895', price: 1290, stock: 40, minStock: 0 },
  { id: 'p3', name: 'Água mineral com gás', barcode: '7890000000011', price: 350, stock: 100, minStock: 0 },
];

const SHOP = {
  products: PRODUCTS,
  users: [{ id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }],
  settings: { tablesCount: 6 },
};

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const held = (driver) => pageValue(driver,
  'db.heldSales.map((h) => [h.label, h.table || 0, h.items.map((i) => [i.id, i.qty])])');
const texts = (driver, sel) => pageValue(driver,
  `[...document.querySelectorAll(${JSON.stringify(sel)})].map((e) => e.textContent.replace(/\\u00a0/g, ' '))`);
const clear = (driver) => inPage(driver, 'async () => { clearToasts(); }');

async function openView(driver, key, ready) {
  await driver.findElement(By.css(`#nav [data-view="${key}"]`)).click();
  await waitPage(driver, `view === '${key}' && !!document.querySelector(${JSON.stringify(ready)})`);
}

async function ringUp(driver, query) {
  const q = await driver.findElement(By.css('#q'));
  await q.sendKeys(query, Key.ENTER);
}

// F8, then the hold dialog: its table list, a name, and Enter in the name.
async function holdWithF8(driver, nick) {
  await driver.findElement(By.css('#q')).sendKeys(Key.F8);
  await waitPage(driver, "!!document.querySelector('#modal #hs_nick')");
  const dialog = {
    title: await pageValue(driver, "document.querySelector('#modal h2').textContent"),
    tables: await texts(driver, '#hs_table option'),
    chosen: await pageValue(driver, "document.querySelector('#hs_table').value"),
  };
  await driver.findElement(By.css('#hs_nick')).sendKeys(nick, Key.ENTER);
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
  return dialog;
}

const cardClasses = (driver) => pageValue(driver,
  "[...document.querySelectorAll('.tables-map .table-card')].map((c) => [c.dataset.table, c.classList[1]])");

test('held sales and tables', async (t) => {
  const { driver, admin } = await startSignedIn(t);
  await seedShop(driver, admin.id, SHOP);
  await openView(driver, 'pdv', '#q');

  await t.test('F8 holds the sale under a name; the panel resumes it', async () => {
    await ringUp(driver, '2*cerveja');
    const dialog = await holdWithF8(driver, 'João balcão');
    assert.deepStrictEqual(dialog, {
      title: 'Suspender venda',
      tables: ['Sem mesa', 'Mesa 1', 'Mesa 2', 'Mesa 3', 'Mesa 4', 'Mesa 5', 'Mesa 6'],
      chosen: '0',
    });
    assert.deepStrictEqual(await held(driver), [['João balcão', 0, [['p1', 2]]]]);
    assert.deepStrictEqual(await cartItems(driver), []);
    assert.deepStrictEqual(await lastToast(driver), ['Venda suspensa (comanda salva).', false]);
    assert.deepStrictEqual(await texts(driver, '[data-action="held"]'), ['Comandas (1) (F9)']);

    await driver.findElement(By.css('[data-action="held"]')).click();
    await waitPage(driver, "!!document.querySelector('.pdv-held .held-item')");
    assert.deepStrictEqual(await texts(driver, '.pdv-held .held-label'), ['João balcão']);
    assert.deepStrictEqual(await texts(driver, '.pdv-held .held-total'), ['R$ 25,80']);
    assert.deepStrictEqual(await texts(driver, '.pdv-held .held-preview'), ['2× Cerveja Artesanal IPA']);
    assert.deepStrictEqual(await texts(driver, '.pdv-held .held-meta'), ['agora · por Ana']);
    await driver.findElement(By.css('.pdv-held [data-action="heldResume"]')).click();
    // The tab stays stored while it is served, out of the panel.
    await waitPage(driver, 'db.heldSales.length === 1 && db.heldSales[0].inService === true');
    assert.deepStrictEqual(await cartItems(driver), [['p1', 2]]);
    assert.strictEqual(await pageValue(driver, 'cart.nick'), 'João balcão');
    assert.deepStrictEqual(await lastToast(driver), ['Comanda retomada.', false]);
    assert.deepStrictEqual(await texts(driver, '.pdv-held .empty'), ['Nenhuma comanda em espera.']);
    await driver.findElement(By.css('.pdv-held [data-action="heldClose"]')).click();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.pdv-held')"), false);
  });

  await t.test('a free table opens only with an empty cart, and F8 keeps the sale on it', async () => {
    await openView(driver, 'tables', '.tables-map');
    await clear(driver);
    await driver.findElement(By.css('.table-card[data-table="3"]')).click();
    assert.deepStrictEqual(await lastToast(driver),
      ['Há uma venda em andamento no PDV. Finalize ou suspenda antes de abrir uma mesa.', true]);
    assert.strictEqual(await pageValue(driver, 'view'), 'tables');

    // The counter starts empty: the tab taken up above is paid off the books
    // (emptying the cart alone would put it back to waiting).
    await inPage(driver, "async () => { db.heldSales = db.heldSales.filter((h) => h.id !== cart.heldId); " +
      "cart.items = []; cart.nick = ''; cart.heldId = ''; clearToasts(); go('tables'); }");
    await driver.findElement(By.css('.table-card[data-table="3"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    assert.strictEqual(await pageValue(driver, 'cart.table'), 3);
    assert.deepStrictEqual(await lastToast(driver), ['Mesa 3 aberta. Lance os itens e use F8 para guardar.', false]);
    assert.deepStrictEqual(await texts(driver, '.pdv-table'), ['Mesa 3 ']);
    await ringUp(driver, '3*agua');

    // While rung up at the counter, the map shows the table in service.
    await openView(driver, 'tables', '.tables-map');
    assert.deepStrictEqual(await texts(driver, '.table-card[data-table="3"]'), ['Mesa 3R$ 10,50Em atendimento no PDV']);
    await driver.findElement(By.css('.table-card[data-table="3"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");

    const dialog = await holdWithF8(driver, 'Aniversário');
    assert.deepStrictEqual([dialog.chosen, dialog.tables.length], ['3', 7]);
    assert.deepStrictEqual(await held(driver), [['Mesa 3 · Aniversário', 3, [['p3', 3]]]]);
    assert.strictEqual(await pageValue(driver, 'cart.table'), 0);
  });

  await t.test('the map shows the occupied table; its dialog moves it to a free one', async () => {
    await inPage(driver, `async () => {
      db.heldSales.push({ id: 'old', at: Date.now() - 45 * 60000, userId: 'op1', nick: '', label: 'Mesa 1',
        table: 1, items: [{ id: 'p1', qty: 1 }], discountRaw: '', clientId: '', delivery: false, address: '',
        feeRaw: '', zoneId: '', delivererId: '', dphone: '', district: '', service: false, cod: false });
      save();
    }`);
    await openView(driver, 'tables', '.tables-map');
    assert.deepStrictEqual(await texts(driver, '.tables-summary'), ['2 ocupada(s) de 6 · em aberto R$ 23,40']);
    assert.deepStrictEqual(await cardClasses(driver),
      [['1', 'held'], ['2', 'free'], ['3', 'held'], ['4', 'free'], ['5', 'free'], ['6', 'free']]);
    assert.deepStrictEqual(await texts(driver, '.table-card[data-table="3"]'), ['Mesa 3R$ 10,503 itens · agoraAniversário']);
    assert.strictEqual(await pageValue(driver, "document.querySelector('.table-card[data-table=\"1\"]').classList.contains('warn')"), true);

    await driver.findElement(By.css('.table-card[data-table="3"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal #tb_move')");
    assert.deepStrictEqual(await texts(driver, '#modal h2'), ['Mesa 3 · Aniversário×']);
    assert.deepStrictEqual(await texts(driver, '#modal p'),
      ['3 item(ns) · R$ 10,50. Retome para lançar mais itens ou fechar a conta.']);
    assert.deepStrictEqual(await texts(driver, '#tb_move option'), ['Escolha a mesa', 'Mesa 2', 'Mesa 4', 'Mesa 5', 'Mesa 6']);
    await clear(driver);
    await screenshot(driver, 'tables-dialog-1280x800');
    await driver.findElement(By.css('#tb_move option[value="5"]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Comanda transferida para a mesa 5.', false]);
    assert.deepStrictEqual(await held(driver), [['Mesa 5 · Aniversário', 5, [['p3', 3]]], ['Mesa 1', 1, [['p1', 1]]]]);
    assert.deepStrictEqual(await cardClasses(driver),
      [['1', 'held'], ['2', 'free'], ['3', 'free'], ['4', 'free'], ['5', 'held'], ['6', 'free']]);
    await settled(driver);
    await clear(driver);
    await screenshot(driver, 'tables-1280x800');
  });

  await t.test('the tables and their items survive a reload, because they are stored', async () => {
    await driver.navigate().refresh();
    await waitPage(driver, "typeof currentUser !== 'undefined' && !!currentUser && view === 'dash'");
    await openView(driver, 'tables', '.tables-map');
    assert.deepStrictEqual(await held(driver), [['Mesa 5 · Aniversário', 5, [['p3', 3]]], ['Mesa 1', 1, [['p1', 1]]]]);
    assert.deepStrictEqual(await texts(driver, '.table-card[data-table="5"] .tc-total'), ['R$ 10,50']);
    const doc = storedDocument(await callCommand(driver, 'load_db'));
    assert.deepStrictEqual(doc.heldSales.map((h) => [h.table, h.items]), [[5, [{ id: 'p3', qty: 3 }]], [1, [{ id: 'p1', qty: 1 }]]]);
  });

  await t.test('resuming a table from its dialog brings it to the counter; deleting frees it', async () => {
    await driver.findElement(By.css('.table-card[data-table="1"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal [data-action=\"remove\"]')");
    await driver.findElement(By.css('#modal [data-action="remove"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    assert.deepStrictEqual(await texts(driver, '#modal p'),
      ['Excluir a comanda da mesa 1 (1 item(ns))? Isso não pode ser desfeito.']);
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, 'db.heldSales.length === 1');
    assert.strictEqual(await pageValue(driver, "document.querySelector('.table-card[data-table=\"1\"]').classList[1]"), 'free');

    await driver.findElement(By.css('.table-card[data-table="5"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal [data-action=\"resume\"]')");
    await driver.findElement(By.css('#modal [data-action="resume"]')).click();
    await waitPage(driver, "view === 'pdv' && cart.heldId !== ''");
    assert.deepStrictEqual([await pageValue(driver, 'cart.table'), await cartItems(driver)], [5, [['p3', 3]]]);
    assert.deepStrictEqual(await texts(driver, '.pdv-table'), ['Mesa 5 Aniversário']);
  });

  await t.test('without tables the screen says how to configure them', async () => {
    await inPage(driver, "async () => { cart.items = []; cart.table = 0; db.settings.tablesCount = 0; go('tables'); }");
    assert.deepStrictEqual(await texts(driver, '.tables-none p'),
      ['Nenhuma mesa configurada.', 'Informe a quantidade em Ajustes → Mesas.']);
    assert.deepStrictEqual(await texts(driver, '.tables-none [data-action="configTables"]'), ['Configurar mesas']);
    await driver.findElement(By.css('[data-action="configTables"]')).click();
    assert.strictEqual(await pageValue(driver, 'view'), 'settings');
  });

  await t.test('the panel marks long waits', async () => {
    await inPage(driver, `async () => {
      const base = { userId: 'op1', nick: '', items: [{ id: 'p1', qty: 1 }], delivery: false };
      // Only these three wait (a tab emptied above went back to waiting).
      db.heldSales = [];
      cart = emptyCart();
      db.heldSales.push({ ...base, id: 'a', at: Date.now() - 130 * 60000, label: 'Mesa 2', table: 2 },
        { ...base, id: 'b', at: Date.now() - 40 * 60000, label: 'Rita', delivery: true, district: 'Centro' },
        { ...base, id: 'c', at: Date.now() - 60000, label: 'Consumidor final', items: [{ id: 'p3', qty: 12 }, { id: 'p1', qty: 2 }] });
      heldOpen = true; clearToasts(); go('pdv');
    }`);
    const rows = await pageValue(driver,
      "[...document.querySelectorAll('.pdv-held .held-item')].map((e) => [e.dataset.held, e.className])");
    assert.deepStrictEqual(rows, [['a', 'held-item bad'], ['b', 'held-item warn'], ['c', 'held-item']]);
    assert.deepStrictEqual(await texts(driver, '.pdv-held .held-meta'),
      ['há 2 h 10 min · por Beto', 'há 40 min · por Beto · Centro', 'há 1 min · por Beto']);
    await screenshot(driver, 'held-panel-1280x800');
    await resizeWindow(driver, { width: 960, height: 600 });
    await inPage(driver, "async () => { go('pdv'); }");
    const width = await pageValue(driver, "document.querySelector('.pdv-held').getBoundingClientRect().width");
    assert.ok(width >= 200, `panel ${width}px wide`);
    await screenshot(driver, 'held-panel-960x600');
    await inPage(driver, "async () => { db.settings.tablesCount = 12; go('tables'); }");
    await screenshot(driver, 'tables-960x600');
  });
});
