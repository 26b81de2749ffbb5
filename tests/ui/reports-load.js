// The reports' figures over the real shared helpers, for Node tests, with
// a document of one December 2026 week built from local times.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const REPORTS_FILES = ['ui/app/frame/money.js', 'ui/app/cash/reports-screen.js'];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'db', 'currentUser', 'historyWhole', 'historyPartHeld', 'historyWaitText', 'historyParts', 'historyLoading',
  'historyUntil', 'historyLinkedSales', 'toast', 'audit', 'save', 'flushSave', 'markChanged', 'onAction', 'go',
  'returnLines', 'returnAmount', 'returnRecord', 'nextSaleNumber', 'cancelRefund', 'csvReais', 'billOverdue',
  'dashHeadline', 'dayWhatsApp', 'dayWhatsAppText', 'dashBannerActions', 'dashBanners', 'PAGE_ROWS', 'pageRows',
  'printReceipt', 'exportSalesCsv', 'exportProductsCsv', 'showReceipt', 'returnItemDialog', 'exchangeDialog',
  'cancelSaleDialog',
];

// Epoch ms of a local time in December 2026 (month day "d"); the 14th is a Monday.
function at(d, h, m = 0, s = 0, ms = 0) {
  return new Date(2026, 11, d, h, m, s, ms).getTime();
}

function emptyDoc() {
  return { products: [], clients: [], sales: [], sessions: [], receipts: [], payables: [], users: [],
    settings: {} };
}

function sale(id, when, total, payments, more = {}) {
  return { id, number: Number(id.replace(/\D/g, '')) || 0, at: when, items: [], subtotal: total, discount: 0,
    fee: 0, service: 0, change: 0, total, payments, ...more };
}
const pay = (method, amount) => ({ method, amount });
const item = (productId, name, qty, price, cost, more = {}) => ({ productId, name, qty, price, cost, ...more });

// Monday 14 and Tuesday 15: two sellers, a split payment with service
// charge, a night sale without its own seller, a kit and a bundle, a
// return, two cancellations (one of a sale of the week before), bleeds and
// a closing; plus the two days before, for the comparison.
function weekDoc() {
  const doc = emptyDoc();
  doc.users = [{ id: 'u1', name: 'Ana', role: 'admin', commissionPct: 5 },
    { id: 'u2', name: 'Beto', role: 'gerente', commissionPct: 3 }];
  doc.products = [{ id: 'p1', name: 'Cerveja lata', price: 600, cost: 300, stock: 50, minStock: 0 },
    { id: 'p2', name: 'Vodka 1L', price: 4500, cost: 2500, stock: 5, minStock: 0 }];
  doc.sessions = [{ id: 'cx1', openedAt: at(14, 8), openedBy: 'u2', opening: 10000, closedAt: at(14, 23),
    closedBy: 'u2', counted: 10000, expectedAtClose: 10500, moves: [
      { type: 'sangria', amount: 2000, note: 'Banco', at: at(14, 12), by: 'u1' },
      { type: 'sangria', amount: 300, note: 'Antiga', at: at(14, 13) },
      { type: 'suprimento', amount: 1000, note: 'Troco', at: at(14, 8), by: 'u2' },
      { type: 'sangria', amount: 999, note: 'Antes', at: at(13, 12), by: 'u2' }] }];
  doc.sales = [
    sale('o2', at(12, 10), 1000, [pay('dinheiro', 1000)], { userId: 'u1' }),
    sale('o1', at(13, 22), 5000, [pay('pix', 5000)], { userId: 'u1' }),
    sale('c1', at(7, 11), 2000, [pay('pix', 2000)], { userId: 'u1', canceled: true, canceledAt: at(15, 9),
      cancelReason: 'cliente desistiu', canceledBy: 'u2' }),
    sale('s1', at(14, 9, 10), 3000, [pay('dinheiro', 5000)], { userId: 'u1', commissionPct: 5, change: 2000,
      sessionId: 'cx1', items: [item('p1', 'Cerveja lata', 6, 500, 300)] }),
    sale('c2', at(14, 15), 800, [pay('dinheiro', 800)], { canceled: true, canceledAt: at(14, 15, 5) }),
    sale('s2', at(14, 20, 30), 3850, [pay('pix', 2000), pay('credito', 1850)], { userId: 'u2', subtotal: 4000,
      discount: 500, service: 350, sessionId: 'cx1',
      items: [item('p2', 'Vodka 1L', 1, 4000, 2500, { promo: true, listPrice: 4500 })] }),
    sale('s3', at(15, 2), 4500, [pay('dinheiro', 4500)], { subtotal: 4000, fee: 500, commissionPct: 2.5,
      sessionId: 'cx1', items: [item('k1', 'Kit churrasco', 2, 1500, 900),
        item('p1', 'Cerveja lata', 2, 500, 300, { promo: true }),
        item('p1', 'Cerveja lata', 1, 0, 300, { promo: true, free: true })] }),
    sale('r1', at(15, 10), -500, [pay('dinheiro', -500)], { userId: 'u1', commissionPct: 5, sessionId: 'cx1',
      items: [item('p1', 'Cerveja lata', -1, 500, 300)], ret: { of: 's1', ofNumber: 1, lines: [{ i: 0, qty: 1 }],
        by: 'u2' } }),
  ];
  return doc;
}

// A context whose db is "doc" with "user" signed in.
function loadReports(doc = emptyDoc(), user = { id: 'u1', name: 'Ana', role: 'admin' }) {
  const ctx = loadTested(REPORTS_FILES, { Intl }, { unreached: UNREACHED });
  ctx.db = doc;
  ctx.currentUser = user;
  return ctx;
}

function plain(v) {
  return JSON.parse(JSON.stringify(v));
}

module.exports = { loadReports, emptyDoc, weekDoc, sale, pay, item, at, plain };
