// The import logic loaded on its own over the real shared helpers, with a
// document the test fills.
'use strict';
const { loadScripts } = require('./load.js');

const IMPORT_FILES = [
  'ui/app/format.js',
  'ui/app/money.js',
  'ui/app/masks.js',
  'ui/app/lookups.js',
  'ui/app/views.js',
  'ui/app/cents-math.js',
  'ui/app/kits-stock.js',
  'ui/app/products-barcode.js',
  'ui/app/import-text.js',
  'ui/app/import-xlsx.js',
  'ui/app/import-build.js',
  'ui/app/import-apply.js',
];

// A context over the document "doc"; I.use(doc) swaps the document.
function loadImport(doc = {}) {
  const ctx = loadScripts(IMPORT_FILES, {
    db: null, TextDecoder, DecompressionStream, Blob,
  });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], sales: [], settings: {}, counters: { sale: 0, barcode: 0 }, ...d };
    return ctx.db;
  };
  ctx.use(doc);
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadImport, plain };
