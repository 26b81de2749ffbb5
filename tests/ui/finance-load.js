// The finance screens' logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const FINANCE_FILES = [
  'ui/app/format.js',
  'ui/app/money.js',
  'ui/app/cents-math.js',
  'ui/app/payment-methods.js',
  'ui/app/business-day.js',
  'ui/app/csv-export.js',
  'ui/app/cash-closings.js',
  'ui/app/finance-dre.js',
  'ui/app/finance-flow.js',
  'ui/app/finance-mei.js',
];

// A context whose db holds "doc" (sales, payables, receipts, stockMoves, settings).
function loadFinance(doc = {}) {
  const ctx = loadScripts(FINANCE_FILES, { Intl });
  ctx.db = { sales: [], payables: [], receipts: [], stockMoves: [], sessions: [], users: [],
    settings: { storeName: 'Adega' }, ...doc };
  return ctx;
}

// Local instant of a calendar date and time.
function at(y, m, d, h = 12, min = 0, s = 0, ms = 0) {
  return new Date(y, m - 1, d, h, min, s, ms).getTime();
}

module.exports = { loadFinance, at };
