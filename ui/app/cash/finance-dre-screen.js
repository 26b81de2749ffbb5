// The income statement screen ("Financeiro") and the period fields shared by the finance screens.
/* global db, esc, brl, cashStatHtml, dreFigures, BUSINESS_DAY_HINT, businessDate, renderView, businessBounds */

// The period shown, kept while the program runs.
let drePeriod = null;

// "De" and "Até" date fields with ids "{prefix}_from" and "{prefix}_to".
function financePeriodHtml(prefix, p) {
  return `<label>De<input type="date" id="${esc(prefix)}_from" value="${esc(p.from)}"></label>` +
    `<label>Até<input type="date" id="${esc(prefix)}_to" value="${esc(p.to)}"></label>` + BUSINESS_DAY_HINT;
}

// Keeps the period fields of "root" in "period"; an emptied field keeps the
// date it had. Calls "redraw" after each change.
function bindFinancePeriod(root, prefix, period, redraw) {
  root.addEventListener('change', (ev) => {
    const key = { [`${prefix}_from`]: 'from', [`${prefix}_to`]: 'to' }[ev.target.id];
    if (!key) return;
    if (ev.target.value) period[key] = ev.target.value;
    redraw();
  });
}

function dreLineHtml(label, cents, cls = '') {
  return `<tr class="${esc(cls)}"><td>${esc(label)}</td><td class="num">${esc(brl(cents))}</td></tr>`;
}

function dreTableHtml(f) {
  return '<div class="table-wrap dre-lines"><table class="tbl"><tbody>' +
    dreLineHtml('Receita de vendas', f.revenue) +
    dreLineHtml('(−) Custo das mercadorias (CMV)', f.cmv) +
    dreLineHtml('Lucro bruto', f.gross, 'dre-sub') +
    dreLineHtml('(−) Taxas de cartão', f.cardFees) +
    dreLineHtml('(−) Despesas pagas no período', f.expenses) +
    dreLineHtml('Resultado líquido', f.result, 'dre-total ' + (f.result < 0 ? 'bad' : 'ok')) +
    `<tr><td>Margem bruta</td><td class="num">${f.margin === null ? '—' : esc(f.margin + '%')}</td></tr>` +
    '</tbody></table></div>';
}

// Draws the income statement screen into "main".
// The sales of the period.
function financeiroHistoryParts() {
  if (!drePeriod) drePeriod = { from: businessDate(), to: businessDate() };
  return [{ list: 'sales', from: businessBounds(drePeriod.from, drePeriod.to).start }];
}

function renderFinanceiro(main) {
  if (!drePeriod) drePeriod = { from: businessDate(), to: businessDate() };
  const f = dreFigures(db, drePeriod.from, drePeriod.to);
  const cards = cashStatHtml('Faturamento', brl(f.revenue)) + cashStatHtml('CMV (custo)', brl(f.cmv)) +
    cashStatHtml('Lucro bruto', brl(f.gross)) + cashStatHtml('Taxas de cartão', brl(f.cardFees)) +
    cashStatHtml('Despesas pagas', brl(f.expenses)) +
    cashStatHtml('Resultado (DRE)', brl(f.result), f.result < 0 ? 'bad' : 'ok');
  main.innerHTML = '<section class="finance-screen dre-screen"><div class="page-head"><h1>Financeiro</h1>' +
    `<div class="head-tools">${financePeriodHtml('dre', drePeriod)}</div></div>` +
    `<div class="cards">${cards}</div>${dreTableHtml(f)}</section>`;
  const root = main.firstElementChild;
  bindFinancePeriod(root, 'dre', drePeriod, () => renderView('financeiro', main));
}
