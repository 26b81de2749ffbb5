// The products code loaded on its own over the real shared helpers, pricing
// and stock rules, with a document the test hands in.
'use strict';
const { loadScripts } = require('./load.js');

const PRODUCT_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/lookups.js',
  'ui/app/frame/ui-kit.js',
  'ui/app/frame/views.js',
  'ui/app/frame/cents-math.js',
  'ui/app/frame/dates.js', 'ui/app/counter/pricing.js',
  'ui/app/catalog/kits-stock.js',
  'ui/app/frame/name-order.js', 'ui/app/counter/search.js',
  'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/catalog/products-barcode.js',
  'ui/app/catalog/products-fields.js',
  'ui/app/catalog/products-promo.js',
  'ui/app/catalog/products-kit-dose.js',
  'ui/app/catalog/products-apply.js',
  'ui/app/catalog/products-demo.js',
  'ui/app/catalog/products-table.js',
  'ui/app/catalog/product-pick.js',
  'ui/app/catalog/products-form-html.js',
  'ui/app/catalog/products-form.js',
];

// The catalogue's name lists and margin rule, unless "extra" stands in for them.
function catalogFiles(extra) {
  return [...(extra.catList ? [] : ['ui/app/catalog/names.js']),
    ...(extra.marginAlert ? [] : ['ui/app/catalog/margin.js'])];
}

// A context whose db holds "products" and "counters"; "extra" adds globals
// (for instance a stand-in marginAlert).
function loadProducts({ products = [], counters = { sale: 0, barcode: 0 }, settings = {}, extra = {} } = {}) {
  return loadScripts([...PRODUCT_FILES, ...catalogFiles(extra)], {
    db: { products, counters, settings, stockMoves: [], categories: [], brands: [] },
    ...extra,
  });
}

module.exports = { loadProducts };
