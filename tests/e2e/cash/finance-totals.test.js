// The cash flow and the yearly summary in the real web view over sales of
// several months and years, read through the program's sales index: their
// totals equal those worked out here from the rules themselves, with a sale
// in the night, a return, a cancellation, card money paid from an earlier
// month and paid bills.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage } = require('../harness');
const { pageValue, setPageClock, startSignedIn } = require('../frame-helpers');
const { statCards, openView, setField } = require('../suppliers-page');

const DAY = 86400000;
const at = (y, m, d, h, mi = 0) => new Date(y, m - 1, d, h, mi).getTime();
// 02:30 on Wednesday 18 March 2026: the business day is still the 17th.
const NOW = at(2026, 3, 18, 2, 30);

const card = (method, amount, installments, feePct, days) => ({ method, amount, installments, feePct, days });
// Card amounts and fees here split evenly into their parts.
const SALES = [
  { id: 'night', at: at(2026, 3, 18, 1, 40), total: 3000, change: 200, payments: [{ method: 'dinheiro', amount: 3200 }] },
  { id: 'credit', at: at(2026, 3, 10, 12), total: 10000, payments: [card('credito', 10000, 2, 3, 30)] },
  { id: 'february', at: at(2026, 2, 5, 12), total: 6000, payments: [card('credito', 6000, 2, 2.5, 20)] },
  { id: 'canceled', at: at(2026, 3, 12, 15), total: 2500, canceled: true, canceledAt: at(2026, 3, 12, 16),
    payments: [{ method: 'pix', amount: 2500 }] },
  { id: 'return', at: at(2026, 3, 15, 10), total: -800, ret: { saleId: 'night', number: 1 },
    payments: [{ method: 'dinheiro', amount: -800 }] },
  { id: 'newyear', at: at(2026, 1, 2, 1), total: 1500, payments: [{ method: 'pix', amount: 1500 }] },
  { id: 'eve', at: at(2025, 12, 31, 23, 30), total: 700, payments: [{ method: 'pix', amount: 700 }] },
  { id: 'july', at: at(2025, 7, 1, 12), total: 4000, payments: [card('debito', 4000, 1, 1, 1)] },
];
const BILLS = [
  { id: 'das', description: 'Guia DAS', amount: 6000, due: '2026-03-16', paidAt: at(2026, 3, 16, 10) },
  { id: 'luz', description: 'Luz', amount: 9000, due: '2026-01-20', paidAt: at(2026, 1, 20, 9) },
  { id: 'aluguel', description: 'Aluguel', amount: 150000, due: '2026-04-05', paidAt: null },
];

// Money of a sale as it reaches the shop: cash less its change on the
// sale's instant; card money with a term in equal parts, each "days" days
// after the one before, its fee with it.
function moneyOf(sale) {
  return sale.payments.map((p) => {
    if (p.days === undefined) return [{ at: sale.at, gross: p.amount - (p.method === 'dinheiro' ? sale.change || 0 : 0), fee: 0 }];
    const fee = Math.round((p.amount * p.feePct) / 100);
    return Array.from({ length: p.installments }, (_, i) => ({ at: sale.at + p.days * (i + 1) * DAY,
      gross: p.amount / p.installments, fee: fee / p.installments, later: true }));
  }).flat();
}

// The cash flow of business days "from" to "to" (each from 06:00 to 06:00)
// seen at "now", and the card money still to come, net of fees.
function flowByRule(from, to, now) {
  const [fy, fm, fd] = from.split('-').map(Number);
  const [ty, tm, td] = to.split('-').map(Number);
  const start = at(fy, fm, fd, 6);
  const end = at(ty, tm, td + 1, 6);
  const money = SALES.filter((s) => !s.canceled).flatMap(moneyOf);
  const inside = money.filter((m) => m.at >= start && m.at < end);
  const paid = BILLS.filter((b) => b.paidAt >= start && b.paidAt < end);
  const inflows = inside.reduce((t, m) => t + m.gross, 0);
  const outflows = inside.reduce((t, m) => t + m.fee, 0) + paid.reduce((t, b) => t + b.amount, 0);
  const pending = money.filter((m) => m.later && m.at > now).reduce((t, m) => t + m.gross - m.fee, 0);
  return { inflows, outflows, balance: inflows - outflows, avg: Math.round(inflows / Math.round((end - start) / DAY)), pending };
}

// The yearly summary of calendar year "year": revenue of the sales not
// canceled, returns taken off; sales without returns; bills paid; taxes.
function yearByRule(year) {
  const inYear = (t) => t >= at(year, 1, 1, 0) && t < at(year + 1, 1, 1, 0);
  const sales = SALES.filter((s) => !s.canceled && inYear(s.at));
  const paid = BILLS.filter((b) => b.paidAt && inYear(b.paidAt));
  return { rev: sales.reduce((t, s) => t + s.total, 0), n: sales.filter((s) => !s.ret).length,
    exp: paid.reduce((t, b) => t + b.amount, 0), tax: paid.filter((b) => /DAS/.test(b.description)).reduce((t, b) => t + b.amount, 0) };
}

async function seed(driver) {
  const r = await inPage(driver, `async () => {
    const base = { discount: 0, fee: 0, service: 0, change: 0, clientId: '', delivery: null, sessionId: '', items: [] };
    ${JSON.stringify(SALES)}.forEach((s, i) => db.sales.push({ ...base, number: i + 1, subtotal: s.total, ...s }));
    db.payables.push(...${JSON.stringify(BILLS)}.map((b) => ({ supplierId: '', ...b })));
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

const brlOf = async (driver, cents) => (await pageValue(driver, `brl(${cents})`)).replace(/\u00a0/g, ' ');

test('cash flow and yearly summary totals follow their rules', async (t) => {
  const { driver } = await startSignedIn(t);
  await setPageClock(driver, NOW);
  await seed(driver);

  await t.test('the cash flow of this month to date, seen at 02:30', async () => {
    await openView(driver, 'fluxo', '.flow-screen');
    const period = await pageValue(driver, "[document.querySelector('#fl_from').value, document.querySelector('#fl_to').value]");
    assert.deepStrictEqual(period, ['2026-03-01', '2026-03-18']);
    const want = flowByRule(...period, NOW);
    // The night's cash, February's second card part, the cash return; the
    // tax bill and that part's fee.
    assert.deepStrictEqual([want.inflows, want.outflows], [3000 + 3000 - 800, 6000 + 75]);
    assert.strictEqual(await statCards(driver), `Entradas${await brlOf(driver, want.inflows)}|` +
      `Saídas${await brlOf(driver, want.outflows)}|Saldo do período${await brlOf(driver, want.balance)}!|` +
      `Entrada média por dia${await brlOf(driver, want.avg)}`);
    const pending = await pageValue(driver, "document.querySelector('.flow-card-pending').textContent.replace(/\\u00a0/g, ' ')");
    assert.match(pending, new RegExp(`Total: ${(await brlOf(driver, want.pending)).replace(/[$.]/g, '\\$&')}$`));
  });

  await t.test('the cash flow of February and of last July', async () => {
    for (const [from, to] of [['2026-02-01', '2026-02-28'], ['2025-07-01', '2025-07-31']]) {
      await setField(driver, '#fl_to', to);
      await setField(driver, '#fl_from', from);
      const want = flowByRule(from, to, NOW);
      assert.ok(want.inflows > 0, from);
      assert.match(await statCards(driver), new RegExp(`^Entradas${(await brlOf(driver, want.inflows)).replace(/[$.]/g, '\\$&')}\\|` +
        `Saídas${(await brlOf(driver, want.outflows)).replace(/[$.]/g, '\\$&')}\\|`), from);
    }
  });

  await t.test('the yearly summary of this year and of last year', async () => {
    await openView(driver, 'declaracao', '.decl-screen');
    assert.deepStrictEqual(await pageValue(driver, "[...document.querySelectorAll('#decl_year option')].map((o) => o.value)"),
      ['2026', '2025']);
    for (const year of [2026, 2025]) {
      await setField(driver, '#decl_year', String(year));
      const want = yearByRule(year);
      assert.strictEqual(await statCards(driver), `Faturamento bruto de ${year}${await brlOf(driver, want.rev)}|` +
        `Vendas no ano${want.n}|Despesas pagas${await brlOf(driver, want.exp)}|Compras de estoque${await brlOf(driver, 0)}|` +
        `Impostos pagos (contas com DAS/imposto no nome)${await brlOf(driver, want.tax)}`);
    }
  });
});
