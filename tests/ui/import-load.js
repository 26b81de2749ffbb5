// The import logic loaded on its own over the real shared helpers, with a
// document the test fills.
'use strict';
const { Duplex } = require('stream');
const zlib = require('zlib');
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const IMPORT_FILES = [
  'ui/app/frame/views.js', 'ui/app/catalog/import-build.js', 'ui/app/catalog/import-apply.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'ui/app/frame/history-load.js', 'invoke', 'toast', 'methodName',
];

// The web view's DecompressionStream. Node 18 has no "deflate-raw" (added in
// Node 20.12 and 21.2); there zlib's raw inflater stands in for it.
function rawInflateCapable() {
  try {
    new DecompressionStream('deflate-raw');
    return DecompressionStream;
  } catch (e) {
    return class {
      constructor(format) {
        if (format !== 'deflate-raw') return new DecompressionStream(format);
        const { readable, writable } = Duplex.toWeb(zlib.createInflateRaw());
        this.readable = readable;
        this.writable = writable;
      }
    };
  }
}

// A context over the document "doc"; I.use(doc) swaps the document.
function loadImport(doc = {}) {
  const ctx = loadTested(IMPORT_FILES, {
    db: null, TextDecoder, DecompressionStream: rawInflateCapable(), Blob,
  }, { unreached: UNREACHED });
  ctx.use = (d) => {
    ctx.db = { products: [], stockMoves: [], sales: [], settings: {}, counters: { sale: 0, barcode: 0 }, ...d };
    return ctx.db;
  };
  ctx.use(doc);
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadImport, plain };
