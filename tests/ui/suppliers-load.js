// The suppliers' and bills' logic over the real shared helpers, for Node tests.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const SUPPLIER_FILES = [
  'ui/app/cash/suppliers-calc.js', 'ui/app/cash/bills-calc.js',
];

// A context with the suppliers' and bills' logic; its functions take their lists.
function loadSuppliers() {
  return loadTested(SUPPLIER_FILES, { Intl });
}

module.exports = { loadSuppliers };
