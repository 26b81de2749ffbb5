// The payment logic and the sale finishing loaded over the real sales-screen
// helpers, with toasts, audit, saving, the receipt and the drawer recorded.
'use strict';
const { loadScripts } = require('./load.js');
const { emptyDoc, POS_FILES } = require('./pos-load.js');

const PAY_FILES = [
  ...POS_FILES,
  'ui/app/pay-math.js',
  'ui/app/pay-open.js',
  'ui/app/pay-sale.js',
  'ui/app/pay-customer.js',
  'ui/app/pay-finish.js',
];

// A context with "doc" as db and "user" signed in. ctx.rec collects toasts,
// audits, saves, flushes, receipts, drawer pulses and named calls; ctx.fns
// holds the functions of other parts that globalFn finds (none by default).
function loadPay(doc = emptyDoc(), user = { id: 'u1', name: 'Ana', role: 'admin' }) {
  let seq = 0;
  const rec = { toasts: [], audits: [], saves: 0, flushes: 0, receipts: [], drawer: [], named: [], closed: 0 };
  const fns = {};
  const ctx = loadScripts(PAY_FILES, {
    pctText: (n) => String(n).replace('.', ','),
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    audit: (a) => rec.audits.push(a),
    save: () => { rec.saves++; },
    flushSave: () => { rec.flushes++; return Promise.resolve(true); },
    drawCart: () => {},
    closeModal: () => { rec.closed++; },
    openDrawer: (why) => { rec.drawer.push(why); return Promise.resolve(true); },
    globalFn: (name) => fns[name] || null,
    runNamed: (name, ...args) => {
      rec.named.push([name, ...args]);
      return fns[name] ? fns[name](...args) : undefined;
    },
  });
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
