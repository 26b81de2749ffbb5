// The cash register's logic over the real shared helpers, for Node tests.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const CASH_FILES = ['ui/app/frame/money.js', 'ui/app/cash/closings.js', 'ui/app/cash/register-report.js'];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = ['db', 'invoke', 'toast', 'findClient'];

const NB = '\u00a0';

// A context whose db holds "doc" (sessions, sales, receipts, users).
function loadCash(doc = {}) {
  const ctx = loadTested(CASH_FILES, { Intl }, { unreached: UNREACHED });
  ctx.db = { sales: [], receipts: [], users: [], sessions: [], settings: { storeName: 'Adega' }, ...doc };
  return ctx;
}

// Money text with the format's no-break spaces as plain ones.
function plainText(s) {
  return String(s).split(NB).join(' ');
}

module.exports = { loadCash, plainText };
