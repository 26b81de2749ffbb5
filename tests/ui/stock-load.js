// The stock logic loaded on its own over the real shared helpers, with a
// document the test fills.
'use strict';
const { loadScripts } = require('./load.js');

const STOCK_FILES = [
  'ui/app/format.js',
  'ui/app/masks.js',
  'ui/app/lookups.js',
  'ui/app/cents-math.js',
  'ui/app/kits-stock.js',
  'ui/app/pos-search.js',
  'ui/app/business-day.js',
  'ui/app/csv-export.js',
  'ui/app/stock-calc.js',
  'ui/app/stock-inventory.js',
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
