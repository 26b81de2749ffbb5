// Stand-ins for the shared front-end helpers that the engines call, so the
// engines load on their own in a bare context. Each follows the helper's
// published rule closely enough for these tests.
'use strict';
const { loadTested } = require('./load.js');

// The engines under test; the loader adds what they borrow, as the page has it.
const ENGINE_FILES = [
  'ui/app/frame/cents-math.js', 'ui/app/counter/pricing.js', 'ui/app/catalog/kits-stock.js',
  'ui/app/cash/business-day.js', 'ui/app/cash/sales-by-day.js',
];
// Names on paths these tests never take.
const UNREACHED = ['productChangeCount'];

function digitsCheck(d, n, weights) {
  let s = 0;
  for (let i = 0; i < n; i++) s += Number(d[i]) * weights(i);
  return s;
}

function cpfValid(d) {
  if (!/^\d{11}$/.test(d) || /^(\d)\1+$/.test(d)) return false;
  for (const n of [9, 10]) {
    if (((digitsCheck(d, n, (i) => n + 1 - i) * 10) % 11) % 10 !== Number(d[n])) return false;
  }
  return true;
}

function cnpjValid(d) {
  if (!/^\d{14}$/.test(d) || /^(\d)\1+$/.test(d)) return false;
  for (const n of [12, 13]) {
    const s = digitsCheck(d, n, (i) => ((n - 7 - i + 8 * 8 - 2) % 8) + 2);
    const r = s % 11;
    if ((r < 2 ? 0 : 11 - r) !== Number(d[n])) return false;
  }
  return true;
}

// A context with the engines, an empty document and the helper stand-ins.
// ctx.db may be replaced by a test.
function loadEngines(doc) {
  let seq = 0;
  const ctx = loadTested(ENGINE_FILES, {
    db: doc || { products: [], sales: [], sessions: [], receipts: [], stockMoves: [], users: [], settings: {} },
    uid: () => `id${++seq}`,
    findProduct: (id) => ctx.db.products.find((p) => p.id === id),
    // The catalogue indexes: one built afresh for every lookup.
    productIndexFresh: () => false,
    productIndexStamp: (fill) => {
      const ix = {};
      fill(ix, ctx.db.products || []);
      return ix;
    },
    parseIntSafe: (v) => {
      const n = parseInt(String(v ?? ''), 10);
      return Number.isFinite(n) && n > 0 ? n : 0;
    },
    brl: (c) => `R$ ${(c / 100).toFixed(2).replace('.', ',')}`,
    cutText: (v, n) => Array.from(String(v ?? '')).slice(0, n).join(''),
  }, { unreached: UNREACHED });
  return ctx;
}

// Values made inside the vm context carry its own prototypes; compare them
// as plain data.
function plain(v) {
  return JSON.parse(JSON.stringify(v));
}

module.exports = { cpfValid, cnpjValid, loadEngines, plain, ENGINE_FILES };
