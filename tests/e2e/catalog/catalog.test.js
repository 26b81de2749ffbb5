// The catalog screens in the real web view: categories and brands, category
// promotions, expiry with its promotion, turnover, price adjustment, labels
// and the margin dialog; then a manager who may not see costs.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, screenshot } = require('../harness');

const { lastToast, waitPage, pageValue, signIn, startSignedIn, seedOperator, By, storedDoc: stored, typeInto } = require('../frame-helpers');

const MANAGER_PIN = '135790';
const nbsp = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const rows = (driver, sel = '#main tbody tr') => pageValue(driver,
  `[...document.querySelectorAll('${sel}')].map((r) => [...r.cells].map((c) => c.innerText.replace(/\\s+/g, ' ').replace(/\\u00a0/g, ' ').trim()))`);

async function run(driver, body) {
  const r = await inPage(driver, body);
  assert.ok('ok' in r, JSON.stringify(r));
  return r.ok;
}

async function openView(driver, key, sel) {
  await run(driver, `async () => { clearToasts(); go('${key}'); }`);
  await waitPage(driver, `view === '${key}' && !!document.querySelector('${sel}')`);
}

const click = async (driver, css) => (await driver.findElement(By.css(css))).click();
const modalOpenNow = (driver) => pageValue(driver, "!document.querySelector('#modal').classList.contains('hidden')");

// Products on the shelf: two beers, a wine expiring in 5 days with a bundle
// promotion, an expired spirit, and a kit.
const SEED = `async () => {
  const day = (n) => isoDay(new Date(Date.now() + n * 86400000));
  db.products.push(
    { id: 'p1', name: 'Cerveja Lata', category: 'Cerveja', brand: 'Norte', cost: 270, price: 450, stock: 20 },
    { id: 'p2', name: 'Cerveja Long Neck', category: 'Cerveja', brand: '', cost: 0, price: 650, stock: 9 },
    { id: 'p3', name: 'Vinho Tinto', category: 'Vinho', brand: 'Sul', cost: 800, price: 1000, stock: 10,
      lot: 'VX90', expiry: day(5), promo: { kind: 'bundle', take: 3, pay: 2, active: true } },
    { id: 'p4', name: 'Vodka', category: 'Destilado', brand: '', cost: 2200, price: 3490, stock: 4, expiry: day(-2) },
    { id: 'k1', name: 'Combo', category: 'Cerveja', isKit: true, kit: [{ id: 'p1', qty: 2 }], cost: 0, price: 800 });
  db.categories.push('Vinho', 'Sem uso');
  const at = Date.now() - 3600000;
  db.sales.push({ id: 's1', number: 1, at, items: [{ productId: 'p1', qty: 40, price: 450, cost: 270 },
    { productId: 'p2', qty: 45, price: 650, cost: 0 }, { productId: 'k1', qty: 2, price: 800, cost: 540 }],
    subtotal: 0, total: 0, payments: [] });
  db.sales.push({ id: 's2', number: 2, at, canceled: true, items: [{ productId: 'p3', qty: 9, price: 1000 }],
    subtotal: 0, total: 0, payments: [] });
  db.sales.push({ id: 's3', number: 3, at: Date.now() - 40 * 86400000, items: [{ productId: 'p4', qty: 9, price: 3490 }],
    subtotal: 0, total: 0, payments: [] });
  db.counters.sale = 3;
  save();
  if (!(await flushSave())) throw new Error('seed not saved');
}`;

test('catalog screens', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1280, height: 860 });
  await run(driver, SEED);

  await t.test('categories: list, create, rename moving the products, refused delete', async () => {
    await openView(driver, 'categories', '.names-screen');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#main h1').textContent"), 'Categorias');
    assert.deepStrictEqual(await rows(driver), [['Cerveja', '3', 'RENOMEAREXCLUIR'], ['Destilado', '1', 'RENOMEAREXCLUIR'],
      ['Sem uso', '0', 'RENOMEAREXCLUIR'], ['Vinho', '1', 'RENOMEAREXCLUIR']]);
    await click(driver, '[data-action="add"]');
    await waitPage(driver, "!!document.querySelector('#nm_name')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Nova categoria×');
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe o nome.', true]);
    await typeInto(driver, '#nm_name', '  Gelo ');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Categoria criada.', false]);
    assert.deepStrictEqual((await stored(driver)).categories, ['Vinho', 'Sem uso', 'Gelo']);

    await click(driver, '[data-action="rename"][data-name="Cerveja"]');
    await waitPage(driver, "document.querySelector('#nm_name') && document.querySelector('#nm_name').value === 'Cerveja'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Renomear categoria×');
    await typeInto(driver, '#nm_name', 'Cervejas');
    await (await driver.findElement(By.css('#nm_name'))).sendKeys(Key.ENTER);
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    const doc = await stored(driver);
    assert.deepStrictEqual(doc.products.map((p) => p.category), ['Cervejas', 'Cervejas', 'Vinho', 'Destilado', 'Cervejas']);
    assert.strictEqual(doc.auditLog[0].action, 'Renomeou categoria Cerveja → Cervejas');

    await click(driver, '[data-action="remove"][data-name="Cervejas"]');
    assert.deepStrictEqual(await lastToast(driver), ['Há produtos nessa categoria.', true]);
    await click(driver, '[data-action="remove"][data-name="Sem uso"]');
    assert.deepStrictEqual(await lastToast(driver), ['Categoria excluída.', false]);
    assert.deepStrictEqual((await stored(driver)).categories, ['Vinho', 'Gelo']);
    assert.deepStrictEqual((await rows(driver)).map((r) => r[0]), ['Cervejas', 'Destilado', 'Gelo', 'Vinho']);
    await screenshot(driver, 'catalog-categories-1280x860');
  });

  await t.test('brands: the same screen with its own texts', async () => {
    await openView(driver, 'brands', '.names-screen');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#main h1').textContent"), 'Marcas / Distribuidores');
    assert.deepStrictEqual((await rows(driver)).map((r) => r.slice(0, 2)), [['Norte', '1'], ['Sul', '1']]);
    await click(driver, '[data-action="rename"][data-name="Sul"]');
    await waitPage(driver, "!!document.querySelector('#nm_name')");
    await typeInto(driver, '#nm_name', 'Norte');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await rows(driver), [['Norte', '2', 'RENOMEAREXCLUIR']]);
    const doc = await stored(driver);
    assert.strictEqual(doc.products.find((p) => p.id === 'p3').brand, 'Norte');
    assert.strictEqual(doc.auditLog[0].action, 'Renomeou marca Sul → Norte');
  });

  await t.test('category promotions: checks, create, switch off, delete', async () => {
    await run(driver, 'async () => { categoryPromosDialog(); }');
    await waitPage(driver, "!!document.querySelector('.cat-promos-box #cp_cat')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('.cat-promos-box .empty').textContent"),
      'Nenhuma promoção por categoria.');
    assert.strictEqual(await pageValue(driver, "getComputedStyle(document.querySelector('.cat-promos-box')).width"), '640px');
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Escolha a categoria.', true]);
    await driver.executeScript("document.querySelector('#cp_cat').value = 'Cervejas';");
    await typeInto(driver, '#cp_pct', '100');
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Desconto: informe de 1 a 99%.', true]);
    await typeInto(driver, '#cp_pct', '15');
    await driver.executeScript("document.querySelector('#cp_from').value = '18:00';");
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe o horário inicial e o final, ou deixe os dois vazios.', true]);
    await driver.executeScript("document.querySelector('#cp_to').value = '22:00';" +
      "document.querySelector('input[name=\"cp_day\"][value=\"5\"]').checked = true;");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelectorAll('.cat-promos-box tbody tr').length === 1");
    assert.deepStrictEqual(await lastToast(driver), ['Promoção criada.', false]);
    assert.deepStrictEqual(await rows(driver, '.cat-promos-box tbody tr'), [['Cervejas', '15%', 'Sex · 18:00–22:00', '', 'EXCLUIR']]);
    let doc = await stored(driver);
    const cp = doc.settings.categoryPromos[0];
    assert.deepStrictEqual({ ...cp, id: '' }, { id: '', category: 'Cervejas', pct: 15, active: true, days: [5],
      from: '18:00', to: '22:00', dateFrom: '', dateTo: '' });
    assert.strictEqual(doc.auditLog[0].action, 'Criou promoção de 15% na categoria Cervejas');
    await screenshot(driver, 'catalog-category-promos-1280x860');

    await click(driver, '.cat-promos-box [data-toggle]');
    doc = await stored(driver);
    assert.strictEqual(doc.settings.categoryPromos[0].active, false);
    assert.strictEqual(doc.auditLog[0].action, 'Desligou a promoção da categoria Cervejas');
    await click(driver, '.cat-promos-box [data-remove]');
    await waitPage(driver, "!!document.querySelector('.cat-promos-box .empty')");
    doc = await stored(driver);
    assert.deepStrictEqual(doc.settings.categoryPromos, []);
    assert.strictEqual(doc.auditLog[0].action, 'Excluiu a promoção da categoria Cervejas');
    await click(driver, '#modal [data-close]');
  });

  await t.test('expiry: filters, and a promotion until the date that replaces the bundle', async () => {
    await openView(driver, 'expiry', '.expiry-screen');
    const listed = await rows(driver);
    assert.deepStrictEqual(listed.map((r) => r.slice(0, 5)), [
      ['Vodka', '—', listed[0][2], '2 dia(s) atrás', '4'], ['Vinho Tinto', 'VX90', listed[1][2], '5 dia(s)', '10']]);
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('[data-action=\"promo\"]')].map((b) => [b.dataset.id, b.textContent])"),
    [['p3', 'Promoção ✓']], 'an expired product has no promotion button; the bundle is on now');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#main tbody tr td:nth-child(4)').className"), 'bad');
    await driver.executeScript("const s = document.querySelector('#ex_filter'); s.value = '7';" +
      "s.dispatchEvent(new Event('change', { bubbles: true }));");
    await waitPage(driver, "expiryFilter === '7'");
    assert.deepStrictEqual((await rows(driver)).map((r) => r[0]), ['Vinho Tinto']);

    await click(driver, '[data-action="promo"][data-id="p3"]');
    await waitPage(driver, "!!document.querySelector('#xp_pct')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#xp_pct').value"), '30');
    assert.strictEqual(await pageValue(driver, nbsp("document.querySelector('#xp_price').value")), 'R$ 7,00');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal b').textContent"),
      ' e substitui a promoção que já existe neste produto');
    assert.strictEqual(await pageValue(driver, nbsp("document.querySelector('#xp_note').textContent")),
      'Atenção: abaixo do custo (R$ 8,00); você perde R$ 1,00 por unidade.');
    await screenshot(driver, 'catalog-expiry-promo-1280x860');
    await typeInto(driver, '#xp_pct', '95');
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe um desconto de 1% a 90%.', true]);
    await typeInto(driver, '#xp_pct', '10');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#xp_note').textContent"), '');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    const doc = await stored(driver);
    const p3 = doc.products.find((p) => p.id === 'p3');
    assert.deepStrictEqual(p3.promo, { active: true, dateTo: p3.expiry, days: [], kind: 'price', price: 900 });
    const until = p3.expiry.split('-').reverse().join('/');
    assert.deepStrictEqual(await lastToast(driver), [`Promoção ligada: R$ 9,00 até ${until}.`, false]);
    assert.strictEqual(doc.auditLog[0].action.replace(/\u00a0/g, ' '),
      `Promoção por validade em Vinho Tinto: 10% (R$ 9,00) até ${until}`);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"promo\"]').textContent"), 'Promoção ✓');
    assert.strictEqual(await pageValue(driver, "unitPrice(findProduct('p3'), 1)"), 900);

    await click(driver, '[data-action="promo"][data-id="p3"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-off]')");
    await click(driver, '#modal [data-off]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Promoção desligada.', false]);
    assert.strictEqual((await stored(driver)).products.find((p) => p.id === 'p3').promo, null);

    // The loss and product dialogs of the stock and products screens are
    // reached by name; stand-ins record what they were given.
    await run(driver, `async () => {
      window.handed = [];
      window.keptFns = [globalThis.stockLossForm, globalThis.productForm];
      globalThis.stockLossForm = (p) => handed.push(['loss', p.id]);
      globalThis.productForm = (p) => handed.push(['edit', p.id]);
      expiryFilter = 'todos';
      go('expiry');
      document.querySelector('[data-action="loss"][data-id="p4"]').click();
      document.querySelector('[data-action="edit"][data-id="p3"]').click();
      [globalThis.stockLossForm, globalThis.productForm] = keptFns;
    }`);
    assert.deepStrictEqual(await pageValue(driver, 'handed'), [['loss', 'p4'], ['edit', 'p3']]);
  });

  await t.test('turnover: sold units, coverage, status and the stalled capital', async () => {
    await openView(driver, 'turnover', '.turnover-screen');
    assert.deepStrictEqual(await rows(driver), [
      ['Cerveja Long Neck', '45', '1,50', '9', '6 d', 'REPÕE LOGO'],
      ['Cerveja Lata', '44', '1,47', '20', '14 d', 'OK'],
      ['Vinho Tinto', '0', '—', '10', '—', 'ENCALHE'],
      ['Vodka', '0', '—', '4', '—', 'ENCALHE']]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-card=\"stalled\"]').textContent"), '2');
    assert.strictEqual(await pageValue(driver, nbsp("document.querySelector('[data-card=\"idle\"]').textContent")), 'R$ 168,00');
    await driver.executeScript("const s = document.querySelector('#to_days'); s.value = '60';" +
      "s.dispatchEvent(new Event('change', { bubbles: true }));");
    await waitPage(driver, 'turnoverDays === 60');
    assert.deepStrictEqual((await rows(driver)).find((r) => r[0] === 'Vodka').slice(1, 3), ['9', '0,15']);
    // Bottles opened into doses are sold in fractions of a unit.
    const row = await pageValue(driver, `(() => { const t = document.createElement('tbody');
      t.innerHTML = turnoverRowHtml({ product: { id: 'g', name: 'Gin' }, sold: 199.50000000000034, perDay: 6.65,
        stock: 2.3000000000000003, coverage: 0, status: 'ok' });
      return [...t.querySelectorAll('td')].slice(1, 4).map((c) => c.textContent); })()`);
    assert.deepStrictEqual(row, ['199,5', '6,65', '2,3']);
    await screenshot(driver, 'catalog-turnover-1280x860');
  });

  await t.test('price adjustment: a markup keeps a product without cost and prices a kit on its parts, then +10 % on a category', async () => {
    await openView(driver, 'pricing', '.pricing-screen');
    await driver.executeScript("document.querySelector('#pr_cat').value = 'Cervejas';" +
      "document.querySelector('#pr_mode').value = 'markup';");
    await typeInto(driver, '#pr_value', '100');
    await click(driver, '[data-action="preview"]');
    // The kit's cost is its two cans at R$ 2,70.
    assert.deepStrictEqual(await rows(driver), [['Cerveja Long Neck', 'R$ 6,50', 'mantido: sem custo cadastrado'],
      ['Cerveja Lata', 'R$ 4,50', 'R$ 5,40'], ['Combo', 'R$ 8,00', 'R$ 10,80']]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('.pricing-count').textContent"),
      '2 produto(s) com preço novo; 1 produto(s) ficam como estão.');
    await screenshot(driver, 'catalog-pricing-1280x860');
    await driver.executeScript("document.querySelector('#pr_cat').value = 'Gelo';");
    await click(driver, '[data-action="apply"]');
    assert.deepStrictEqual(await lastToast(driver), ['Sem produtos.', true]);

    await driver.executeScript("document.querySelector('#pr_cat').value = 'Cervejas';" +
      "document.querySelector('#pr_mode').value = 'pct';");
    await typeInto(driver, '#pr_value', '10');
    await click(driver, '[data-action="apply"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal p').textContent"), 'Aplicar reajuste em 3 produto(s)?');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "findProduct('p1').price === 495");
    const doc = await stored(driver);
    assert.deepStrictEqual(doc.products.map((p) => p.price), [495, 715, 1000, 3490, 880]);
    assert.strictEqual(doc.auditLog[0].action, 'Reajuste de preços em 3 produto(s)');
    assert.deepStrictEqual(await lastToast(driver), ['Preços atualizados.', false]);
  });

  await t.test('labels: the chosen category, three per product, printed through the frame', async () => {
    await openView(driver, 'labels', '.labels-screen');
    await driver.executeScript("const s = document.querySelector('#lb_cat'); s.value = 'Cervejas';" +
      "s.dispatchEvent(new Event('change', { bubbles: true }));");
    await waitPage(driver, "labelChoice.category === 'Cervejas'");
    assert.deepStrictEqual(await rows(driver), [['Cerveja Lata', 'Cervejas', 'R$ 4,95'],
      ['Cerveja Long Neck', 'Cervejas', 'R$ 7,15'], ['Combo', 'Cervejas', 'R$ 8,80']]);
    await driver.executeScript("document.querySelector('#lb_count').value = '3';");
    const asked = await run(driver, `async () => {
      window.printedDocs = [];
      document.querySelector('[data-action="print"]').click();
      const f = document.getElementById('print-frame');
      f.contentWindow.print = () => {
        const d = f.contentDocument;
        const first = d.querySelector('.lbl');
        printedDocs.push({
          labels: d.querySelectorAll('.lbl').length,
          names: [...d.querySelectorAll('.lbl-name')].map((e) => e.textContent),
          store: d.querySelector('.lbl-store').textContent,
          width: getComputedStyle(first).width,
          priceFont: getComputedStyle(d.querySelector('.lbl-price')).fontFamily.split(',')[0],
          upper: getComputedStyle(d.querySelector('.lbl-name')).textTransform,
        });
      };
      return true;
    }`);
    assert.strictEqual(asked, true);
    await waitPage(driver, 'printedDocs.length === 1');
    const [doc] = await pageValue(driver, 'printedDocs');
    assert.deepStrictEqual(doc, { labels: 9, names: ['Cerveja Lata', 'Cerveja Lata', 'Cerveja Lata', 'Cerveja Long Neck',
      'Cerveja Long Neck', 'Cerveja Long Neck', 'Combo', 'Combo', 'Combo'], store: 'Adega Teste', width: '180px',
    priceFont: 'Anton', upper: 'uppercase' });
  });

  await t.test('the margin warnings: toast line and the purchase dialog', async () => {
    const line = await run(driver, `async () => {
      clearToasts();
      const p = findProduct('p3');
      marginToast(p, marginAlert(p, 900, 1000));
      return [...document.querySelectorAll('#toast .toast')].map((e) => e.textContent.replace(/\\u00a0/g, ' ')).pop();
    }`);
    assert.strictEqual(line, 'Atenção: Vinho Tinto ficou com margem de 10% (era 20%). Preço sugerido: R$ 11,30.');
    await run(driver, `async () => {
      window.marginSeen = [];
      const a = marginAlert(findProduct('p1'), 480, 495);
      const b = marginAlert(null, 950, 1000);
      marginDialog([{ name: 'Cerveja Lata', alert: a, setPrice: (v) => marginSeen.push(['p1', v]) },
        { name: 'Nova', alert: b, setPrice: (v) => marginSeen.push(['nova', v]) }],
        (adjust) => { marginSeen.push(['continue', adjust]); closeModal(); }, () => marginSeen.push(['back']));
    }`);
    await waitPage(driver, "!!document.querySelector('#modal [data-sugg]')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal p').textContent"),
      'Com o custo desta compra, estes produtos ficam com margem abaixo do mínimo (15%) ou bem menor que antes. ' +
      'O mínimo pode ser mudado em Ajustes.');
    assert.deepStrictEqual(await rows(driver, '#modal tbody tr'), [
      ['Cerveja Lata', 'R$ 4,80', 'R$ 4,95', '3% era 45%', 'R$ 8,80'],
      ['Nova', 'R$ 9,50', 'R$ 10,00', '5%', 'R$ 11,20']]);
    await screenshot(driver, 'catalog-margin-dialog-1280x860');
    await click(driver, '#modal [data-sugg]');
    assert.deepStrictEqual(await pageValue(driver, 'marginSeen'), [['p1', 880], ['nova', 1120], ['continue', true]]);
    assert.strictEqual(await modalOpenNow(driver), false);
  });
});

test('a manager without the cost permission', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1280, height: 860 });
  await run(driver, SEED);
  await run(driver, "async () => { db.settings.permissions = { acts: { gerente: [] } }; save(); await flushSave(); }");
  await seedOperator(driver, { id: 'g1', name: 'Gil', role: 'gerente', commissionPct: 0 }, MANAGER_PIN);
  await run(driver, 'async () => { await logout(); }');
  await signIn(driver, 'g1', MANAGER_PIN);

  await t.test('pricing and turnover stay closed; the others open', async () => {
    assert.deepStrictEqual(await pageValue(driver, "['pricing', 'turnover', 'expiry', 'labels', 'categories', 'brands'].map(can)"),
      [false, false, true, true, true, true]);
    await run(driver, "async () => { go('pricing'); }");
    assert.strictEqual(await pageValue(driver, 'view'), 'dash');
    await run(driver, "async () => { go('turnover'); }");
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.turnover-screen')"), false);
  });

  await t.test('the expiry promotion shows no cost and is stored for the manager', async () => {
    await openView(driver, 'expiry', '.expiry-screen');
    await click(driver, '[data-action="promo"][data-id="p3"]');
    await waitPage(driver, "!!document.querySelector('#xp_pct')");
    assert.strictEqual(await pageValue(driver, nbsp("document.querySelector('#xp_price').value")), 'R$ 7,00');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#xp_note').textContent"), '');
    assert.doesNotMatch(await pageValue(driver, "document.querySelector('#modal').textContent"), /custo/);
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    const doc = await stored(driver);
    assert.strictEqual(doc.products.find((p) => p.id === 'p3').promo.price, 700);
    assert.strictEqual(doc.auditLog[0].userId, 'g1');
  });

  await t.test('a category created by the manager is stored, and shown as typed', async () => {
    await openView(driver, 'categories', '.names-screen');
    await click(driver, '[data-action="add"]');
    await waitPage(driver, "!!document.querySelector('#nm_name')");
    await typeInto(driver, '#nm_name', '<i>Gelo</i>');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual((await stored(driver)).categories, ['Vinho', 'Sem uso', '<i>Gelo</i>']);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#main tbody i').length"), 0);
    assert.deepStrictEqual((await rows(driver)).map((r) => r[0]), ['<i>Gelo</i>', 'Cerveja', 'Destilado', 'Sem uso', 'Vinho']);
    await click(driver, '[data-action="remove"][data-name="<i>Gelo</i>"]');
    assert.deepStrictEqual((await stored(driver)).categories, ['Vinho', 'Sem uso']);
  });
});
