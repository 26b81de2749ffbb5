// The reports screen in the real web view: the figures of a seeded day,
// a period change, the menu bar's anchors, the sales CSV written by the
// host, and a manager without cost rights who sees no profit but cancels a
// sale from the latest sales list.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage, screenshot } = require('../harness');
const { startSignedIn, seedOperator, waitPage, pageValue, signIn, settled, By, menuPick, setDate } = require('../frame-helpers');

const MANAGER_PIN = '975310';

const text = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const cards = (driver) => pageValue(driver,
  text("[...document.querySelector('.rep-cards').querySelectorAll('.stat')].map((c) => c.textContent).join('|')"));
const rows = (driver, cls) => pageValue(driver,
  text(`[...document.querySelectorAll('.${cls} tbody tr')].map((r) => [...r.cells].map((c) => c.textContent).join(';')).join('|')`));
const FIELDS = "[document.getElementById('rp_from').value, document.getElementById('rp_to').value]";
const toasts = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent.replace(/\\u00a0/g, ' '))");

// Yesterday one Pix sale; today, in the first seconds after the business
// day began at 06:00, a cash sale with change by Ana and a split sale in
// promotion by Gil; an open drawer; one product under its minimum.
async function seedDay(driver, adminId) {
  const r = await inPage(driver, `async () => {
    const DAY = 86400000;
    const t0 = bizDayStart(Date.now());
    const admin = db.users.find((u) => u.id === ${JSON.stringify(adminId)});
    admin.commissionPct = 5;
    db.settings.permissions = { acts: { gerente: ['cancelar', 'devolver'] } };
    db.products.push(
      { id: 'p1', name: 'Cerveja lata', price: 500, cost: 300, stock: 2, minStock: 12 },
      { id: 'p2', name: 'Vodka 1L', price: 6000, cost: 3000, stock: 10, minStock: 2 });
    db.sessions.push({ id: 'cx1', openedAt: t0, openedBy: admin.id, opening: 0, moves: [] });
    const base = { discount: 0, fee: 0, service: 0, change: 0, clientId: '', delivery: null, sessionId: 'cx1' };
    db.sales.push(
      { ...base, id: 'y1', number: 1, at: t0 - DAY + 3600000, sessionId: 'old', total: 4000, subtotal: 4000,
        items: [{ productId: 'p1', name: 'Cerveja lata', qty: 8, price: 500, cost: 300 }],
        payments: [{ method: 'pix', amount: 4000 }], userId: admin.id, commissionPct: 5 },
      { ...base, id: 'v2', number: 2, at: t0 + 1000, total: 3000, subtotal: 3000, change: 2000,
        items: [{ productId: 'p1', name: 'Cerveja lata', qty: 6, price: 500, cost: 300 }],
        payments: [{ method: 'dinheiro', amount: 5000 }], userId: admin.id, commissionPct: 5 },
      { ...base, id: 'v3', number: 3, at: t0 + 2000, total: 5000, subtotal: 5000,
        items: [{ productId: 'p2', name: 'Vodka 1L', qty: 1, price: 5000, cost: 3000, promo: true, listPrice: 6000 }],
        payments: [{ method: 'pix', amount: 2000 }, { method: 'debito', amount: 3000 }], userId: 'g1', commissionPct: 2 });
    db.counters.sale = 3;
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
  await seedOperator(driver, { id: 'g1', name: 'Gil', role: 'gerente', commissionPct: 2 }, MANAGER_PIN);
}

// Whether the element "id" is within the visible part of the main area.
async function inView(driver, id) {
  return pageValue(driver, `(() => {
    const main = document.querySelector('#main').getBoundingClientRect();
    const el = document.getElementById(${JSON.stringify(id)}).getBoundingClientRect();
    return el.top >= main.top - 1 && el.top < main.bottom;
  })()`);
}

test('reports screen', async (t) => {
  const { driver, app, admin } = await startSignedIn(t, { width: 1280, height: 800 });
  const exportsDir = path.join(app.dataHome, 'com.tarvo.pdv', 'exports');
  await seedDay(driver, admin.id);
  await settled(driver);
  const todayKey = await pageValue(driver, 'businessDate()');
  const yesterdayKey = await pageValue(driver, 'isoDay(bizDayStart(Date.now()) - 43200000)');

  await t.test("today's figures, sections and notes", async () => {
    await inPage(driver, "async () => { go('reports'); }");
    assert.deepStrictEqual(await pageValue(driver, FIELDS), [todayKey, todayKey]);
    assert.strictEqual(await cards(driver), 'Vendas2|FaturamentoR$ 80,00Sem a taxa de serviço, menos devoluções.|vs. período anterior+100%|' +
      'Ticket médioR$ 40,00|Lucro brutoR$ 32,00');
    assert.strictEqual(await rows(driver, 'rep-methods'), 'Dinheiro;R$ 30,00|Débito;R$ 30,00|PIX;R$ 20,00');
    assert.strictEqual(await rows(driver, 'rep-best'), 'Cerveja lata;6;R$ 30,00|Vodka 1L;1;R$ 50,00');
    assert.strictEqual(await rows(driver, 'rep-low'), 'Cerveja lata;2;12');
    assert.strictEqual(await rows(driver, 'rep-sellers'), 'Gil;1;R$ 50,00;2%;R$ 1,00|Ana;1;R$ 30,00;5%;R$ 1,50');
    assert.strictEqual(await pageValue(driver, text("document.querySelector('#rp_sellers .rep-note').textContent")),
      'Comissão total do período: R$ 2,50, sobre o valor das vendas (sem taxa de serviço e de entrega).');
    assert.strictEqual(await rows(driver, 'rep-ops'), 'Ana;1;—;—;—;—;—|Gil;1;—;—;—;—;—');
    assert.strictEqual(await rows(driver, 'rep-promo'), 'Vodka 1L;1;—;R$ 50,00;R$ 10,00;R$ 20,00');
    assert.strictEqual(await pageValue(driver, text("document.querySelector('#rp_promo .rep-note').textContent")),
      '1 venda com promoção (63% do faturamento). "Deixou de ganhar" é estimado pelo preço sem promoção.');
    assert.strictEqual(await rows(driver, 'rep-hours'), '06h pico;2;R$ 80,00;');
    assert.strictEqual(await rows(driver, 'rep-abc'), 'A;Vodka 1L;1;R$ 50,00;63%|C;Cerveja lata;6;R$ 30,00;100%');
    assert.match(await rows(driver, 'rep-sales'),
      /^#3;.+;PIX \+ Débito;R\$ 50,00;VerDevolver itemTrocar itemCancelar\|#2;.+;Dinheiro;R\$ 30,00;Ver.*Cancelar$/);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#rp_canceled h2').textContent"), 'Vendas canceladas');
    assert.strictEqual(await rows(driver, 'rep-canceled'), 'Nenhuma venda cancelada no período.');
    await screenshot(driver, 'reports-1280x800');
  });

  await t.test('a period from yesterday: the sale before midnight joins, no base to compare', async () => {
    await setDate(driver, 'rp_from', yesterdayKey);
    await waitPage(driver, `rep.from === ${JSON.stringify(yesterdayKey)}`);
    assert.strictEqual(await cards(driver), 'Vendas3|FaturamentoR$ 120,00Sem a taxa de serviço, menos devoluções.|vs. período anterior—|' +
      'Ticket médioR$ 40,00|Lucro brutoR$ 48,00');
    assert.strictEqual(await rows(driver, 'rep-best'), 'Cerveja lata;14;R$ 70,00|Vodka 1L;1;R$ 50,00');
    // An emptied field keeps its date.
    await setDate(driver, 'rp_to', '');
    assert.deepStrictEqual(await pageValue(driver, `[rep.from, rep.to, ${FIELDS}[1]]`), [yesterdayKey, todayKey, todayKey]);
  });

  await t.test('the menu bar opens the screen at its sections', async () => {
    await inPage(driver, "async () => { go('dash'); }");
    await menuPick(driver, 'r', 'a:rp_abc');
    await waitPage(driver, "view === 'reports'");
    assert.ok(await inView(driver, 'rp_abc'), 'ABC in view');
    assert.ok(await pageValue(driver, "document.querySelector('#topmenu .menu-btn[data-accel=\"r\"]').closest('.menu-cat').classList.contains('has-current')"));
    await menuPick(driver, 'r', 'a:rp_top');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#main').scrollTop"), 0);
    // "Vendas do dia" brings the period back to today.
    await menuPick(driver, 'v', 'a:salesday');
    await waitPage(driver, `rep.from === ${JSON.stringify(todayKey)}`);
    assert.deepStrictEqual(await pageValue(driver, FIELDS), [todayKey, todayKey]);
    assert.ok(await inView(driver, 'rp_sales'), 'latest sales in view');
    await menuPick(driver, 'v', 'a:canceled');
    assert.ok(await inView(driver, 'rp_canceled'), 'canceled sales in view');
    await screenshot(driver, 'reports-canceled-1280x800');
  });

  await t.test('"Vendas CSV" writes the period\'s sales into the exports folder', async () => {
    await inPage(driver, "async () => { clearToasts(); go('reports'); }");
    await driver.findElement(By.css('[data-action="salesCsv"]')).click();
    const file = path.join(exportsDir, 'vendas.csv');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Arquivo salvo em: '))");
    assert.deepStrictEqual(await toasts(driver), [`Arquivo salvo em: ${file}`]);
    const lines = fs.readFileSync(file, 'utf8').split('\r\n');
    assert.strictEqual(lines[0], 'Numero;Data;Cliente;Itens;Subtotal;Desconto;Taxa;Total;Formas;Servico');
    assert.match(lines[1], /^2;\d\d\/\d\d\/\d{4}, 06:00;Consumidor;6;30\.00;0\.00;0\.00;30\.00;Dinheiro;0\.00$/);
    assert.match(lines[2], /^3;\d\d\/\d\d\/\d{4}, 06:00;Consumidor;1;50\.00;0\.00;0\.00;50\.00;PIX\+Débito;0\.00$/);
    assert.strictEqual(lines.length, 3);
  });

  await t.test('a manager without cost rights: no profit, no product export; cancels a sale here and views it', async () => {
    await inPage(driver, 'async () => { await logout(); }');
    await signIn(driver, 'g1', MANAGER_PIN);
    await inPage(driver, "async () => { go('reports'); }");
    assert.strictEqual(await cards(driver), 'Vendas2|FaturamentoR$ 80,00Sem a taxa de serviço, menos devoluções.|vs. período anterior+100%|Ticket médioR$ 40,00');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('[data-action=\"productsCsv\"]')"), false);
    assert.strictEqual(await rows(driver, 'rep-promo'), 'Vodka 1L;1;—;R$ 50,00;R$ 10,00');
    assert.ok(!(await pageValue(driver, "document.querySelector('#rp_promo').textContent")).includes('Lucro'));
    await inPage(driver, 'async () => { clearToasts(); }');
    await driver.findElement(By.css('.rep-sales [data-action="cancel"][data-id="v3"]')).click();
    await driver.findElement(By.css('#cn_reason')).sendKeys('cliente desistiu');
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, "document.querySelector('#rp_canceled h2').textContent !== 'Vendas canceladas'");
    assert.strictEqual(await pageValue(driver, text("document.querySelector('#rp_canceled h2').textContent")),
      'Vendas canceladas · 1 · R$ 50,00');
    assert.match(await rows(driver, 'rep-canceled'), /^#3;.+;.+;PIX \+ Débito;R\$ 50,00;cliente desistiu;Gil;Ver$/);
    assert.strictEqual(await cards(driver), 'Vendas1|FaturamentoR$ 30,00Sem a taxa de serviço, menos devoluções.|vs. período anterior-25%|Ticket médioR$ 30,00');
    assert.strictEqual(await rows(driver, 'rep-ops'), 'Ana;1;—;—;—;—;—|Gil;—;—;1 · R$ 50,00;—;—;—');
    await driver.findElement(By.css('.rep-canceled [data-action="view"][data-id="v3"]')).click();
    await waitPage(driver, "!document.querySelector('#modal').classList.contains('hidden')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2 span').textContent"), 'Venda #3');
    await driver.findElement(By.css('#modal .modal-x')).click();
    await settled(driver);
    const stored = await inPage(driver, `async () => {
      const doc = await loadDb();
      return doc.sales.filter((s) => s.canceled).map((s) => [s.id, s.canceledBy, s.cancelReason]);
    }`);
    assert.deepStrictEqual(stored, { ok: [['v3', 'g1', 'cliente desistiu']] });
  });
});
