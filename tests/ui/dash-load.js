// The dashboard's figures and texts over the real shared helpers, for Node
// tests, with a document built from local times of one fixed day.
'use strict';
const { loadScripts } = require('./load.js');

const DASH_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/lookups.js',
  'ui/app/frame/views.js',
  'ui/app/access/permissions.js',
  'ui/app/frame/status-badges.js',
  'ui/app/frame/cents-math.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/catalog/kits-stock.js',
  'ui/app/frame/dates.js', 'ui/app/cash/business-day.js',
  'ui/app/cash/sales-by-day.js',
  'ui/app/cash/bills-calc.js',
  'ui/app/frame/history-load.js',
  'ui/app/cash/dashboard-figures.js',
  'ui/app/cash/dashboard-summary.js',
  'ui/app/cash/dashboard-attention.js',
  'ui/app/cash/dashboard-screen.js',
];

// Epoch ms of a local time on December 2026 (month day "d", "h":"m").
function at(d, h, m = 0, s = 0, ms = 0) {
  return new Date(2026, 11, d, h, m, s, ms).getTime();
}

// Monday 14 December 2026, 15:00 local: the business day began at 06:00.
const NOW = at(14, 15);

function emptyDoc() {
  return { products: [], clients: [], sales: [], sessions: [], receipts: [], payables: [], users: [],
    settings: { storeName: 'Adega do Teste' } };
}

// A context whose db is "doc" with "user" signed in.
function loadDash(doc = emptyDoc(), user = { id: 'u1', name: 'Ana', role: 'admin' }) {
  const ctx = loadScripts(DASH_FILES, { Intl });
  ctx.db = doc;
  ctx.currentUser = user;
  return ctx;
}

// Money text with the format's no-break spaces as plain ones.
function plainText(s) {
  return String(s).split('\u00a0').join(' ');
}

function plain(v) {
  return JSON.parse(JSON.stringify(v));
}

module.exports = { loadDash, emptyDoc, at, NOW, plainText, plain };
