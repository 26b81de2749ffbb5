// The catalog's pure logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const CATALOG_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/lookups.js',
  'ui/app/frame/status-badges.js',
  'ui/app/frame/cents-math.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/frame/dates.js', 'ui/app/counter/pricing.js',
  'ui/app/catalog/kits-stock.js',
  'ui/app/frame/name-order.js', 'ui/app/counter/search.js',
  'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/cash/bills-calc.js',
  'ui/app/frame/history-load.js',
  'ui/app/cash/dashboard-figures.js',
  'ui/app/catalog/names.js',
  'ui/app/catalog/margin.js',
  'ui/app/catalog/category-promos.js',
  'ui/app/catalog/expiry.js',
  'ui/app/catalog/turnover.js',
  'ui/app/catalog/price-adjust.js',
  'ui/app/catalog/labels.js',
];

// A context whose db is "doc" (completed with empty lists).
function loadCatalog(doc = {}) {
  const ctx = loadScripts(CATALOG_FILES, { Intl, BigInt });
  ctx.db = { products: [], sales: [], categories: [], brands: [], settings: {}, ...doc };
  return ctx;
}

// Values made inside the loaded scripts' own realm, as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadCatalog, plain };
