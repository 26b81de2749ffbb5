// The deliveries logic loaded over the real shared helpers, with a document
// and a cart the test fills in.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const DELIVERY_FILES = [
  'ui/app/frame/masks.js', 'ui/app/counter/deliveries-cod.js', 'ui/app/counter/deliveries-setup.js',
  'ui/app/counter/deliveries-slip.js', 'ui/app/counter/cart-state.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'db', 'blindClose', 'ui/app/cash/register-session.js', 'invoke', 'errText', 'toast', 'audit', 'pctText',
];

// A context whose db holds "doc" over an empty shop called "Adega Teste".
function loadDeliveries(doc = {}) {
  const ctx = loadTested(DELIVERY_FILES, { Intl, URL, crypto: globalThis.crypto }, { unreached: UNREACHED });
  ctx.db = { settings: { storeName: 'Adega Teste' }, clients: [], sales: [], sessions: [], ...doc };
  return ctx;
}

// A plain copy of a value made in the context, for deepEqual.
const plain = (v) => JSON.parse(JSON.stringify(v));

module.exports = { loadDeliveries, plain };
