// One shop night in the real web view: the dashboard, the reports' first
// day, the menu's "Vendas do dia" and the income statement's first day all
// count the business day that runs from 06:00 to 06:00, at 02:30 and again
// at 21:30 of the next evening; a register left open over those days warns
// and its X report gives a line per business day.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage } = require('../harness');
const { ADMIN_PIN, By, menuPick, pageValue, setDate, setPageClock, signIn, startSignedIn, waitPage } = require('../frame-helpers');

const HOUR = 3600000;
const at = (d, h, mi = 0, sec = 0, ms = 0) => new Date(2026, 2, d, h, mi, sec, ms).getTime();
const pad = (n) => String(n).padStart(2, '0');
// The rule itself: an instant belongs to the date it had six hours earlier.
const businessDateOf = (ms) => {
  const d = new Date(ms - 6 * HOUR);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

// [id, instant, total]: a sale every side of midnight and of 06:00, on the
// night from the 10th to the 11th of March.
const NIGHT = [
  ['s1', at(10, 5, 59, 59, 999), 1100],
  ['s2', at(10, 6), 2200],
  ['s3', at(10, 21, 30), 3300],
  ['s4', at(10, 23, 59, 59, 999), 4400],
  ['s5', at(11, 0), 5500],
  ['s6', at(11, 2), 6600],
];
// What the next day adds before its evening.
const NEXT_DAY = [
  ['s7', at(11, 5, 59, 59, 999), 7700],
  ['s8', at(11, 6), 880],
  ['s9', at(11, 20), 990],
];

const cardsOf = (driver, css) => pageValue(driver, `Object.fromEntries([...document.querySelectorAll('${css} .stat')]` +
  ".map((c) => [c.querySelector('.label').textContent, c.querySelector('.value').textContent.replace(/\\u00a0/g, ' ')]))");
const FIELDS = (a, b) => `[document.getElementById('${a}').value, document.getElementById('${b}').value]`;

async function seedSales(driver, list) {
  const r = await inPage(driver, `async () => {
    const base = { discount: 0, fee: 0, service: 0, change: 0, clientId: '', delivery: null, sessionId: 'old', items: [] };
    for (const [id, when, total] of ${JSON.stringify(list)}) {
      db.counters.sale = (db.counters.sale || 0) + 1;
      db.sales.push({ ...base, id, number: db.counters.sale, at: when, total, subtotal: total,
        payments: [{ method: 'pix', amount: total }] });
    }
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

// Reads every "today" of the program at page time "now" and checks each
// against the count and amount of the sales the rule puts in its day.
async function checkToday(driver, now, sales) {
  await setPageClock(driver, now);
  const day = businessDateOf(now);
  const mine = sales.filter(([, when]) => businessDateOf(when) === day);
  const cents = mine.reduce((t, [, , total]) => t + total, 0);
  const amount = (await pageValue(driver, `brl(${cents})`)).replace(/\u00a0/g, ' ');
  const want = { count: String(mine.length), amount };

  await inPage(driver, "async () => { go('dash'); }");
  const dash = await cardsOf(driver, '.dash-cards');
  assert.deepStrictEqual({ count: dash['Vendas hoje'], amount: dash['Faturamento hoje'] }, want, 'dashboard');

  await inPage(driver, "async () => { go('reports'); }");
  await waitPage(driver, "view === 'reports' && !!document.querySelector('.rep-cards')");
  assert.deepStrictEqual(await pageValue(driver, FIELDS('rp_from', 'rp_to')), [day, day]);
  const rep = await cardsOf(driver, '.rep-cards');
  assert.deepStrictEqual({ count: rep.Vendas, amount: rep.Faturamento }, want, 'reports');

  // "Vendas do dia" brings another period back to the business day.
  await setDate(driver, 'rp_from', '2026-01-01');
  await waitPage(driver, "rep.from === '2026-01-01'");
  await menuPick(driver, 'v', 'a:salesday');
  await waitPage(driver, `rep.from === ${JSON.stringify(day)}`);
  assert.deepStrictEqual(await pageValue(driver, FIELDS('rp_from', 'rp_to')), [day, day]);
  const menu = await cardsOf(driver, '.rep-cards');
  assert.deepStrictEqual({ count: menu.Vendas, amount: menu.Faturamento }, want, 'Vendas do dia');

  await inPage(driver, "async () => { go('financeiro'); }");
  await waitPage(driver, "view === 'financeiro' && !!document.querySelector('.dre-screen')");
  assert.deepStrictEqual(await pageValue(driver, FIELDS('dre_from', 'dre_to')), [day, day]);
  assert.strictEqual((await cardsOf(driver, '.dre-screen')).Faturamento, amount, 'income statement');
  return mine.map(([id]) => id);
}

test('the business day at night and the next evening', async (t) => {
  const { driver, admin } = await startSignedIn(t);
  await seedSales(driver, NIGHT);
  await seedSales(driver, [['x1', at(11, 1), 9900]]);
  await inPage(driver, "async () => { const x1 = db.sales.find((s) => s.id === 'x1'); x1.canceled = true; markChanged(x1); save(); await flushSave(); }");

  await t.test('at 02:30 the night still belongs to the day before', async () => {
    const ids = await checkToday(driver, at(11, 2, 30), NIGHT);
    assert.deepStrictEqual(ids, ['s2', 's3', 's4', 's5', 's6']);
    assert.match(await pageValue(driver, "document.querySelector('.dre-screen .period-hint').textContent"),
      /^Cada dia vai das 06:00 às 06:00 do dia seguinte\.$/);
  });

  await t.test('at 21:30 the sales of the night before are out', async () => {
    await seedSales(driver, NEXT_DAY);
    // A fresh page, so the screens choose their first period again.
    await inPage(driver, 'async () => { await logout(); }');
    await driver.navigate().refresh();
    await signIn(driver, admin.id, ADMIN_PIN);
    const ids = await checkToday(driver, at(11, 21, 30), NIGHT.concat(NEXT_DAY));
    assert.deepStrictEqual(ids, ['s8', 's9']);
  });

  await t.test('a register left open since the first morning warns and reads day by day', async () => {
    // Every sale above was made in this session.
    await inPage(driver, `async () => {
      db.sessions.push({ id: 'old', openedAt: ${at(10, 5)}, openedBy: currentUser.id, opening: 0, moves: [] });
      save();
      await flushSave();
      go('cash');
    }`);
    assert.strictEqual(await pageValue(driver, "document.querySelector('.cash-screen .cash-stale').textContent"),
      'Caixa aberto desde 10/03/2026, 05:00, de um dia anterior: confira e feche. O relatório X mostra o movimento de cada dia.');
    await driver.findElement(By.css('.cash-screen [data-action="reportX"]')).click();
    await waitPage(driver, "!!document.querySelector('#modal .rc')");
    const lines = await pageValue(driver, "[...document.querySelectorAll('#modal .rc > *')].map((e) => e.textContent.replace(/\\u00a0/g, ' '))");
    const from = lines.indexOf('POR DIA DE MOVIMENTO');
    const want = [];
    for (const day of ['2026-03-09', '2026-03-10', '2026-03-11']) {
      const mine = NIGHT.concat(NEXT_DAY).filter(([, when]) => businessDateOf(when) === day);
      const cents = mine.reduce((t, [, , total]) => t + total, 0);
      const money = (await pageValue(driver, `brl(${cents})`)).replace(/\u00a0/g, ' ');
      want.push(`${day.slice(8)}/${day.slice(5, 7)} · ${mine.length} ${mine.length === 1 ? 'venda' : 'vendas'}${money}`);
    }
    assert.deepStrictEqual(lines.slice(from + 1, from + 4), want);
    assert.strictEqual(want[1], '10/03 · 6 vendas' + (await pageValue(driver, 'brl(29700)')).replace(/\u00a0/g, ' '));
    await driver.findElement(By.css('#modal [data-close]')).click();
  });
});
