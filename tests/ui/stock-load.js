// The stock logic loaded on its own over the real shared helpers, with a
// document the test fills.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const STOCK_FILES = [
  'ui/app/cash/sales-by-day.js', 'ui/app/catalog/csv-export.js', 'ui/app/catalog/inventory.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'methodKind', 'methodName', 'invoke', 'toast',
];

// A context over the document "doc" (products, stockMoves, suppliers,
// payables, settings); S.use(doc) swaps the document.
function loadStock(doc = {}) {
  const ctx = loadTested(STOCK_FILES, { db: null }, { unreached: UNREACHED });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], suppliers: [], payables: [], settings: {}, ...d };
    return ctx.db;
  };
  ctx.use(doc);
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadStock, plain };
