// The reports screen ("Relatórios"): the sales of a chosen period analysed, with the sale actions and exports.
/* global db, onAction, businessDate, repLowStock, reportFigures, repSellers, repOperators, repPromotions,
   repHours, repWeekdays, repHeadHtml, repCardsHtml, repMethodsHtml, repSellersHtml, repOpsHtml, repPromoHtml,
   repHoursHtml, repAbcHtml, repLatestHtml, repCanceledHtml, showReceipt, returnItemDialog, exchangeDialog,
   cancelSaleDialog, exportSalesCsv, exportProductsCsv, drawAbcRows, repPeriodSales, drawSaleRows, repSaleRowAt,
   repSaleByNumber, toast, printReport, businessBounds, renderView, historyWhole, historyUntil */

// The period shown, as business dates; both become the business day of now
// the first time the screen is drawn, and the menu's "Vendas do dia" sets
// both to it.
const rep = { from: '', to: '' };

// The id of a sale found by number in another period: the screen drawn
// for its day shows it.
let repFoundId = null;

// The sections of the report of figures "f" with the period's sales
// "list"; "full" draws every row of the long tables (for paper).
function reportSectionsHtml(f, list, full = false) {
  const promo = repPromotions(f.sales, f.revenue, db.sales);
  return repCardsHtml(f) +
    repMethodsHtml(f, repLowStock(db.products), (db.products || []).length) + repSellersHtml(repSellers(f.sales)) +
    repOpsHtml(repOperators(f, db.sessions)) + repPromoHtml(promo) +
    repHoursHtml(repHours(f.sales), repWeekdays(f.sales)) + repAbcHtml(f.abc, full) + repLatestHtml(list, full) +
    repCanceledHtml(f);
}

function reportsHtml(f, list) {
  return '<section class="reports-screen">' + repHeadHtml(rep) + reportSectionsHtml(f, list) + '</section>';
}

// Brings the row of sale "sale" of the period's list "list" into view.
function repShowSale(root, list, sale) {
  const row = repSaleRowAt(root, list, list.indexOf(sale));
  if (!row) return;
  for (const old of root.querySelectorAll('.rep-sales tr.found')) old.classList.remove('found');
  row.classList.add('found');
  // Tables are laid out only as they near the view; until then each stands
  // at an estimated height, and a scroll would aim at the row's estimated
  // place. The jump lays them all out first.
  for (const wrap of root.querySelectorAll('.table-wrap')) wrap.style.contentVisibility = 'visible';
  // The focus moves to the sale's actions: the find field, emptied while
  // focused, would otherwise scroll itself back into view.
  const first = row.querySelector('button');
  if (first) first.focus({ preventScroll: true });
  row.scrollIntoView({ block: 'center' });
}

// Finds the sale numbered as typed in the find field: in the period's list,
// else the period moves to the business day of that sale.
function repFindSale(main, root, list) {
  const field = root.querySelector('#rp_find');
  const text = field.value;
  // What was typed is kept selected when it found nothing, so the next
  // number typed replaces it; a number that was found is cleared.
  const refuse = (msg) => {
    field.select();
    return toast(msg, true);
  };
  if (!String(text).trim()) return refuse('Informe o número da venda.');
  const sale = repSaleByNumber(db.sales, text);
  // An older sale than the page holds is looked for in the older history.
  if (!sale && !historyWhole()) {
    return historyUntil(() => repSaleByNumber(db.sales, text)).then(() => repFindSale(main, root, list), () => {});
  }
  if (!sale) return refuse(`Venda nº ${String(text).trim()} não encontrada.`);
  if (sale.canceled) return refuse(`A venda #${sale.number} está cancelada.`);
  field.value = '';
  if (list.includes(sale)) return repShowSale(root, list, sale);
  rep.from = businessDate(Number(sale.at));
  rep.to = rep.from;
  repFoundId = sale.id;
  return renderView('reports', main);
}

function repSaleOf(el) {
  return (db.sales || []).find((s) => s.id === el.dataset.id) || null;
}

function repDefaultPeriod() {
  if (!rep.from) rep.from = businessDate();
  if (!rep.to) rep.to = businessDate();
}

// The instant from which the period's sales are read (the screen waits for
// the history it reads, and no older).
function reportsHistoryFrom() {
  repDefaultPeriod();
  return businessBounds(rep.from, rep.to).start;
}

// Draws the reports screen into "main".
function renderReports(main) {
  repDefaultPeriod();
  const f = reportFigures(db, rep.from, rep.to);
  const list = repPeriodSales(f.sales);
  main.innerHTML = reportsHtml(f, list);
  const root = main.firstElementChild;
  drawAbcRows(root, f.abc);
  drawSaleRows(root, list);
  const found = repFoundId && list.find((s) => s.id === repFoundId);
  repFoundId = null;
  if (found) repShowSale(root, list, found);
  const redraw = () => renderView('reports', main);
  onAction(root, 'click', {
    findSale: () => repFindSale(main, root, list),
    salesCsv: () => exportSalesCsv(f.sales),
    printReport: () => printReport(rep, reportSectionsHtml(f, list, true)),
    productsCsv: () => exportProductsCsv(),
    view: (el) => {
      const s = repSaleOf(el);
      if (s) showReceipt(s);
    },
    ret: (el) => returnItemDialog(repSaleOf(el), redraw),
    exch: (el) => exchangeDialog(repSaleOf(el)),
    cancel: (el) => cancelSaleDialog(repSaleOf(el), redraw),
  });
  root.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || ev.target.id !== 'rp_find') return;
    // The focus moves to the sale found: its button must not take this Enter.
    ev.preventDefault();
    repFindSale(main, root, list);
  });
  root.addEventListener('change', (ev) => {
    const key = { rp_from: 'from', rp_to: 'to' }[ev.target.id];
    if (!key) return;
    // An emptied field keeps the date it had.
    if (ev.target.value) rep[key] = ev.target.value;
    redraw();
  });
}
