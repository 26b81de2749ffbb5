// The payment logic and the sale finishing loaded over the real sales-screen
// helpers, with toasts, audit, saving, the receipt and the drawer recorded.
'use strict';
const { loadTested } = require('./load.js');
const { emptyDoc, POS_FILES } = require('./pos-load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const PAY_FILES = [...POS_FILES, 'ui/app/counter/payment-finish.js'];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = ['db', 'currentUser', 'ui/app/frame/ui-kit.js', 'go', 'registerReturn', 'showReceipt'];

// Functions of other parts the payment calls; each goes to its stand-in in
// ctx.fns when the test sets one, else to the real one when loaded.
const STAND_INS = ['showReceipt', 'registerReturn', 'deliveryAddress', 'deliveryExtras'];
const RECORDED = new Set(['registerReturn']);

// A context with "doc" as db and "user" signed in. ctx.rec collects toasts,
// audits, saves, flushes, receipts, drawer pulses and named calls; ctx.fns
// holds stand-ins for functions of other parts (the receipt by default).
function loadPay(doc = emptyDoc(), user = { id: 'u1', name: 'Ana', role: 'admin' }) {
  let seq = 0;
  const rec = { toasts: [], audits: [], saves: 0, flushes: 0, receipts: [], drawer: [], named: [], closed: 0,
    places: [] };
  const fns = {};
  const ctx = loadTested(PAY_FILES, {
    pctText: (n) => String(n).replace('.', ','),
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    audit: (a) => rec.audits.push(a),
    save: () => { rec.saves++; },
    flushSave: () => { rec.flushes++; return Promise.resolve(true); },
    drawCart: () => {},
    redrawPDV: () => {},
    view: 'pdv',
    noteRefusalPlace: (text) => rec.places.push(text),
    closeModal: () => { rec.closed++; },
    modalOpen: () => false,
    dbLocked: false,
    pad4: (n) => String(n).padStart(4, '0'),
    openDrawer: (why) => { rec.drawer.push(why); return Promise.resolve(true); },
  }, { unreached: UNREACHED });
  for (const name of STAND_INS) {
    const real = ctx[name];
    ctx[name] = (...args) => {
      if (RECORDED.has(name)) rec.named.push([name, ...args]);
      if (fns[name]) return fns[name](...args);
      return real ? real(...args) : undefined;
    };
  }
  // The real helpers' own ids would vary from run to run.
  ctx.uid = () => `id${++seq}`;
  fns.showReceipt = (sale, isNew) => rec.receipts.push([sale.number, isNew]);
  ctx.db = doc;
  ctx.currentUser = user;
  ctx.rec = rec;
  ctx.fns = fns;
  return ctx;
}

module.exports = { loadPay, emptyDoc };
