// The suppliers' and bills' logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const SUPPLIER_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/masks.js',
  'ui/app/cash/suppliers-calc.js',
  'ui/app/cash/bills-calc.js',
];

// A context whose db holds "doc" (suppliers, payables).
function loadSuppliers(doc = {}) {
  const ctx = loadScripts(SUPPLIER_FILES, { Intl });
  ctx.db = { suppliers: [], payables: [], sessions: [], ...doc };
  return ctx;
}

module.exports = { loadSuppliers };
