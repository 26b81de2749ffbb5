// The catalog's pure logic over the real shared helpers, for Node tests.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const CATALOG_FILES = [
  'ui/app/counter/pricing.js', 'ui/app/catalog/names.js', 'ui/app/catalog/margin.js',
  'ui/app/catalog/category-promos.js', 'ui/app/catalog/expiry.js', 'ui/app/catalog/turnover.js',
  'ui/app/catalog/price-adjust.js', 'ui/app/catalog/labels.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'ui/app/frame/save-bridge.js', 'ui/app/frame/host-bridge.js', 'savedState', 'prependStored', 'isSaveRefusal',
  'reportError', 'currentUser', 'view', 'blindClose',
];

// A context whose db is "doc" (completed with empty lists).
function loadCatalog(doc = {}) {
  const ctx = loadTested(CATALOG_FILES, { Intl, BigInt }, { unreached: UNREACHED });
  ctx.db = { products: [], sales: [], categories: [], brands: [], settings: {}, ...doc };
  return ctx;
}

// Values made inside the loaded scripts' own realm, as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadCatalog, plain };
