// The reports screen ("Relatórios"): the sales of a chosen period analysed, with the sale actions and exports.
/* global db, onAction, businessDate, repLowStock, reportFigures, repSellers, repOperators, repPromotions,
   repHours, repWeekdays, repHeadHtml, repCardsHtml, repMethodsHtml, repSellersHtml, repOpsHtml, repPromoHtml,
   repHoursHtml, repAbcHtml, repLatestHtml, repCanceledHtml, showReceipt, returnItemDialog, exchangeDialog,
   cancelSaleDialog, exportSalesCsv, exportProductsCsv, drawAbcRows */

// The period shown, as business dates; both become the business day of now
// the first time the screen is drawn, and the menu's "Vendas do dia" sets
// both to it.
const rep = { from: '', to: '' };

function reportsHtml(f) {
  const promo = repPromotions(f.sales, f.revenue);
  return '<section class="reports-screen">' + repHeadHtml(rep) + repCardsHtml(f) +
    repMethodsHtml(f, repLowStock(db.products)) + repSellersHtml(repSellers(f.sales)) +
    repOpsHtml(repOperators(f, db.sessions)) + repPromoHtml(promo) +
    repHoursHtml(repHours(f.sales), repWeekdays(f.sales)) + repAbcHtml(f.abc) + repLatestHtml(f.sales) +
    repCanceledHtml(f) + '</section>';
}

function repSaleOf(el) {
  return (db.sales || []).find((s) => s.id === el.dataset.id) || null;
}

// Draws the reports screen into "main".
function renderReports(main) {
  if (!rep.from) rep.from = businessDate();
  if (!rep.to) rep.to = businessDate();
  const f = reportFigures(db, rep.from, rep.to);
  main.innerHTML = reportsHtml(f);
  const root = main.firstElementChild;
  drawAbcRows(root, f.abc);
  const redraw = () => renderReports(main);
  onAction(root, 'click', {
    salesCsv: () => exportSalesCsv(f.sales),
    productsCsv: () => exportProductsCsv(),
    view: (el) => {
      const s = repSaleOf(el);
      if (s) showReceipt(s);
    },
    ret: (el) => returnItemDialog(repSaleOf(el), redraw),
    exch: (el) => exchangeDialog(repSaleOf(el)),
    cancel: (el) => cancelSaleDialog(repSaleOf(el), redraw),
  });
  root.addEventListener('change', (ev) => {
    const key = { rp_from: 'from', rp_to: 'to' }[ev.target.id];
    if (!key) return;
    // An emptied field keeps the date it had.
    if (ev.target.value) rep[key] = ev.target.value;
    redraw();
  });
}
