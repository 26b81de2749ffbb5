// The suppliers' and bills' logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const SUPPLIER_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/masks.js',
  'ui/app/cash/suppliers-calc.js',
  'ui/app/cash/bills-calc.js',
];

// A context with the suppliers' and bills' logic; its functions take their lists.
function loadSuppliers() {
  return loadScripts(SUPPLIER_FILES, { Intl });
}

module.exports = { loadSuppliers };
