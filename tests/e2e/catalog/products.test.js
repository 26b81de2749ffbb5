// The products screen in the real web view: the sample catalogue, the
// filter, creating, editing and deleting products and kits through the
// form, and a manager who may not see costs. Each step checks the screen
// and what the host stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { callCommand, inPage, screenshot } = require('../harness');
const { lastToast, resizeWindow, startSignedIn, seedOperator, waitPage, pageValue, signIn, settled, By } = require('../frame-helpers');
const { Key } = require('selenium-webdriver');

const MANAGER_PIN = '135790';
let driver = null;

const nbsp = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
// The table's cells as shown (the empty row and the badges are upper case).
const rows = () => pageValue(driver, nbsp("JSON.stringify([...document.querySelectorAll('.products-screen tbody tr')]" +
  ".map((r) => [...r.cells].map((c) => c.innerText.replace(/\\s+/g, ' ').trim())))")).then(JSON.parse);
const heads = () => pageValue(driver,
  "[...document.querySelectorAll('.products-screen thead th')].map((c) => c.textContent)");
const click = (sel) => driver.findElement(By.css(sel)).click();
const formOpen = () => waitPage(driver, "!!document.querySelector('#product_form')");
const formClosed = () => waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");

async function stored() {
  await settled(driver);
  const r = await callCommand(driver, 'load_db');
  return typeof r.ok === 'string' ? JSON.parse(r.ok) : r.ok;
}

const storedProduct = async (name) => (await stored()).products.find((p) => p.name === name);

async function clearToasts() {
  await driver.executeScript("document.querySelectorAll('#toast .toast').forEach((e) => e.remove());");
}

async function fill(id, value) {
  const el = await driver.findElement(By.css(`#${id}`));
  await el.clear();
  if (value) await el.sendKeys(value);
}

// Sets a select, date or time field and tells the form it changed.
async function setValue(sel, value) {
  await driver.executeScript("const el = document.querySelector(arguments[0]); el.value = arguments[1];" +
    "el.dispatchEvent(new Event('change', { bubbles: true }));", sel, value);
}

async function submit() {
  await clearToasts();
  await click('#product_form button[type="submit"]');
}

// Submits and expects the error toast "msg"; with "field", that field is
// marked and focused.
async function refused(msg, field) {
  await submit();
  assert.deepStrictEqual(await lastToast(driver), [msg, true]);
  if (field) {
    assert.strictEqual(await pageValue(driver, "document.activeElement.id || (document.activeElement.classList.contains('pick-text') " +
      "&& document.activeElement.parentNode.querySelector('input[type=\"hidden\"]').id)"), field);
    assert.strictEqual(await pageValue(driver, `document.querySelector('#${field}').classList.contains('bad')`), true);
  }
  assert.strictEqual(await pageValue(driver, "!!document.querySelector('#product_form')"), true);
}

async function editRow(name) {
  const id = await pageValue(driver, `db.products.find((p) => p.name === ${JSON.stringify(name)}).id`);
  await click(`.products-screen tr[data-id="${id}"] [data-action="edit"]`);
  await formOpen();
  return id;
}

test('products screen', async (t) => {
  const started = await startSignedIn(t);
  driver = started.driver;
  await seedOperator(driver, { id: 'g1', name: 'Gil', role: 'gerente', commissionPct: 0 }, MANAGER_PIN);
  await click('#nav [data-view="products"]');
  await waitPage(driver, "view === 'products' && !!document.querySelector('.products-screen')");

  await t.test('an empty catalogue offers the samples, which fill it once', async () => {
    assert.deepStrictEqual(await heads(), ['Produto', 'Categoria', 'Custo', 'Varejo', 'Atacado', 'Estoque', '']);
    assert.deepStrictEqual(await rows(), [['NENHUM PRODUTO AINDA. CARREGAR EXEMPLOS']]);
    await click('.products-screen [data-action="demo"]');
    await waitPage(driver, "document.querySelectorAll('.products-screen tbody tr[data-id]').length === 8");
    assert.deepStrictEqual(await lastToast(driver), ['Produtos de exemplo carregados.', false]);
    const list = await rows();
    assert.deepStrictEqual(list[0].slice(0, 6), ['Cerveja Lata 350ml 7891000000011 · cx 12', 'Cerveja', 'R$ 2,70',
      'R$ 4,50', 'R$ 3,80 a partir de 12', '96']);
    assert.deepStrictEqual(list.map((r) => r[0].split(' 789')[0]), ['Cerveja Lata 350ml', 'Cerveja Long Neck 355ml',
      'Energético 250ml', 'Gelo 5kg', 'Refrigerante 2L', 'Vinho Tinto Seco 750ml', 'Vodka 1L', 'Whisky 8 anos 1L']);
    assert.deepStrictEqual(list[3].slice(4, 6), ['—', '25']);
    const doc = await stored();
    assert.strictEqual(doc.products.length, 8);
    assert.deepStrictEqual(doc.stockMoves, []);
    assert.strictEqual(doc.products.find((p) => p.name === 'Vinho Tinto Seco 750ml').lot, 'VX90');
    await inPage(driver, 'async () => loadDemo()');
    assert.strictEqual((await stored()).products.length, 8);
  });

  await t.test('the filter ranks like the sales search and survives a redraw', async () => {
    await driver.findElement(By.css('#prod_filter')).sendKeys('cerveja long');
    await waitPage(driver, "document.querySelectorAll('.products-screen tbody tr').length === 1");
    assert.match((await rows())[0][0], /^Cerveja Long Neck/);
    await click('#nav [data-view="dash"]');
    await click('#nav [data-view="products"]');
    await waitPage(driver, "view === 'products' && document.querySelector('#prod_filter').value === 'cerveja long'");
    assert.strictEqual((await rows()).length, 1);
    await fill('prod_filter', 'zzz');
    assert.deepStrictEqual(await rows(), [['NADA ENCONTRADO.']]);
    await fill('prod_filter', '');
    await driver.findElement(By.css('#prod_filter')).sendKeys(' ');
    await waitPage(driver, "document.querySelectorAll('.products-screen tbody tr[data-id]').length === 8");
  });

  await t.test('a new product is refused field by field, then stored with a generated barcode', async () => {
    await click('.products-screen [data-action="add"]');
    await formOpen();
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Novo produto×');
    await refused('Informe o nome.', 'pf_name');
    await fill('pf_name', '  Caipirinha de limão ');
    await refused('Informe o preço de varejo.', 'pf_price');
    await fill('pf_price', '1200');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pf_price').value"), '12,00');
    await fill('pf_wholesalePrice', '1000');
    await refused('Informe a partir de quantas unidades vale o atacado.', 'pf_wholesaleMin');
    await fill('pf_wholesaleMin', '2.5');
    await refused('Atacado a partir de: use um número inteiro de 0 a 9.999.', 'pf_wholesaleMin');
    await fill('pf_wholesaleMin', '6');
    await fill('pf_cost', '450');
    await fill('pf_stock', '5');
    await fill('pf_category', 'Drinque');
    await setValue('#pf_promoKind', 'bundle');
    assert.strictEqual(await pageValue(driver, "document.querySelector('.pf-kind-price').classList.contains('hidden')"), true);
    await fill('pf_promoTake', '3');
    await fill('pf_promoPay', '3');
    await refused('O "pague" deve ser pelo menos 1 e menor que o "leve".');
    await fill('pf_promoPay', '2');
    await setValue('#pf_promoFrom', '18:00');
    await refused('Informe o horário inicial e o final da promoção (ou deixe os dois vazios).');
    await setValue('#pf_promoTo', '22:00');
    await click('#product_form input[name="pf_day"][value="5"]');
    assert.strictEqual((await stored()).products.length, 8, 'nothing stored while refused');
    await submit();
    await formClosed();
    assert.deepStrictEqual(await lastToast(driver), ['Código de barras gerado: 2000000000015', false]);
    const p = await storedProduct('Caipirinha de limão');
    assert.deepStrictEqual(
      [p.barcode, p.category, p.cost, p.price, p.wholesalePrice, p.wholesaleMin, p.packSize, p.stock, p.minStock,
        p.isKit, p.kit, p.dose],
      ['2000000000015', 'Drinque', 450, 1200, 1000, 6, 1, 5, 0, false, [], null]);
    assert.deepStrictEqual(p.promo, { kind: 'bundle', active: true, take: 3, pay: 2, days: [5], from: '18:00',
      to: '22:00', dateFrom: '', dateTo: '' });
    const doc = await stored();
    assert.strictEqual(doc.counters.barcode, 1);
    assert.deepStrictEqual(doc.stockMoves, []);
    const row = (await rows()).find((r) => r[0].startsWith('Caipirinha'));
    assert.strictEqual(row[0], 'Caipirinha de limão LEVE 3 PAGUE 2 2000000000015');
  });

  await t.test('a barcode another product holds is refused', async () => {
    await click('.products-screen [data-action="add"]');
    await formOpen();
    await fill('pf_name', 'Cópia');
    await fill('pf_price', '100');
    await fill('pf_barcode', '7891000000035');
    await refused('Já existe produto com esse código de barras.', 'pf_barcode');
    await click('#product_form [data-close]');
    await formClosed();
    assert.strictEqual((await stored()).products.length, 9);
  });

  await t.test('a kit is stored with its components and without a dose', async () => {
    const ids = await pageValue(driver, "Object.fromEntries(db.products.map((p) => [p.name, p.id]))");
    await click('.products-screen [data-action="add"]');
    await formOpen();
    await fill('pf_name', 'Combo Vodka + Gelo');
    await fill('pf_price', '4500');
    await setValue('#pf_doseId', ids['Gelo 5kg']);
    await fill('pf_doseCount', '');
    await click('#pf_isKit');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pf_doseBox').classList.contains('hidden')"), true);
    // A component is searched as it is typed.
    await driver.findElement(By.css('.prod-kit-row:nth-child(1) .pick-text')).sendKeys('vodka');
    await waitPage(driver, "!!document.querySelector('.prod-kit-row:nth-child(1) .pick-list:not(.hidden)')");
    const kitOptions = await pageValue(driver, "[...document.querySelectorAll('.prod-kit-row:nth-child(1) .pick-item')].map((o) => o.textContent)");
    assert.ok(kitOptions.includes('Vodka 1L'), JSON.stringify(kitOptions));
    // Escape closes the list only, not the form.
    await driver.findElement(By.css('.prod-kit-row:nth-child(1) .pick-text')).sendKeys(Key.ESCAPE);
    await waitPage(driver, "!document.querySelector('.pick-list:not(.hidden)') && !!document.querySelector('#product_form')");
    await setValue('.prod-kit-row:nth-child(1) .pf-kit-id', ids['Vodka 1L']);
    await click('[data-action="kitAdd"]');
    await setValue('.prod-kit-row:nth-child(2) .pf-kit-id', ids['Gelo 5kg']);
    await driver.executeScript("document.querySelector('.prod-kit-row:nth-child(2) .pf-kit-qty').value = '2';");
    await click('[data-action="kitAdd"]');
    await submit();
    await formClosed();
    const kit = await storedProduct('Combo Vodka + Gelo');
    assert.deepStrictEqual([kit.isKit, kit.kit, kit.dose, kit.stock],
      [true, [{ id: ids['Vodka 1L'], qty: 1 }, { id: ids['Gelo 5kg'], qty: 2 }], null, 0]);
    const row = (await rows()).find((r) => r[0].startsWith('Combo'));
    assert.match(row[0], /^Combo Vodka \+ Gelo KIT 2000000000022/);
    assert.deepStrictEqual(row.slice(2, 6), ['R$ 30,00', 'R$ 45,00', '—', '12']);
    assert.deepStrictEqual(await pageValue(driver, `[...document.querySelectorAll('.products-screen tr[data-id="${kit.id}"] button')]
      .map((b) => b.dataset.action)`), ['edit', 'remove'], 'a kit takes goods in on its components only');
  });

  await t.test('on a 1366x768 screen the product form keeps "Salvar" in view', async () => {
    await resizeWindow(driver, { width: 1366, height: 768 });
    assert.deepStrictEqual(await pageValue(driver, '[innerWidth, innerHeight]'), [1366, 768], 'the window took the size');
    await click('.products-screen [data-action="add"]');
    await formOpen();
    const inView = () => pageValue(driver, `(() => {
      const b = [...document.querySelectorAll('#product_form button[type="submit"]')][0];
      const r = b.getBoundingClientRect();
      return r.bottom <= innerHeight && document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === b;
    })()`);
    assert.strictEqual(await inView(), true, 'at the top of the form');
    await driver.executeScript("document.querySelector('#modal .modal-box').scrollTop = 300;");
    assert.strictEqual(await inView(), true, 'scrolled half way');
    await screenshot(driver, 'product-form-1366x768');
    await click('#product_form [data-close]');
    await formClosed();
    await resizeWindow(driver, { width: 1280, height: 800 });
  });

  await t.test('editing sets up doses, refuses a loop and keeps stock and id', async () => {
    await inPage(driver, `async () => {
      db.products.push({ id: 'dz', name: 'Dose de vodka', barcode: 'D1', category: 'Dose', brand: '', cost: 150,
        price: 800, wholesalePrice: 0, wholesaleMin: 0, packSize: 1, stock: 4, minStock: 0, lot: '', expiry: '',
        isKit: false, kit: [], promo: { kind: 'price', active: true, price: 700, days: [] }, dose: null, lastCost: 140 });
      save();
      await flushSave();
      go('products');
    }`);
    const vodka = await editRow('Vodka 1L');
    await setValue('#pf_doseId', 'dz');
    await refused('Informe quantas doses rende cada garrafa.', 'pf_doseCount');
    await fill('pf_doseCount', '20');
    await submit();
    await formClosed();
    const v = await storedProduct('Vodka 1L');
    assert.deepStrictEqual([v.id, v.stock, v.dose], [vodka, 18, { productId: 'dz', count: 20 }]);

    await editRow('Dose de vodka');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#pf_promoPrice').value"), '7,00');
    await setValue('#pf_doseId', vodka);
    await fill('pf_doseCount', '1');
    await refused('Esse produto já gera doses desta garrafa: escolha outro.', 'pf_doseId');
    await setValue('#pf_doseId', '');
    await fill('pf_promoPrice', '');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#pf_stock')"), false);
    await fill('pf_name', 'Dose de vodka 50ml');
    await submit();
    await formClosed();
    const d = await storedProduct('Dose de vodka 50ml');
    assert.deepStrictEqual([d.id, d.stock, d.promo, d.dose, d.lastCost, d.cost], ['dz', 4, null, null, 140, 150]);
  });

  await t.test('deleting asks first and leaves the sales untouched', async () => {
    const id = await pageValue(driver, "db.products.find((p) => p.name === 'Gelo 5kg').id");
    await inPage(driver, `async () => {
      db.sales.push({ id: 's1', number: 1, at: Date.now(), sessionId: '', items: [{ productId: ${JSON.stringify(id)},
        name: 'Gelo 5kg', cost: 400, qty: 1, price: 1000 }], subtotal: 1000, discount: 0, fee: 0, service: 0,
        servicePct: 0, total: 1000, payments: [{ method: 'dinheiro', amount: 1000, installments: 1, feePct: 0 }],
        change: 0, delivery: null, clientId: '', userId: currentUser.id, commissionPct: 0 });
      db.counters.sale = 1;
      save();
      return flushSave();
    }`);
    await click(`.products-screen tr[data-id="${id}"] [data-action="remove"]`);
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    assert.strictEqual(await pageValue(driver, nbsp("document.querySelector('#modal p').textContent")),
      'Excluir "Gelo 5kg"? O histórico de vendas é mantido.');
    await click('#modal [data-close]');
    assert.ok(await pageValue(driver, `!!document.querySelector('.products-screen tr[data-id="${id}"]')`));
    await click(`.products-screen tr[data-id="${id}"] [data-action="remove"]`);
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    await click('#modal [data-ok]');
    await waitPage(driver, `!document.querySelector('.products-screen tr[data-id="${id}"]')`);
    const doc = await stored();
    assert.ok(!doc.products.some((p) => p.id === id));
    assert.strictEqual(doc.sales[0].items[0].productId, id);
    const kit = doc.products.find((p) => p.name === 'Combo Vodka + Gelo');
    assert.strictEqual(kit.kit[1].id, id, 'the kit keeps its reference');
    assert.strictEqual((await rows()).find((r) => r[0].startsWith('Combo'))[5], '0 BAIXO');
  });

  await t.test('a manager without the cost right creates, edits and deletes, and costs stay', async () => {
    const r = await inPage(driver, `async () => {
      db.settings.permissions = { acts: { gerente: ['cancelar', 'devolver'] } };
      save();
      await flushSave();
      await logout();
    }`);
    assert.ok('ok' in r, JSON.stringify(r));
    await signIn(driver, 'g1', MANAGER_PIN);
    await click('#nav [data-view="products"]');
    await waitPage(driver, "view === 'products' && !!document.querySelector('.products-screen')");
    assert.deepStrictEqual(await heads(), ['Produto', 'Categoria', 'Varejo', 'Atacado', 'Estoque', '']);
    assert.ok(!(await rows()).some((r) => r.join(' ').includes('R$ 22,00')));
    await editRow('Vodka 1L');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#pf_cost')"), false);
    await fill('pf_price', '3990');
    await submit();
    await formClosed();
    const v = await storedProduct('Vodka 1L');
    assert.deepStrictEqual([v.cost, v.price, v.dose], [2200, 3990, { productId: 'dz', count: 20 }]);

    await click('.products-screen [data-action="add"]');
    await formOpen();
    await fill('pf_name', 'Amendoim');
    await fill('pf_price', '500');
    await submit();
    await formClosed();
    const a = await storedProduct('Amendoim');
    assert.deepStrictEqual([a.cost, a.price, a.barcode], [0, 500, '2000000000039']);
    await screenshot(driver, 'products-manager');

    const kitId = await editRow('Combo Vodka + Gelo');
    await driver.executeScript("document.querySelector('.prod-kit-row:nth-child(1) .pf-kit-qty').value = '3';");
    await submit();
    await formClosed();
    assert.deepStrictEqual((await storedProduct('Combo Vodka + Gelo')).kit.map((l) => l.qty), [3, 2]);
    await click(`.products-screen tr[data-id="${kitId}"] [data-action="remove"]`);
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    await click('#modal [data-ok]');
    await waitPage(driver, `!document.querySelector('.products-screen tr[data-id="${kitId}"]')`);
    assert.ok(!(await stored()).products.some((p) => p.id === kitId));
  });
});
