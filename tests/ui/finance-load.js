// The finance screens' logic over the real shared helpers, for Node tests.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FINANCE_FILES = [
  'ui/app/frame/money.js', 'ui/app/cash/closings.js', 'ui/app/cash/finance-dre.js', 'ui/app/cash/finance-flow.js',
  'ui/app/cash/finance-mei.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'db', 'invoke', 'toast', 'findClient', 'fmtElapsed',
];

// A context whose db holds "doc" (sales, payables, receipts, stockMoves, settings).
function loadFinance(doc = {}) {
  const ctx = loadTested(FINANCE_FILES, { Intl }, { unreached: UNREACHED });
  ctx.db = { sales: [], payables: [], receipts: [], stockMoves: [], sessions: [], users: [],
    settings: { storeName: 'Adega' }, ...doc };
  return ctx;
}

// Local instant of a calendar date and time.
function at(y, m, d, h = 12, min = 0, s = 0, ms = 0) {
  return new Date(y, m - 1, d, h, min, s, ms).getTime();
}

module.exports = { loadFinance, at };
