// The products code loaded on its own over the real shared helpers, pricing
// and stock rules, with a document the test hands in.
'use strict';
const { loadScripts } = require('./load.js');

const PRODUCT_FILES = [
  'ui/app/format.js',
  'ui/app/money.js',
  'ui/app/masks.js',
  'ui/app/lookups.js',
  'ui/app/ui-kit.js',
  'ui/app/views.js',
  'ui/app/cents-math.js',
  'ui/app/pricing.js',
  'ui/app/kits-stock.js',
  'ui/app/pos-search.js',
  'ui/app/business-day.js',
  'ui/app/products-barcode.js',
  'ui/app/products-fields.js',
  'ui/app/products-promo.js',
  'ui/app/products-kit-dose.js',
  'ui/app/products-apply.js',
  'ui/app/products-demo.js',
  'ui/app/products-table.js',
  'ui/app/products-form-html.js',
  'ui/app/products-form.js',
];

// A context whose db holds "products" and "counters"; "extra" adds globals
// (for instance a stand-in marginAlert).
function loadProducts({ products = [], counters = { sale: 0, barcode: 0 }, settings = {}, extra = {} } = {}) {
  return loadScripts(PRODUCT_FILES, {
    db: { products, counters, settings, stockMoves: [], categories: [], brands: [] },
    ...extra,
  });
}

module.exports = { loadProducts };
