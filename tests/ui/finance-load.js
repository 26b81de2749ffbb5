// The finance screens' logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const FINANCE_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/cents-math.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/catalog/csv-export.js',
  'ui/app/cash/bills-calc.js',
  'ui/app/cash/closings.js',
  'ui/app/cash/finance-dre.js',
  'ui/app/cash/finance-flow.js',
  'ui/app/cash/finance-mei.js',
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
