// The receiving and invoice logic over the real shared and stock helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const RECEIVE_FILES = [
  'ui/app/format.js',
  'ui/app/masks.js',
  'ui/app/lookups.js',
  'ui/app/views.js',
  'ui/app/cents-math.js',
  'ui/app/kits-stock.js',
  'ui/app/pos-search.js',
  'ui/app/business-day.js',
  'ui/app/stock-calc.js',
  'ui/app/suppliers-calc.js',
  'ui/app/receive-nfe.js',
  'ui/app/receive-calc.js',
];

// A context over a document the test fills; R.use(doc) swaps it.
function loadReceive(globals = {}) {
  const ctx = loadScripts(RECEIVE_FILES, { db: null, Intl, ...globals });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], suppliers: [], payables: [], settings: {}, counters: {}, ...d };
    return ctx.db;
  };
  ctx.use({});
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadReceive, plain };
