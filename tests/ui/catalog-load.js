// The catalog's pure logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const CATALOG_FILES = [
  'ui/app/format.js',
  'ui/app/money.js',
  'ui/app/masks.js',
  'ui/app/lookups.js',
  'ui/app/status-badges.js',
  'ui/app/cents-math.js',
  'ui/app/payment-methods.js',
  'ui/app/pricing.js',
  'ui/app/kits-stock.js',
  'ui/app/pos-search.js',
  'ui/app/business-day.js',
  'ui/app/dash-figures.js',
  'ui/app/catalog-names.js',
  'ui/app/catalog-margin.js',
  'ui/app/catalog-promos.js',
  'ui/app/catalog-expiry.js',
  'ui/app/catalog-turnover.js',
  'ui/app/catalog-adjust.js',
  'ui/app/catalog-labels.js',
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
