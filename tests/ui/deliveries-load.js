// The deliveries logic loaded over the real shared helpers, with a document
// and a cart the test fills in.
'use strict';
const { loadScripts } = require('./load.js');

const DELIVERY_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/cents-math.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/frame/lookups.js',
  'ui/app/counter/cart-state.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/counter/returns-calc.js',
  'ui/app/cash/thermal-print.js',
  'ui/app/cash/paper-style.js', 'ui/app/counter/receipt-html.js',
  'ui/app/frame/name-order.js', 'ui/app/counter/deliveries-calc.js',
  'ui/app/counter/deliveries-cod.js',
  'ui/app/counter/deliveries-setup.js',
  'ui/app/counter/deliveries-slip.js',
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
