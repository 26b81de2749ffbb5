// The cash register in the real web view: opening with a float, a supply and
// a bleed, the X report, a blind closing by an operator, the Z report, the
// closing as the host stored it, and the closings screen with its export.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage, callCommand, screenshot } = require('../harness');
const { lastToast, ADMIN_PIN, waitPage, pageValue, signIn, settled, startSignedIn, seedOperator, click, typeInto,
  dropToasts: clearToasts } = require('../frame-helpers');

const OP_PIN = '135790';

// Page text with the currency format's no-break spaces as plain ones.
const text = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const modalText = (driver) => pageValue(driver, text("document.querySelector('#modal').textContent"));
const reportRows = (driver) => pageValue(driver, "[...document.querySelectorAll('#modal .rc .row, #modal .rc .total')]" +
  ".map((r) => [...r.children].map((c) => c.textContent.replace(/\\u00a0/g, ' ')))");

async function openCashScreen(driver) {
  await click(driver, '#nav [data-view="cash"]');
  await waitPage(driver, "view === 'cash' && !!document.querySelector('.cash-screen')");
}

async function switchUser(driver, id, pin) {
  await inPage(driver, 'async () => { await logout(); }');
  await signIn(driver, id, pin);
  await openCashScreen(driver);
}

// An operador with a PIN, and blind closing switched on.
async function seedShop(driver) {
  await inPage(driver, 'async () => { db.settings.blindClose = true; }');
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
}

async function registerMove(driver, button, cents, note) {
  await click(driver, `.cash-screen [data-action="${button}"]`);
  await typeInto(driver, '#mv_amount', cents);
  await typeInto(driver, '#mv_note', note);
  await click(driver, '#modal [data-ok]');
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
}

test('cash register', async (t) => {
  const { app, driver, admin } = await startSignedIn(t);
  await seedShop(driver);
  await openCashScreen(driver);

  await t.test('opening with a float', async () => {
    assert.strictEqual(await pageValue(driver, text("document.querySelector('.cash-stamp').textContent")), 'CAIXAFECHADO');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#cash_float').value"), '0,00');
    assert.strictEqual(await pageValue(driver, "document.querySelector('.cash-history').textContent.includes('Sem histórico.')"), true);
    await typeInto(driver, '#cash_float', '10000');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#cash_float').value"), '100,00');
    await click(driver, '[data-action="openCash"]');
    assert.deepStrictEqual(await lastToast(driver), ['Caixa aberto.', false]);
    const s = await pageValue(driver, 'openSession()');
    assert.deepStrictEqual([s.opening, s.openedBy, s.moves], [10000, admin.id, []]);
    assert.strictEqual(await pageValue(driver, 'db.auditLog[0].action'), 'Abriu o caixa');
    // A second click while a session is open opens nothing more.
    await inPage(driver, "async () => { openCashSession(document.querySelector('#main')); }");
    assert.strictEqual(await pageValue(driver, 'db.sessions.length'), 1);
  });

  await t.test('a supply and a bleed; nothing is refused', async () => {
    await click(driver, '.cash-screen [data-action="supply"]');
    assert.match(await modalText(driver), /^Suprimento \(entrada de dinheiro\)/);
    await clearToasts(driver);
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe um valor.', true]);
    await click(driver, '#modal [data-close]');
    await registerMove(driver, 'supply', '5000', ' Troco do banco ');
    await registerMove(driver, 'bleed', '8000', 'Depósito');
    const moves = await pageValue(driver, "openSession().moves.map((m) => [m.type, m.amount, m.note, m.by])");
    assert.deepStrictEqual(moves, [['suprimento', 5000, 'Troco do banco', admin.id], ['sangria', 8000, 'Depósito', admin.id]]);
  });

  await t.test('the open session shows its figures and the X report', async () => {
    // A cash sale of 250,00 paid with 300,00.
    await inPage(driver, `async () => {
      db.sales.push({ id: 'v1', number: 1, at: Date.now(), sessionId: openSession().id, items: [], subtotal: 25000,
        discount: 0, fee: 0, total: 25000, change: 5000, payments: [{ method: 'dinheiro', amount: 30000 }] });
      save(); go('cash');
    }`);
    const cards = await pageValue(driver, text("[...document.querySelectorAll('.cash-screen .stat')].map((c) => c.textContent).join('|')"));
    assert.strictEqual(cards, 'Vendas1|FaturamentoR$ 250,00Com a taxa de serviço, menos devoluções.|Dinheiro esperado na gavetaR$ 320,00');
    const rows = await pageValue(driver, text("[...document.querySelectorAll('.cash-break tr')].map((r) => r.textContent).join('|')"));
    assert.strictEqual(rows, 'Troco inicialR$ 100,00|Vendas — DinheiroR$ 250,00|SuprimentosR$ 50,00|Sangrias-R$ 80,00');
    await clearToasts(driver);
    await screenshot(driver, 'cash-open-1280x800');
    await click(driver, '.cash-screen [data-action="reportX"]');
    assert.match(await modalText(driver), /^Relatório X.*LEITURA \(X\).*Leitura parcial — caixa aberto\./);
    assert.deepStrictEqual((await reportRows(driver)).find((r) => r[0] === 'GAVETA'), ['GAVETA', 'R$ 320,00']);
    await click(driver, '#modal [data-close]');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
  });

  await t.test('the drawer button without a printer says so and records nothing', async () => {
    await clearToasts(driver);
    const audits = await pageValue(driver, 'db.auditLog.length');
    await click(driver, '.cash-screen [data-action="drawer"]');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent === 'Não consegui abrir a gaveta: O serviço de impressão (CUPS) não está em execução.')");
    assert.strictEqual(await pageValue(driver, 'db.auditLog.length'), audits);
  });

  await t.test('an operador closes blind: no expectation anywhere, an empty count refused', async () => {
    await settled(driver);
    await switchUser(driver, 'op1', OP_PIN);
    const page = await pageValue(driver, text("document.querySelector('.cash-screen').textContent"));
    assert.ok(!page.includes('320,00') && !page.includes('esperado na gaveta'), page);
    assert.match(page, /Fechamento cego ligado: o valor esperado da gaveta só aparece para o gerente\./);
    // Cash still with couriers is pointed out before counting.
    await inPage(driver, 'async () => { window.codPendingAll = () => 4500; }');
    await click(driver, '.cash-screen [data-action="close"]');
    const dialog = await modalText(driver);
    assert.match(dialog, /R\$ 45,00 em dinheiro ainda está com entregadores\. Acerte em Entregas antes de contar a gaveta, senão a conferência vai mostrar falta\./);
    await inPage(driver, 'async () => { delete window.codPendingAll; }');
    assert.match(dialog, /Conte todo o dinheiro da gaveta e digite o valor\. A conferência é feita pelo gerente\./);
    assert.ok(!dialog.includes('320,00'), dialog);
    assert.deepStrictEqual(await pageValue(driver, "[document.activeElement.id, document.activeElement.value]"), ['cl_counted', '']);
    await clearToasts(driver);
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Digite o valor contado (se a gaveta estiver vazia, digite 0).', true]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#cl_counted').classList.contains('bad')"), true);
    assert.strictEqual(await pageValue(driver, '!!openSession()'), true);
    await typeInto(driver, '#cl_counted', '31500');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "!!document.querySelector('#modal .rc')");
    assert.deepStrictEqual(await lastToast(driver), ['Caixa fechado. A conferência fica com o gerente.', false]);
    assert.match(await modalText(driver), /^Fechamento de caixa.*FECHAMENTO \(Z\).*A conferência fica com o gerente\..*Caixa encerrado\./);
    assert.deepStrictEqual((await reportRows(driver)).map((r) => r[0]), ['Abertura', 'Nº de vendas', 'Faturamento', 'Contado']);
    assert.ok(!(await modalText(driver)).includes('320,00'));
    await clearToasts(driver);
    await screenshot(driver, 'cash-blind-z-1280x800');
    await click(driver, '#modal [data-close]');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.cash-stamp')"), true);
    // Closing again from a dialog left behind changes nothing.
    await inPage(driver, 'async () => { await finishClose(db.sessions[0], 0, 0, false); }');
    assert.deepStrictEqual(await pageValue(driver, '[db.sessions[0].counted, db.sessions[0].closedBy]'), [31500, 'op1']);
    assert.deepStrictEqual(await pageValue(driver, "[...document.querySelectorAll('.cash-history th')].map((h) => h.textContent)"),
      ['Abertura', 'Fechamento', 'Contado']);
  });

  await t.test('the host stored the closing', async () => {
    await settled(driver);
    const r = await callCommand(driver, 'load_db');
    assert.ok('ok' in r, JSON.stringify(r));
    const doc = typeof r.ok === 'string' ? JSON.parse(r.ok) : r.ok;
    const s = doc.sessions[0];
    assert.deepStrictEqual([s.opening, s.counted, s.expectedAtClose, s.closedBy, typeof s.closedAt],
      [10000, 31500, 32000, 'op1', 'number']);
    assert.deepStrictEqual(s.moves.map((m) => [m.type, m.amount, m.note]),
      [['suprimento', 5000, 'Troco do banco'], ['sangria', 8000, 'Depósito']]);
    assert.deepStrictEqual(doc.auditLog.map((a) => a.action).filter((a) => a.includes('caixa')), ['Fechou o caixa', 'Abriu o caixa']);
  });

  await t.test('a manager sees the difference, the closings screen and its Z report', async () => {
    await switchUser(driver, admin.id, ADMIN_PIN);
    const row = await pageValue(driver, "[...document.querySelectorAll('.cash-history tbody td')].slice(2).map((c) => c.textContent.replace(/\\u00a0/g, ' ') + (c.classList.contains('bad') ? '!' : ''))");
    assert.deepStrictEqual(row, ['R$ 320,00', 'R$ 315,00', '-R$ 5,00!']);
    await click(driver, '.cash-screen [data-action="closings"]');
    await waitPage(driver, "view === 'closings' && !!document.querySelector('.closings-table')");
    const stats = await pageValue(driver, text("[...document.querySelectorAll('.closings-screen .stat')].map((c) => c.textContent).join('|')"));
    assert.strictEqual(stats, 'Caixas fechados1|FaturamentoR$ 250,00|Com diferença1|Diferença total-R$ 5,00');
    const cells = await pageValue(driver, "[...document.querySelectorAll('.closings-table tbody td')].slice(3, 10).map((c) => c.textContent.replace(/\\u00a0/g, ' '))");
    assert.deepStrictEqual(cells, ['Ana', 'Beto', '1', 'R$ 250,00', 'R$ 320,00', 'R$ 315,00', '-R$ 5,00']);
    await clearToasts(driver);
    await screenshot(driver, 'cash-closings-1280x800');
    await click(driver, '.closings-table [data-action="view"]');
    const rows = await reportRows(driver);
    assert.deepStrictEqual(rows.slice(-3), [['GAVETA', 'R$ 320,00'], ['Contado', 'R$ 315,00'], ['Diferença', '-R$ 5,00']]);
    await screenshot(driver, 'cash-full-z-1280x800');
    await click(driver, '#modal [data-close]');
    assert.strictEqual(await pageValue(driver, "view === 'closings' && !!document.querySelector('.closings-table')"), true);
  });

  await t.test('the closings export lands in the exports folder', async () => {
    await clearToasts(driver);
    await click(driver, '.closings-screen [data-action="csv"]');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Arquivo salvo em: '))");
    const file = path.join(app.dataHome, 'com.tarvo.pdv', 'exports', 'fechamentos-de-caixa.csv');
    const lines = fs.readFileSync(file, 'utf8').split('\r\n');
    assert.strictEqual(lines[0], 'Abertura;Fechamento;Duracao;Abriu;Fechou;Vendas;Faturamento;Troco inicial;Esperado;Contado;Diferenca');
    assert.match(lines[1], /;Ana;Beto;1;250\.00;100\.00;320\.00;315\.00;-5\.00$/);
  });

  await t.test('the period fields choose the closings; an emptied field keeps its date', async () => {
    const setField = (id, value) => inPage(driver, `async () => {
      const el = document.querySelector('#${id}');
      el.value = ${JSON.stringify(value)};
      el.dispatchEvent(new Event('change', { bubbles: true }));
    }`);
    const to = await pageValue(driver, "document.querySelector('#cl_to').value");
    await setField('cl_from', '2099-01-01');
    assert.match(await pageValue(driver, "document.querySelector('.closings-screen .empty').textContent"), /^Nenhum caixa fechado no período\.$/);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"csv\"]').disabled"), true);
    await setField('cl_from', '');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#cl_from').value"), '2099-01-01');
    await setField('cl_from', '2000-01-01');
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('.closings-table tbody tr').length"), 1);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#cl_to').value"), to);
  });

  await t.test('the sale cancelled in the next session: the reprinted Z is still the closing', async () => {
    await openCashScreen(driver);
    await click(driver, '[data-action="openCash"]');
    await inPage(driver, "async () => { go('reports'); }");
    await click(driver, '.rep-sales [data-action="cancel"][data-id="v1"]');
    assert.match(await modalText(driver), /será registrada uma retirada de R\$ 250,00 no caixa aberto/);
    await typeInto(driver, '#cn_reason', 'cliente desistiu');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "db.sales[0].canceled === true");
    // The cash of the sale leaves the drawer open now.
    const now = await pageValue(driver, 'sessionSummary(openSession()).expected');
    assert.strictEqual(now, -25000);
    await inPage(driver, "async () => { go('closings'); }");
    await waitPage(driver, "!!document.querySelector('.closings-table')");
    const cells = await pageValue(driver, "[...document.querySelectorAll('.closings-table tbody td')].slice(7, 10).map((c) => c.textContent.replace(/\\u00a0/g, ' '))");
    assert.deepStrictEqual(cells, ['R$ 320,00', 'R$ 315,00', '-R$ 5,00']);
    await click(driver, '.closings-table [data-action="view"]');
    assert.deepStrictEqual((await reportRows(driver)).slice(-3), [['GAVETA', 'R$ 320,00'], ['Contado', 'R$ 315,00'], ['Diferença', '-R$ 5,00']]);
    assert.match(await modalText(driver), new RegExp('Depois do fechamento, cancelamentos e devoluções de vendas desta sessão ' +
      'mudaram a gaveta em -R\\$ 250,00\\. Os valores acima são os do fechamento\\.'));
    await screenshot(driver, 'cash-reprinted-z-1280x800');
    await click(driver, '#modal [data-close]');
  });
});
