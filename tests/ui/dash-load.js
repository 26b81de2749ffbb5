// The dashboard's figures and texts over the real shared helpers, for Node
// tests, with a document built from local times of one fixed day.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const DASH_FILES = [
  'ui/app/frame/money.js', 'ui/app/cash/dashboard-attention.js', 'ui/app/cash/dashboard-screen.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'ui/app/frame/save-bridge.js', 'currentUser', 'ui/app/frame/host-bridge.js', 'savedState', 'prependStored',
  'isSaveRefusal', 'reportError', 'onAction', 'go', 'dayWhatsApp', 'dashBannerActions', 'dashBanners',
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
  const ctx = loadTested(DASH_FILES, { Intl }, { unreached: UNREACHED });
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
