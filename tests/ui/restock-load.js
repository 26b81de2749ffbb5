// The purchase-suggestion logic loaded on its own over the real shared
// helpers, with a document the test fills.
'use strict';
const { loadScripts } = require('./load.js');

const RESTOCK_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/status-badges.js',
  'ui/app/frame/lookups.js',
  'ui/app/frame/cents-math.js',
  'ui/app/catalog/kits-stock.js',
  'ui/app/frame/name-order.js', 'ui/app/counter/search.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/cash/bills-calc.js',
  'ui/app/frame/history-load.js',
  'ui/app/cash/dashboard-figures.js',
  'ui/app/cash/reports-figures.js',
  'ui/app/catalog/csv-export.js',
  'ui/app/cash/thermal-print.js',
  'ui/app/catalog/stock-calc.js',
  'ui/app/cash/suppliers-calc.js',
  'ui/app/catalog/turnover.js',
  'ui/app/catalog/restock-calc.js',
  'ui/app/catalog/restock-order.js',
];

// A context over the document "doc" (products, sales, stockMoves,
// suppliers, settings); R.use(doc) swaps the document and resets the
// screen's parameters.
function loadRestock(doc = {}) {
  const ctx = loadScripts(RESTOCK_FILES, { db: null });
  ctx.use = (d) => {
    ctx.db = { products: [], sales: [], stockMoves: [], suppliers: [], settings: { storeName: 'Adega Teste' }, ...d };
    Object.assign(ctx.restockParams, { days: 15, window: 30, qty: {} });
    return ctx.db;
  };
  ctx.use(doc);
  return ctx;
}

module.exports = { loadRestock };
