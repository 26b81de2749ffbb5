// The stock screens in the real web view: an entry with its bill, a loss, a
// single count, a full blind inventory applied over a sale made meanwhile,
// the moves list and its filters, each checked against what the host stored;
// then what a manager and an operator given the stock screen may do there.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { Key } = require('selenium-webdriver');
const { inPage, screenshot } = require('../harness');
const { toastList, lastToast, waitPage, pageValue, startSignedIn, seedOperator, signIn, navKeys, By, storedDoc: stored,
  click, typeInto, dropToasts: clearToasts } = require('../frame-helpers');

const DAY = 86400000;
const MANAGER_PIN = '975310';
const OP_PIN = '135790';
const isoIn = (days) => new Date(Date.now() + days * DAY).toISOString().slice(0, 10);

const PRODUCTS = [
  { id: 'cerv', name: 'Cerveja Lata', barcode: '7890001', category: 'Cerveja', cost: 250, price: 500, stock: -4,
    packSize: 12, minStock: 6, lot: '', expiry: '' },
  { id: 'vinho', name: 'Vinho Tinto', barcode: '7890002', category: 'Vinho', cost: 200, price: 3000, stock: 10,
    minStock: 0, lot: 'VX90', expiry: isoIn(-3) },
  { id: 'gin', name: 'Gin Garrafa', barcode: '7890003', category: 'Destilados', cost: 6000, price: 12000, stock: 2,
    minStock: 0, dose: { productId: 'dose', count: 20 } },
  { id: 'dose', name: 'Dose de Gin', barcode: '7890004', category: 'Destilados', cost: 250, price: 1000, stock: 10,
    minStock: 0 },
  { id: 'kit', name: 'Combo Gin', barcode: '7890005', category: 'Combos', price: 15000, isKit: true,
    kit: [{ id: 'gin', qty: 1 }, { id: 'dose', qty: 2 }] },
];

const text = (expr) => `(${expr} || '').replace(/\\u00a0/g, ' ').replace(/\\s+/g, ' ').trim()`;
const rows = (driver, css) => pageValue(driver,
  `[...document.querySelectorAll('${css}')].map((r) => [...r.cells].map((c) => ${text('c.innerText')}))`);
const STOCK_ROWS = '.stock-screen tbody tr[data-id]';
const INV_ROWS = '.inv-tbl tbody tr:not(.hidden)';
const MOVE_ROWS = '.movements-screen tbody tr';
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";

async function setValue(driver, css, value) {
  await driver.executeScript(`const el = document.querySelector(arguments[0]); el.value = arguments[1];
    el.dispatchEvent(new Event('change', { bubbles: true }));`, css, value);
}

async function setInput(driver, css, value) {
  await driver.executeScript(`const el = document.querySelector(arguments[0]); el.value = arguments[1];
    el.dispatchEvent(new Event('input', { bubbles: true }));`, css, value);
}

const productIn = (doc, id) => doc.products.find((p) => p.id === id);
const moveView = (m) => [m.productId, m.qty, m.type, m.cost, m.note, m.supplierId];

async function openStock(driver) {
  await click(driver, '#nav [data-view="stock"]');
  await waitPage(driver, "view === 'stock' && !!document.querySelector('.stock-screen')");
}

async function rowAction(driver, id, action) {
  await click(driver, `.stock-screen tr[data-id="${id}"] [data-action="${action}"]`);
  await waitPage(driver, "!document.querySelector('#modal').classList.contains('hidden')");
}

async function seed(driver) {
  const r = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.suppliers.push({ id: 'sup1', name: 'Distribuidora Sul', phone: '', doc: '' });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(r, { ok: true });
}

test('stock screens as the administrator', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1400, height: 900 });
  await seed(driver);
  await openStock(driver);

  await t.test('the position lists every product with its actions and figures', async () => {
    const cards = await pageValue(driver, text("document.querySelector('.stock-cards').innerText"));
    assert.match(cards, /ITENS CADASTRADOS 5 ABAIXO DO MÍNIMO 1 VALOR EM ESTOQUE \(CUSTO\) R\$ 155,00/i);
    const list = await rows(driver, STOCK_ROWS);
    assert.deepStrictEqual(list.map((r) => r[0]), ['Cerveja Lata 7890001', 'Combo Gin KIT 7890005',
      'Dose de Gin 7890004', 'Gin Garrafa 7890003', 'Vinho Tinto 7890002 · lote VX90']);
    assert.deepStrictEqual(list[1].slice(1), ['2', 'R$ 65,00', '—', 'estoque dos componentes']);
    assert.deepStrictEqual(list[2].slice(1, 3), ['10 +40 em embalagens fechadas', 'R$ 2,50']);
    const actions = (id) => pageValue(driver,
      `[...document.querySelectorAll('tr[data-id="${id}"] [data-action]')].map((b) => b.textContent)`);
    assert.deepStrictEqual(await actions('gin'), ['Abrir garrafa/maço', 'Entrada', 'Contar', 'Perda']);
    assert.deepStrictEqual(await actions('cerv'), ['Entrada', 'Contar', 'Perda']);
    assert.strictEqual(await pageValue(driver,
      "document.querySelector('tr[data-id=\"vinho\"] td:nth-child(4) span').className"), 'bad');
    assert.strictEqual(await pageValue(driver, "document.querySelector('.stock-screen [data-action=\"inventory\"]').textContent"),
      'Inventário completo');
    assert.match(await pageValue(driver, text("document.querySelector('.stock-screen').innerText")), /SEM MOVIMENTAÇÕES\./i);
    await screenshot(driver, 'stock-position');
  });

  await t.test('an entry with a new cost and a bill, then one in boxes', async () => {
    await rowAction(driver, 'cerv', 'entry');
    assert.match(await pageValue(driver, text("document.querySelector('#modal').innerText")),
      /^Entrada de estoque — Cerveja Lata.*Estoque atual: -4 · 1 caixa = 12 un\./i);
    await click(driver, '#stock_entry button[type="submit"]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe a quantidade.', true]);
    await typeInto(driver, '#se_qty', '10');
    await typeInto(driver, '#se_cost', '300');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#se_cost').value"), '3,00');
    await typeInto(driver, '#se_lot', 'L77');
    await setValue(driver, '#se_supplier', 'sup1');
    await setValue(driver, '#se_bill', '1');
    await setValue(driver, '#se_due', '2026-12-30');
    await clearToasts(driver);
    await click(driver, '#stock_entry button[type="submit"]');
    await waitPage(driver, modalHidden);
    // The higher cost also lowers the margin below what it was: the alert follows the entry.
    assert.deepStrictEqual(await toastList(driver), [['+10 un. de Cerveja Lata', false],
      ['Atenção: Cerveja Lata ficou com margem de 40% (era 50%). Preço sugerido: R$ 6,00.', true]]);
    let doc = await stored(driver);
    const p = productIn(doc, 'cerv');
    assert.deepStrictEqual([p.stock, p.cost, p.lastCost, p.lot], [10, 300, 300, 'L77']);
    assert.deepStrictEqual(doc.stockMoves.map(moveView), [['cerv', 10, 'entrada', 300, 'Lote L77', 'sup1']]);
    assert.deepStrictEqual(doc.payables.map(({ id, ...b }) => b), [{ supplierId: 'sup1',
      description: 'Compra: 10 un. de Cerveja Lata', amount: 3000, due: '2026-12-30', paidAt: null }]);
    assert.strictEqual(doc.auditLog[0].action, 'Entrada de 10 un. de Cerveja Lata');

    await rowAction(driver, 'cerv', 'entry');
    await typeInto(driver, '#se_boxes', '2');
    await driver.findElement(By.css('#se_boxes')).sendKeys(Key.ENTER);
    await waitPage(driver, modalHidden);
    doc = await stored(driver);
    assert.deepStrictEqual([productIn(doc, 'cerv').stock, productIn(doc, 'cerv').cost], [34, 300]);
    assert.deepStrictEqual(doc.stockMoves.map(moveView)[1], ['cerv', 24, 'entrada', 300, 'Lote L77', '']);
    assert.strictEqual(doc.payables.length, 1);
    assert.strictEqual((await rows(driver, STOCK_ROWS))[0][1], '34');
  });

  await t.test('a loss larger than the stock, and a single count', async () => {
    await rowAction(driver, 'vinho', 'loss');
    assert.match(await pageValue(driver, text("document.querySelector('#modal').innerText")),
      /^Perda \/ avaria — Vinho Tinto.*Estoque atual: 10/i);
    await typeInto(driver, '#sl_qty', '12');
    await typeInto(driver, '#sl_reason', 'Quebra');
    await click(driver, '#stock_loss button[type="submit"]');
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await lastToast(driver), ['Perda de 12 un. registrada.', false]);

    await rowAction(driver, 'vinho', 'count');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#sa_count').value"), '-2');
    await typeInto(driver, '#sa_count', '-2');
    await click(driver, '#stock_adjust button[type="submit"]');
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await lastToast(driver), ['Estoque ajustado (+2).', false]);
    await rowAction(driver, 'vinho', 'count');
    await typeInto(driver, '#sa_count', '0');
    await click(driver, '#stock_adjust button[type="submit"]');
    assert.deepStrictEqual(await lastToast(driver), ['Sem diferença a ajustar.', false]);
    assert.strictEqual(await pageValue(driver, modalHidden), false);
    await typeInto(driver, '#sa_count', '5');
    await typeInto(driver, '#sa_note', 'Conferido');
    await click(driver, '#stock_adjust button[type="submit"]');
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await lastToast(driver), ['Estoque ajustado (+5).', false]);
    const doc = await stored(driver);
    assert.strictEqual(productIn(doc, 'vinho').stock, 5);
    assert.deepStrictEqual(doc.stockMoves.slice(2).map(moveView), [['vinho', -12, 'perda', 200, 'Quebra', undefined],
      ['vinho', 2, 'ajuste', 200, '', undefined], ['vinho', 5, 'ajuste', 200, 'Conferido', undefined]]);
    assert.deepStrictEqual(doc.auditLog.slice(0, 3).map((a) => a.action), ['Ajustou estoque de Vinho Tinto (+5)',
      'Ajustou estoque de Vinho Tinto (+2)', 'Registrou perda de 12 un. de Vinho Tinto']);
  });

  await t.test('opening a bottle from the stock screen', async () => {
    await rowAction(driver, 'gin', 'bottle');
    await typeInto(driver, '#ob_n', '1');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#ob_units').value"), '20');
    await click(driver, '#bottle_form button[type="submit"]');
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await lastToast(driver), ['1 embalagem(ns) aberta(s): +20 unidade(s).', false]);
    const doc = await stored(driver);
    assert.deepStrictEqual([productIn(doc, 'gin').stock, productIn(doc, 'dose').stock, productIn(doc, 'dose').cost],
      [1, 30, 283]);
  });

  await t.test('a blind full inventory counted, a sale meanwhile, reviewed and applied', async () => {
    await click(driver, '.stock-screen [data-action="inventory"]');
    await waitPage(driver, "view === 'inventory' && !!document.querySelector('#inv_blind')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#inv_blind').checked"), true);
    await click(driver, '.inventory-screen [data-action="start"]');
    await waitPage(driver, "!!document.querySelector('#inv_search')");
    let doc = await stored(driver);
    assert.deepStrictEqual([doc.inventory.category, doc.inventory.blind, doc.inventory.byName, doc.inventory.counts],
      ['', true, 'Ana', {}]);
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('.inv-tbl th')].map((th) => th.textContent)"), ['Produto', 'Contado']);
    assert.strictEqual((await rows(driver, INV_ROWS)).length, 4);

    // A scan of the wine's code jumps to its count; Enter there goes on to the next field.
    await setInput(driver, '#inv_search', 'gin');
    assert.strictEqual((await rows(driver, INV_ROWS)).length, 2);
    await typeInto(driver, '#inv_search', '7890002');
    await driver.findElement(By.css('#inv_search')).sendKeys(Key.ENTER);
    assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.id'), 'vinho');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#inv_search').value"), '');
    assert.strictEqual((await rows(driver, INV_ROWS)).length, 4);
    await driver.switchTo().activeElement().sendKeys('8', Key.ENTER);
    await typeInto(driver, '#inv_search', 'nada disso');
    await driver.findElement(By.css('#inv_search')).sendKeys(Key.ENTER);
    assert.deepStrictEqual(await lastToast(driver), ['Produto não encontrado neste inventário.', true]);
    assert.match(await pageValue(driver, text("document.querySelector('.inventory-screen').innerText")), /NENHUM PRODUTO\./i);
    await setInput(driver, '#inv_search', '');
    await typeInto(driver, '.inv-count[data-id="cerv"]', '30');
    await driver.findElement(By.css('.inv-count[data-id="cerv"]')).sendKeys(Key.ENTER);
    assert.strictEqual(await pageValue(driver, 'document.activeElement.dataset.id'), 'dose');
    await driver.switchTo().activeElement().sendKeys('30', Key.TAB);
    await driver.findElement(By.css('.inv-count[data-id="gin"]')).sendKeys('4', Key.TAB);
    assert.strictEqual(await pageValue(driver, "Object.keys(db.inventory.counts).length"), 4);
    await setValue(driver, '.inv-count[data-id="gin"]', '');
    assert.match(await pageValue(driver, text("document.querySelector('.inv-cards').innerText")), /CONTADOS 3 DE 4/i);
    doc = await stored(driver);
    assert.deepStrictEqual(Object.fromEntries(Object.entries(doc.inventory.counts).map(([k, c]) => [k, [c.n, c.sys]])),
      { vinho: [8, 5], cerv: [30, 34], dose: [30, 30] });

    // Three wines sold while counting: the +3 found applies onto the 2 left.
    await inPage(driver, `async () => {
      applyStockDelta(findProduct('vinho'), -3, { type: 'venda', note: 'Venda #1' });
      save();
      return flushSave();
    }`);
    await click(driver, '.inventory-screen [data-action="review"]');
    await waitPage(driver, "!!document.querySelector('.inv-review')");
    const review = await pageValue(driver, text("document.querySelector('.inv-review').innerText"));
    assert.match(review, /3 contado\(s\) · 2 com diferença · 1 conferem · 1 sem contagem \(não serão alterados\)/);
    assert.match(review, /SOBRAS \(CUSTO\) R\$ 6,00 FALTAS \(CUSTO\) -R\$ 12,00/i);
    assert.deepStrictEqual(await rows(driver, '.inv-review tbody tr'), [['Cerveja Lata', '34', '30', '-4', '-R$ 12,00'],
      ['Vinho Tinto', '5', '8', '+3', 'R$ 6,00']]);
    await screenshot(driver, 'stock-inventory-review');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!!document.querySelector('#inv_blind')");
    assert.deepStrictEqual(await lastToast(driver), ['Inventário concluído: 2 ajuste(s) aplicados.', false]);
    doc = await stored(driver);
    assert.ok(!doc.inventory, JSON.stringify(doc.inventory));
    assert.deepStrictEqual(['cerv', 'vinho', 'dose', 'gin'].map((id) => productIn(doc, id).stock), [30, 5, 30, 1]);
    const stamp = await pageValue(driver, 'fmtDate(Date.now()).split(",")[0]');
    assert.deepStrictEqual(doc.stockMoves.slice(-2).map(moveView), [['cerv', -4, 'ajuste', 300, `Inventário ${stamp}`, undefined],
      ['vinho', 3, 'ajuste', 200, `Inventário ${stamp}`, undefined]]);
    assert.deepStrictEqual(doc.auditLog.slice(0, 2).map((a) => a.action),
      ['Aplicou o inventário: 2 ajuste(s), 3 contado(s)', 'Iniciou o inventário']);
  });

  await t.test('the moves list with its filters', async () => {
    await inPage(driver, "async () => { go('movements'); }");
    await waitPage(driver, "!!document.querySelector('.movements-screen')");
    const cards = () => pageValue(driver, text("document.querySelector('.mv-cards').innerText"));
    assert.match(await cards(), /REGISTROS 10 ENTRADAS \(UN\.\) 34 PERDAS \(UN\.\) 12/i);
    const list = await rows(driver, MOVE_ROWS);
    assert.deepStrictEqual(list[list.length - 1].slice(1), ['Cerveja Lata', 'Entrada', '+10', 'R$ 3,00',
      'Distribuidora Sul', 'Lote L77']);
    await setValue(driver, '#mv_type', 'perda');
    assert.deepStrictEqual((await rows(driver, MOVE_ROWS)).map((r) => r.slice(1, 4)),
      [['Vinho Tinto', 'Perda/avaria', '-12']]);
    await setValue(driver, '#mv_type', 'todos');
    await driver.findElement(By.css('#mv_product')).sendKeys('ceRV');
    assert.strictEqual(await pageValue(driver, 'document.activeElement.id'), 'mv_product');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#mv_product').value"), 'ceRV');
    assert.match(await cards(), /REGISTROS 3 /i);
    await screenshot(driver, 'stock-movements');
    await setValue(driver, '#mv_from', isoIn(1));
    await setValue(driver, '#mv_to', isoIn(0));
    assert.match(await pageValue(driver, text("document.querySelector('.movements-screen').innerText")), /SEM MOVIMENTAÇÕES\./i);
  });
});

async function switchUser(driver, id, pin) {
  await inPage(driver, 'async () => { await logout(); }');
  await signIn(driver, id, pin);
}

test('stock screens as a manager and as an operator', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1400, height: 900 });
  await seed(driver);
  await seedOperator(driver, { id: 'ger1', name: 'Gil', role: 'gerente', commissionPct: 0 }, MANAGER_PIN);
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
  const r = await inPage(driver, `async () => {
    db.settings.permissions = { operador: ['dash', 'pdv', 'cash', 'stock', 'movements', 'inventory'] };
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(r, { ok: true });

  await t.test('the manager records a loss and runs a whole inventory', async () => {
    await switchUser(driver, 'ger1', MANAGER_PIN);
    await openStock(driver);
    assert.match(await pageValue(driver, text("document.querySelector('.stock-cards').innerText")), /VALOR EM ESTOQUE/i);
    await rowAction(driver, 'gin', 'loss');
    await typeInto(driver, '#sl_qty', '1');
    await click(driver, '#stock_loss button[type="submit"]');
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await lastToast(driver), ['Perda de 1 un. registrada.', false]);

    await click(driver, '.stock-screen [data-action="inventory"]');
    await waitPage(driver, "!!document.querySelector('#inv_cat')");
    assert.deepStrictEqual(await pageValue(driver, "[...document.querySelectorAll('#inv_cat option')].map((o) => o.textContent)"),
      ['Todos os produtos', 'Cerveja', 'Combos', 'Destilados', 'Vinho']);
    await setValue(driver, '#inv_cat', 'Destilados');
    await click(driver, '#inv_blind');
    await click(driver, '.inventory-screen [data-action="start"]');
    await waitPage(driver, "!!document.querySelector('#inv_search')");
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('.inv-tbl th')].map((th) => th.textContent)"), ['Produto', 'Sistema', 'Contado', 'Diferença']);
    await driver.findElement(By.css('.inv-count[data-id="gin"]')).sendKeys('3', Key.TAB);
    assert.deepStrictEqual((await rows(driver, INV_ROWS)).map((row) => row.slice(1, 2).concat(row.slice(3))),
      [['10', '—'], ['1', '+2']]);
    await click(driver, '.inventory-screen [data-action="review"]');
    await waitPage(driver, "!!document.querySelector('.inv-review')");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!!document.querySelector('#inv_blind')");
    assert.deepStrictEqual(await lastToast(driver), ['Inventário concluído: 1 ajuste(s) aplicados.', false]);
    const doc = await stored(driver);
    assert.ok(!doc.inventory);
    assert.strictEqual(productIn(doc, 'gin').stock, 3);
    assert.deepStrictEqual(doc.stockMoves.map((m) => [m.productId, m.qty, m.type]), [['gin', -1, 'perda'], ['gin', 2, 'ajuste']]);
    assert.deepStrictEqual(doc.auditLog.slice(0, 3).map((a) => [a.name, a.action]), [
      ['Gil', 'Aplicou o inventário: 1 ajuste(s), 1 contado(s)'], ['Gil', 'Iniciou o inventário'],
      ['Gil', 'Registrou perda de 1 un. de Gin Garrafa']]);
  });

  await t.test('the manager exports a count sheet, then discards a count', async () => {
    await click(driver, '.inventory-screen [data-action="start"]');
    await waitPage(driver, "!!document.querySelector('#inv_search')");
    await driver.findElement(By.css('.inv-count[data-id="vinho"]')).sendKeys('7', Key.TAB);
    await clearToasts(driver);
    await click(driver, '.inventory-screen [data-action="csv"]');
    await waitPage(driver, "!!document.querySelector('#toast .toast')");
    const [saved, isErr] = await lastToast(driver);
    assert.strictEqual(isErr, false, saved);
    const file = saved.replace(/^Arquivo salvo em: /, '');
    assert.match(file, /folha-de-contagem\.csv$/);
    assert.strictEqual(fs.readFileSync(file, 'utf8'), 'Produto;Codigo;Categoria;Contado\r\n' +
      'Cerveja Lata;7890001;Cerveja;\r\nDose de Gin;7890004;Destilados;\r\nGin Garrafa;7890003;Destilados;\r\n' +
      'Vinho Tinto;7890002;Vinho;7');

    await click(driver, '.inventory-screen [data-action="cancel"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    assert.match(await pageValue(driver, text("document.querySelector('#modal').innerText")),
      /Descartar este inventário\? As contagens feitas serão perdidas e o estoque não será alterado\./);
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!!document.querySelector('#inv_blind')");
    const doc = await stored(driver);
    assert.ok(!doc.inventory);
    assert.strictEqual(productIn(doc, 'vinho').stock, 10);
    assert.deepStrictEqual(doc.auditLog.slice(0, 2).map((a) => a.action), ['Cancelou o inventário', 'Iniciou o inventário']);
  });

  await t.test('an operator sees no costs, no inventory, and the host keeps the stock', async () => {
    await switchUser(driver, 'op1', OP_PIN);
    assert.ok((await navKeys(driver)).includes('stock'));
    await openStock(driver);
    const page = await pageValue(driver, text("document.querySelector('.stock-screen').innerText"));
    assert.doesNotMatch(page, /CUSTO|R\$/i);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.stock-screen [data-action=\"inventory\"]')"), false);
    await inPage(driver, "async () => { go('movements'); }");
    assert.notStrictEqual(await pageValue(driver, 'view'), 'movements');
    await openStock(driver);

    await rowAction(driver, 'vinho', 'entry');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#se_cost').placeholder"), '');
    await typeInto(driver, '#se_qty', '6');
    await click(driver, '#stock_entry button[type="submit"]');
    // The form closes, and the host's refusal opens a dialog that stays
    // until it is read.
    const said = await waitPage(driver, "document.querySelector('#modal [data-refusal]') && document.querySelector('#modal').innerText");
    assert.match(said, /Sem permissão para alterar movimentações de estoque\.\s+A alteração recusada foi desfeita/);
    assert.deepStrictEqual(await lastToast(driver), ['Sem permissão para alterar movimentações de estoque.', true]);
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, modalHidden);
    await waitPage(driver, "findProduct('vinho').stock === 10");
    const doc = await stored(driver);
    assert.strictEqual(productIn(doc, 'vinho').stock, 10);
    assert.strictEqual(doc.stockMoves.length, 2);
    assert.strictEqual(await pageValue(driver, "document.querySelector('tr[data-id=\"vinho\"] td:nth-child(2)').innerText"), '10');
  });
});
