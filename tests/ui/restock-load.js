// The purchase-suggestion logic loaded on its own over the real shared
// helpers, with a document the test fills.
'use strict';
const { loadScripts } = require('./load.js');

const RESTOCK_FILES = [
  'ui/app/format.js',
  'ui/app/masks.js',
  'ui/app/status-badges.js',
  'ui/app/lookups.js',
  'ui/app/cents-math.js',
  'ui/app/kits-stock.js',
  'ui/app/pos-search.js',
  'ui/app/business-day.js',
  'ui/app/dash-figures.js',
  'ui/app/reports-figures.js',
  'ui/app/csv-export.js',
  'ui/app/thermal-print.js',
  'ui/app/stock-calc.js',
  'ui/app/suppliers-calc.js',
  'ui/app/restock-calc.js',
  'ui/app/restock-order.js',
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
