// Purchase suggestions: units sold per product, what to buy to cover the chosen days and the minimum, grouped by supplier.
/* global DAY_MS, findSupplier, isKit, soldUnitsOfSales, bottleOfDose, packSizeOf,
   productCost, salesBetween, NAME_COLLATOR */

// Choices of the screen's head.
const RESTOCK_WINDOWS = [30, 60, 90];
const RESTOCK_COVER_DAYS = [7, 15, 30];
// Lines without sales sort after every line with a coverage.
const RESTOCK_NO_COVERAGE = 1000000000;

// What the screen keeps while the program runs: days of sales to cover,
// days of sales that give the average, and the quantities typed by product id.
const restockParams = { days: 15, window: 30, qty: {} };

// Forgets the typed quantities; called whenever a parameter changes.
function restockSetParam(key, value) {
  restockParams[key] = value;
  restockParams.qty = {};
}

// Units sold per product id in "sales" over the "window" days up to "now";
// returns lower the counts through their negative quantities.
function restockUnitsSold(sales, window, now) {
  return soldUnitsOfSales(salesBetween(sales, now - window * DAY_MS, now));
}

// Per product id the id of the supplier of its latest "entrada" move of
// document "doc" whose supplier still exists.
function lastSupplierByProduct(doc) {
  const latest = new Map();
  for (const m of doc.stockMoves || []) {
    if (!m || m.type !== 'entrada' || !m.supplierId || !findSupplier(doc.suppliers, m.supplierId)) continue;
    const had = latest.get(m.productId);
    if (!had || (Number(m.at) || 0) >= had.at) latest.set(m.productId, { at: Number(m.at) || 0, id: m.supplierId });
  }
  return new Map([...latest].map(([pid, v]) => [pid, v.id]));
}

// ceil without the float noise of sums of fractions (2.0000000001 stays 2).
function restockCeil(x) {
  return Math.ceil(Math.round(x * 1e6) / 1e6);
}

function restockReason(stock, min) {
  if (stock <= 0) return 'zerado';
  if (min > 0 && stock <= min) return 'abaixo do mínimo';
  return 'cobertura curta';
}

// The suggestion line of product "p" with "sold" units over the window, or
// null when nothing needs buying; "suppliers" maps product ids to the ids of
// "supplierList".
function restockLine(p, sold, suppliers, supplierList) {
  const { days, window } = restockParams;
  const perDay = sold / window;
  const stock = Number(p.stock) || 0;
  const min = Number(p.minStock) || 0;
  let target = Math.max(restockCeil((sold * days) / window), min);
  if (min > 0 && stock <= min) target = Math.max(target, 2 * min);
  const need = target - stock;
  if (need <= 0) return null;
  const box = packSizeOf(p);
  const suggested = Math.ceil(need / box) * box;
  const typed = restockParams.qty[p.id];
  const supplierId = suppliers.get(p.id) || '';
  return {
    product: p, perDay, stock, min, box, suggested,
    qty: typed === undefined ? suggested : typed,
    coverage: perDay > 0 ? Math.floor(stock / perDay) : null,
    reason: restockReason(stock, min),
    supplierId,
    supplier: supplierId ? findSupplier(supplierList, supplierId) : null,
  };
}

// The suggestion lines of document "doc", in catalogue order, for the
// products that are neither kits nor sold by the dose.
function restockRows(doc, now = Date.now()) {
  const sold = restockUnitsSold(doc.sales, restockParams.window, now);
  const suppliers = lastSupplierByProduct(doc);
  const lines = [];
  for (const p of doc.products || []) {
    if (!p || isKit(p) || bottleOfDose(p)) continue;
    const line = restockLine(p, sold.get(p.id) || 0, suppliers, doc.suppliers);
    if (line) lines.push(line);
  }
  return lines;
}

function restockUrgency(l) {
  if (l.stock <= 0) return 0;
  return l.min > 0 && l.stock <= l.min ? 1 : 2;
}

function restockLineOrder(a, b) {
  const ca = a.coverage === null ? RESTOCK_NO_COVERAGE : a.coverage;
  const cb = b.coverage === null ? RESTOCK_NO_COVERAGE : b.coverage;
  return restockUrgency(a) - restockUrgency(b) || ca - cb ||
    NAME_COLLATOR.compare(String(a.product.name ?? ''), String(b.product.name ?? ''));
}

// The lines grouped by supplier: the suppliers by name, then the lines
// without one; inside a group the most urgent first.
function restockGroups(lines) {
  const by = new Map();
  for (const l of lines) {
    if (!by.has(l.supplierId)) by.set(l.supplierId, { supplierId: l.supplierId, supplier: l.supplier, lines: [] });
    by.get(l.supplierId).lines.push(l);
  }
  const groups = [...by.values()];
  for (const g of groups) g.lines.sort(restockLineOrder);
  const named = groups.filter((g) => g.supplierId)
    .sort((a, b) => NAME_COLLATOR.compare(String(a.supplier.name ?? ''), String(b.supplier.name ?? '')));
  return named.concat(groups.filter((g) => !g.supplierId));
}

// The lines of "lines" that are to be bought.
function restockToBuy(lines) {
  return lines.filter((l) => l.qty > 0);
}

function restockLineCost(l) {
  return l.qty * productCost(l.product);
}

// The figures of the cards over all "lines" and their "groups".
function restockTotals(lines, groups) {
  return {
    items: restockToBuy(lines).length,
    suppliers: groups.filter((g) => g.supplierId).length,
    cost: lines.reduce((t, l) => t + restockLineCost(l), 0),
  };
}

// A typed "Comprar" value: its base-10 whole number when above 0, else 0.
function restockQtyOf(raw) {
  const n = parseInt(String(raw ?? ''), 10);
  return n > 0 ? n : 0;
}
