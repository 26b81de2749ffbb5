// The stock logic loaded on its own over the real shared helpers, with a
// document the test fills.
'use strict';
const { loadScripts } = require('./load.js');

const STOCK_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/lookups.js',
  'ui/app/frame/cents-math.js',
  'ui/app/catalog/kits-stock.js',
  'ui/app/frame/name-order.js', 'ui/app/counter/search.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/catalog/csv-export.js',
  'ui/app/catalog/stock-calc.js',
  'ui/app/catalog/inventory.js',
];

// A context over the document "doc" (products, stockMoves, suppliers,
// payables, settings); S.use(doc) swaps the document.
function loadStock(doc = {}) {
  const ctx = loadScripts(STOCK_FILES, { db: null });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], suppliers: [], payables: [], settings: {}, ...d };
    return ctx.db;
  };
  ctx.use(doc);
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadStock, plain };
