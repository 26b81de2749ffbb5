// The finance screens in the real web view over seeded sales, bills,
// receipts and stock entries: the income statement, the cash flow with card
// money still to come and its export, and the yearly MEI summary with its
// opening month stored by the host.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage, screenshot } = require('../harness');
const { lastToast, waitPage, pageValue, startSignedIn } = require('../frame-helpers');
const { plain, statCards, click, dropToasts, setField, storedDoc, openView } = require('../suppliers-page');

const rowsOf = (driver, css) => pageValue(driver, `[...document.querySelectorAll('${css} tr')]` +
  ".map((r) => [...r.children].map((c) => c.textContent.replace(/\\u00a0/g, ' ').trim() + (c.classList.contains('bad') ? '!' : '')))");
const nbsp = (s) => s.replace(/\u00a0/g, ' ');
const reEscape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

// Two sales today (cash with change; credit in 3 parts at 30 days), one
// canceled, one in 2024, a tax bill paid today, two open bills, a receipt
// and a stock entry.
async function seedFinance(driver) {
  const r = await inPage(driver, `async () => {
    const now = Date.now() - 1000;
    const day = 86400000;
    db.sales.push(
      { id: 'fa', number: 1, at: now, total: 3700, service: 0, change: 1300, items: [{ cost: 1500, qty: 2, price: 1850 }],
        payments: [{ method: 'dinheiro', amount: 5000 }] },
      { id: 'fb', number: 2, at: now, total: 10000, service: 0, items: [{ cost: 4000, qty: 1, price: 10000 }],
        payments: [{ method: 'credito', amount: 10000, installments: 3, feePct: 3, days: 30 }] },
      { id: 'fc', number: 3, at: now, total: 5000, service: 0, canceled: true, items: [{ cost: 2000, qty: 1, price: 5000 }],
        payments: [{ method: 'pix', amount: 5000 }] },
      { id: 'fd', number: 4, at: new Date(2024, 5, 10, 12).getTime(), total: 1000, service: 0, items: [],
        payments: [{ method: 'pix', amount: 1000 }] });
    db.payables.push(
      { id: 'pa', supplierId: '', description: 'Guia DAS', amount: 2000, due: today(), paidAt: now },
      { id: 'pb', supplierId: '', description: 'Luz', amount: 1000, due: isoDay(now - day), paidAt: null },
      { id: 'pc', supplierId: '', description: 'Aluguel', amount: 50000, due: isoDay(now + 10 * day), paidAt: null });
    db.receipts.push({ id: 'ra', at: now, sessionId: '', clientId: '', method: 'pix', amount: 500 });
    db.stockMoves.push({ id: 'ma', productId: 'x', qty: 10, type: 'entrada', cost: 500, note: '', at: now });
    save();
    if (!(await flushSave())) throw new Error('save failed');
    return true;
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

test('finance screens', async (t) => {
  const { app, driver } = await startSignedIn(t);
  await seedFinance(driver);

  await t.test('the income statement of today, card fees taken off the result', async () => {
    await openView(driver, 'financeiro', '.dre-screen');
    // The card company keeps 3% of the credit sale's full 100,00, rounded half up.
    const fee = Math.floor((10000 * 300 + 5000) / 10000);
    const money = async (cents) => nbsp(await pageValue(driver, `brl(${cents})`));
    const [feeText, result] = [await money(fee), await money(13700 - 7000 - fee - 2000)];
    assert.strictEqual(await statCards(driver), 'FaturamentoR$ 137,00|CMV (custo)R$ 70,00|Lucro brutoR$ 67,00|' +
      `Taxas de cartão${feeText}|Despesas pagasR$ 20,00|Resultado (DRE)${result}`);
    assert.deepStrictEqual(await rowsOf(driver, '.dre-lines'), [
      ['Receita de vendas', 'R$ 137,00'], ['(−) Custo das mercadorias (CMV)', 'R$ 70,00'], ['Lucro bruto', 'R$ 67,00'],
      ['(−) Taxas de cartão', feeText], ['(−) Despesas pagas no período', 'R$ 20,00'], ['Resultado líquido', result],
      ['Margem bruta', '49%']]);
    await dropToasts(driver);
    await screenshot(driver, 'finance-dre-1280x800');
  });

  await t.test('the statement period: an emptied "De" keeps its date, a day without sales has no margin', async () => {
    const todayKey = await pageValue(driver, 'businessDate()');
    await setField(driver, '#dre_from', '');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dre_from').value"), todayKey);
    await setField(driver, '#dre_from', '2000-01-01');
    await setField(driver, '#dre_to', '2000-01-31');
    assert.deepStrictEqual((await rowsOf(driver, '.dre-lines')).pop(), ['Margem bruta', '—']);
    assert.match(await statCards(driver), /Resultado \(DRE\)R\$ 0,00$/);
    await setField(driver, '#dre_from', todayKey);
    await setField(driver, '#dre_to', todayKey);
  });

  await t.test('the cash flow of this month: cash net of change, card money to come, open bills', async () => {
    await openView(driver, 'fluxo', '.flow-screen');
    const days = await pageValue(driver, 'flowData(db, flowPeriod.from, flowPeriod.to, Date.now()).days');
    const avg = nbsp(await pageValue(driver, `brl(Math.round(4200 / ${days}))`));
    assert.strictEqual(await statCards(driver),
      `EntradasR$ 42,00|SaídasR$ 20,00|Saldo do períodoR$ 22,00|Entrada média por dia${avg}`);
    assert.strictEqual(await pageValue(driver, plain("document.querySelector('.flow-card-pending').textContent")),
      'A receber de cartão (já vendido, líquido de taxa)Próximos 7 dias: R$ 0,008 a 30 dias: R$ 32,33' +
      'Depois de 30 dias: R$ 64,67Total: R$ 97,00');
    assert.deepStrictEqual(await rowsOf(driver, '.flow-in'), [['Dinheiro', 'R$ 37,00'], ['Recebimentos de clientes', 'R$ 5,00']]);
    assert.deepStrictEqual(await rowsOf(driver, '.flow-out'), [['Contas pagas (1)', 'R$ 20,00'], ['Taxas de cartão (estimadas)', 'R$ 0,00']]);
    assert.deepStrictEqual(await rowsOf(driver, '.flow-open'), [['Vencidas', '1', 'R$ 10,00!'], ['Próximos 7 dias', '0', 'R$ 0,00'],
      ['8 a 30 dias', '1', 'R$ 500,00'], ['Depois de 30 dias', '0', 'R$ 0,00']]);
    const day = await rowsOf(driver, '.flow-days tbody');
    assert.strictEqual(day.length, 1);
    assert.deepStrictEqual(day[0].slice(1), ['R$ 42,00', 'R$ 20,00', 'R$ 22,00', 'R$ 22,00']);
    assert.match(day[0][0], /^\S+, \d{2}\/\d{2}$/);
    await dropToasts(driver);
    await screenshot(driver, 'finance-flow-1280x800');
  });

  await t.test('the cash flow export lands in the exports folder', async () => {
    await click(driver, '.flow-screen [data-action="csv"]');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Arquivo salvo em: '))");
    const file = path.join(app.dataHome, 'com.tarvo.pdv', 'exports', 'fluxo-de-caixa.csv');
    // The day rows are business days.
    const todayKey = await pageValue(driver, 'businessDate()');
    assert.deepStrictEqual(fs.readFileSync(file, 'utf8').split('\r\n'),
      ['Dia;Entradas;Saidas;SaldoDoDia;Acumulado', `${todayKey};42.00;20.00;22.00;22.00`]);
    await setField(driver, '#fl_from', '2000-01-01');
    await setField(driver, '#fl_to', '2000-01-31');
    assert.strictEqual(await pageValue(driver, "document.querySelector('.flow-screen [data-action=\"csv\"]').disabled"), true);
    assert.match(await pageValue(driver, "document.querySelector('.flow-screen').textContent"),
      /Sem entradas no período\..*Sem movimento no período\./);
  });

  await t.test('the MEI summary of this year, its limit and the opening month the host stores', async () => {
    await openView(driver, 'declaracao', '.decl-screen');
    const year = await pageValue(driver, 'new Date().getFullYear()');
    assert.strictEqual(await statCards(driver), `Faturamento bruto de ${year}R$ 137,00|Vendas no ano2|Despesas pagasR$ 20,00|` +
      'Compras de estoqueR$ 50,00|Impostos pagos (contas com DAS/imposto no nome)R$ 20,00');
    assert.match(await pageValue(driver, plain("document.querySelector('.decl-limit').textContent")),
      new RegExp(`^Limite do MEI em ${year}R\\$ 137,00 de R\\$ 81\\.000,00 · 0%Ainda cabem R\\$ 80\\.863,00`));
    // Money columns read down their right edge, heads included.
    assert.deepStrictEqual(await pageValue(driver, "[...new Set([...document.querySelectorAll('.decl-months tr')]" +
      ".flatMap((r) => [...r.children].slice(1).map((c) => getComputedStyle(c).textAlign)))]"), ['right']);
    const total = (await rowsOf(driver, '.decl-months tbody')).pop();
    assert.deepStrictEqual(total, ['Total', '2', 'R$ 137,00', 'R$ 20,00', 'R$ 50,00']);
    const month = await pageValue(driver, 'today().slice(0, 7)');
    await setField(driver, '#decl_start', month);
    const limit = await pageValue(driver, 'meiLimit(db.settings, new Date().getFullYear())');
    assert.strictEqual(limit, 675000 * (13 - Number(month.slice(5))));
    const limitText = nbsp(await pageValue(driver, `brl(${limit})`));
    assert.match(await pageValue(driver, plain("document.querySelector('.decl-limit').textContent")),
      new RegExp(`R\\$ 137,00 de ${reEscape(limitText)} ·`));
    const doc = await storedDoc(driver);
    assert.strictEqual(doc.settings.meiStart, month);
    await dropToasts(driver);
    await screenshot(driver, 'finance-mei-1280x800');
  });

  await t.test('the MEI export, the copied summary and an earlier year', async () => {
    await click(driver, '.decl-screen [data-action="csv"]');
    await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => e.textContent.startsWith('Arquivo salvo em: '))");
    const year = await pageValue(driver, 'new Date().getFullYear()');
    const file = path.join(app.dataHome, 'com.tarvo.pdv', 'exports', `declaracao-mei-${year}.csv`);
    const lines = fs.readFileSync(file, 'utf8').split('\r\n');
    assert.deepStrictEqual([lines.length, lines[0], lines[13]],
      [14, 'Mes;Vendas;Faturamento;Despesas pagas;Compras de estoque', 'Total;2;137,00;20,00;50,00']);
    await dropToasts(driver);
    await click(driver, '.decl-screen [data-action="copy"]');
    await waitPage(driver, "document.querySelectorAll('#toast .toast').length > 0");
    const copied = await lastToast(driver);
    assert.ok(['Resumo copiado.', 'Não foi possível copiar.'].includes(copied[0]), copied[0]);
    await setField(driver, '#decl_year', '2024');
    assert.match(await statCards(driver), /^Faturamento bruto de 2024R\$ 10,00\|Vendas no ano1\|/);
    // The company opened this year: 2024 has no limit.
    assert.match(await pageValue(driver, "document.querySelector('.decl-limit').textContent"), /MEI ainda não aberto neste ano/);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.decl-bar')"), false);
  });

  await t.test('a return paid back on the card is an outflow of the cash flow, not a smaller inflow', async () => {
    await inPage(driver, `async () => {
      db.sales.push({ id: 'fr', number: 5, at: Date.now() - 500, ret: 'fb', total: -1200, service: 0,
        items: [{ cost: 500, qty: -1, price: 1200 }], payments: [{ method: 'credito', amount: -1200 }] });
      flowPeriod = null;
      go('fluxo');
    }`);
    await waitPage(driver, "!!document.querySelector('.flow-screen .flow-out')");
    assert.deepStrictEqual(await rowsOf(driver, '.flow-in'), [['Dinheiro', 'R$ 37,00'], ['Recebimentos de clientes', 'R$ 5,00']]);
    assert.deepStrictEqual(await rowsOf(driver, '.flow-out'), [['Contas pagas (1)', 'R$ 20,00'],
      ['Taxas de cartão (estimadas)', 'R$ 0,00'], ['Estornos em cartão (devoluções)', 'R$ 12,00']]);
    assert.match(await statCards(driver), /^EntradasR\$ 42,00\|SaídasR\$ 32,00\|Saldo do períodoR\$ 10,00\|/);
  });
});
