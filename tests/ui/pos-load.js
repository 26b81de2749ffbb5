// The sales screen's logic loaded on its own, over the real shared helpers,
// with the screen and dialog calls recorded instead of drawn.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const POS_FILES = [
  'ui/app/cash/sales-by-day.js', 'ui/app/counter/search.js', 'ui/app/counter/held-sales.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = ['db', 'currentUser', 'ui/app/frame/ui-kit.js', 'redrawPDV', 'pctText'];

function emptyDoc() {
  return {
    products: [], clients: [], sales: [], sessions: [{ id: 's1', openedAt: 1 }], stockMoves: [],
    users: [], auditLog: [], heldSales: [], settings: {},
  };
}

// A context with "doc" as db and "user" signed in, with "more" files loaded
// after the sales files. ctx.rec.toasts, .asked, .audits, .screens and .saves
// collect what the code showed; rec.answer is the reply that the next
// confirmBox gives (a promise that never settles when undefined).
function loadPos(doc = emptyDoc(), user = { id: 'u1', role: 'admin' }, more = []) {
  const rec = { toasts: [], asked: [], audits: [], draws: 0, answer: undefined, modal: false, screens: [], saves: 0 };
  const ctx = loadTested([...POS_FILES, ...more], {
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    confirmBox: (msg, ok) => {
      rec.asked.push([msg, ok]);
      rec.modal = true;
      if (rec.answer === undefined) return new Promise(() => {});
      const a = rec.answer;
      rec.answer = undefined;
      return Promise.resolve(a).then((v) => { rec.modal = false; return v; });
    },
    modalOpen: () => rec.modal,
    audit: (a) => rec.audits.push(a),
    save: () => { rec.saves++; },
    drawCart: () => { rec.draws++; },
    closeModal: () => { rec.modal = false; },
    go: (v) => rec.screens.push(v),
    view: '',
  }, { unreached: UNREACHED });
  ctx.db = doc;
  ctx.currentUser = user;
  ctx.rec = rec;
  return ctx;
}

function plain(v) {
  return JSON.parse(JSON.stringify(v));
}

module.exports = { loadPos, emptyDoc, plain, POS_FILES };
