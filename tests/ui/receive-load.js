// The receiving and invoice logic over the real shared and stock helpers, for Node tests.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const RECEIVE_FILES = [
  'ui/app/frame/views.js', 'ui/app/cash/sales-by-day.js', 'ui/app/cash/suppliers-calc.js',
  'ui/app/catalog/receive-calc.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'ui/app/frame/history-load.js', 'methodKind', 'genBarcode',
];

// The barcode check the invoice reads, from its own file (which also holds
// the barcode generator that tests stand in for).
const { gtinValid } = loadTested(['ui/app/catalog/products-barcode.js'], {}, { unreached: ['db'] });

// A context over a document the test fills; R.use(doc) swaps it.
function loadReceive(globals = {}) {
  const ctx = loadTested(RECEIVE_FILES, { db: null, Intl, gtinValid, ...globals }, { unreached: UNREACHED });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], suppliers: [], payables: [], settings: {}, counters: {}, ...d };
    return ctx.db;
  };
  ctx.use({});
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadReceive, plain };
