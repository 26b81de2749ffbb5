// The products code loaded on its own over the real shared helpers, pricing
// and stock rules, with a document the test hands in.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const PRODUCT_FILES = [
  'ui/app/cash/sales-by-day.js', 'ui/app/catalog/products-demo.js', 'ui/app/catalog/products-table.js',
  'ui/app/catalog/products-form.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'currentUser', 'loginActive', 'dbLocked', 'save', 'ui/app/frame/history-load.js', 'methodKind', 'markBad', 'canAct',
  'go', 'marginToast',
];

// A context whose db holds "products" and "counters"; "extra" adds globals
// (for instance a stand-in marginAlert, which then takes the place of the
// real margin rule).
function loadProducts({ products = [], counters = { sale: 0, barcode: 0 }, settings = {}, extra = {} } = {}) {
  return loadTested(PRODUCT_FILES, {
    db: { products, counters, settings, stockMoves: [], categories: [], brands: [] },
    ...extra,
  }, { unreached: UNREACHED });
}

module.exports = { loadProducts };
