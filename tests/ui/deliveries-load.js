// The deliveries logic loaded over the real shared helpers, with a document
// and a cart the test fills in.
'use strict';
const { loadScripts } = require('./load.js');

const DELIVERY_FILES = [
  'ui/app/format.js',
  'ui/app/money.js',
  'ui/app/masks.js',
  'ui/app/cents-math.js',
  'ui/app/payment-methods.js',
  'ui/app/lookups.js',
  'ui/app/cart-state.js',
  'ui/app/business-day.js',
  'ui/app/returns-calc.js',
  'ui/app/thermal-print.js',
  'ui/app/receipt-html.js',
  'ui/app/deliveries-calc.js',
  'ui/app/deliveries-cod.js',
  'ui/app/deliveries-setup.js',
  'ui/app/deliveries-slip.js',
];

// A context whose db holds "doc" over an empty shop called "Adega Teste".
function loadDeliveries(doc = {}) {
  const ctx = loadScripts(DELIVERY_FILES, { Intl, URL, crypto: globalThis.crypto });
  ctx.db = { settings: { storeName: 'Adega Teste' }, clients: [], sales: [], sessions: [], ...doc };
  return ctx;
}

// A plain copy of a value made in the context, for deepEqual.
const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadDeliveries, plain };
