// The receiving and invoice logic over the real shared and stock helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const RECEIVE_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/lookups.js',
  'ui/app/frame/views.js',
  'ui/app/frame/cents-math.js',
  'ui/app/catalog/kits-stock.js',
  'ui/app/frame/name-order.js', 'ui/app/counter/search.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/catalog/stock-calc.js',
  'ui/app/cash/suppliers-calc.js',
  'ui/app/catalog/receive-nfe.js',
  'ui/app/catalog/receive-calc.js',
];

// The barcode check the invoice reads, from its own file (which also holds
// the barcode generator that tests stand in for).
const { gtinValid } = loadScripts(['ui/app/frame/lookups.js', 'ui/app/catalog/products-barcode.js']);

// A context over a document the test fills; R.use(doc) swaps it.
function loadReceive(globals = {}) {
  const ctx = loadScripts(RECEIVE_FILES, { db: null, Intl, gtinValid, ...globals });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], suppliers: [], payables: [], settings: {}, counters: {}, ...d };
    return ctx.db;
  };
  ctx.use({});
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadReceive, plain };
