// Stock turnover and coverage over the last 30, 60 or 90 days.
/* global isKit, bottleOfDose, soldUnitsOfSales, sortByName, salesBetween, DAY_MS */

const TURNOVER_PERIODS = [30, 60, 90];
const TURNOVER_SOON_DAYS = 7;

// Units sold per product id by the sales not cancelled and not older than
// "days"; returns (negative quantities) lower them. A kit counts for its
// components and a dose for its package, as in the purchase suggestions.
function turnoverSold(sales, days, now) {
  // The document's sales through their index by time: only those days.
  return soldUnitsOfSales(salesBetween(sales, now - days * DAY_MS, Infinity));
}

// One row: {product, sold, perDay, stock, coverage (days or null), status}.
function turnoverRow(p, sold, days) {
  const stock = Number(p.stock) || 0;
  const perDay = sold / days;
  let coverage;
  if (perDay > 0) coverage = Math.round(stock / perDay);
  else coverage = stock > 0 ? null : 0;
  let status = 'ok';
  if (sold <= 0 && stock > 0) status = 'encalhe';
  else if (coverage !== null && coverage <= TURNOVER_SOON_DAYS) status = 'repõe logo';
  return { product: p, sold, perDay, stock, coverage, status };
}

// Rows of every product that is neither a kit nor sold by the dose, most
// sold first (ties by name, in the order the counter's search keys already
// hold), with the "stalled" count and the cost of their stock.
function turnoverFigures(doc, days, now) {
  const sold = turnoverSold(doc.sales, days, now);
  const rows = sortByName((doc.products || []).filter((p) => p && !isKit(p) && !bottleOfDose(p)))
    .map((p) => turnoverRow(p, sold.get(p.id) || 0, days))
    .sort((a, b) => b.sold - a.sold);
  const stalled = rows.filter((r) => r.status === 'encalhe');
  const idle = stalled.reduce((sum, r) => sum + r.stock * (Number(r.product.cost) || 0), 0);
  return { rows, stalled: stalled.length, idle };
}

function turnoverPerDayText(perDay) {
  return perDay === 0 ? '—' : perDay.toFixed(2).replace('.', ',');
}

function turnoverCoverageText(coverage) {
  return coverage === null ? '—' : `${coverage} d`;
}
