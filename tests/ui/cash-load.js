// The cash register's logic over the real shared helpers, for Node tests.
'use strict';
const { loadScripts } = require('./load.js');

const CASH_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/cents-math.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/frame/status-badges.js',
  'ui/app/catalog/csv-export.js',
  'ui/app/cash/register-session.js',
  'ui/app/cash/closings.js',
  'ui/app/cash/register-report.js',
];

const NB = '\u00a0';

// A context whose db holds "doc" (sessions, sales, receipts, users).
function loadCash(doc = {}) {
  const ctx = loadScripts(CASH_FILES, { Intl });
  ctx.db = { sales: [], receipts: [], users: [], sessions: [], settings: { storeName: 'Adega' }, ...doc };
  return ctx;
}

// Money text with the format's no-break spaces as plain ones.
function plainText(s) {
  return String(s).split(NB).join(' ');
}

module.exports = { loadCash, plainText };
