// The purchase-suggestion logic loaded on its own over the real shared
// helpers, with a document the test fills.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const RESTOCK_FILES = [
  'ui/app/cash/reports-figures.js', 'ui/app/catalog/turnover.js', 'ui/app/catalog/restock-order.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'ui/app/counter/payment-methods.js', 'ui/app/frame/save-bridge.js', 'ui/app/frame/host-bridge.js', 'savedState',
  'prependStored', 'isSaveRefusal', 'reportError', 'currentUser', 'view', 'blindClose', 'toast', 'retGross',
  'deliveryZoneShown', 'ui/app/cash/register-session.js', 'audit',
];

// A context over the document "doc" (products, sales, stockMoves,
// suppliers, settings); R.use(doc) swaps the document and resets the
// screen's parameters.
function loadRestock(doc = {}) {
  const ctx = loadTested(RESTOCK_FILES, { db: null }, { unreached: UNREACHED });
  ctx.use = (d) => {
    ctx.db = { products: [], sales: [], stockMoves: [], suppliers: [], settings: { storeName: 'Adega Teste' }, ...d };
    Object.assign(ctx.restockParams, { days: 15, window: 30, qty: {} });
    return ctx.db;
  };
  ctx.use(doc);
  return ctx;
}

module.exports = { loadRestock };
