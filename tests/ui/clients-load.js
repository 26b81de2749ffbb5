// The clients code loaded on its own over the real shared helpers, with
// toasts recorded and the host's chat command answered by the test.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const CLIENT_FILES = [
  'ui/app/counter/clients-messages.js', 'ui/app/counter/clients-form.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'pctOf', 'ui/app/frame/ui-kit.js', 'maskedOk', 'save', 'view', 'renderView',
];

// A context whose db holds "clients", "sales" and "settings". rec.toasts
// collects the toasts; rec.chats the chat commands sent; "host" answers
// them (a rejected promise for a refusal). "keyAt" gives the time stamp of
// each key that changes a field: by default a person's, a second apart.
let personKeyAt = 0;
function loadClients({ clients = [], sales = [], settings = {}, host, keyAt = () => (personKeyAt += 1000) } = {}) {
  const rec = { toasts: [], chats: [] };
  const pdvHost = host && {
    invoke: (name, args) => {
      rec.chats.push([name, args]);
      return host(name, args);
    },
  };
  const ctx = loadTested(CLIENT_FILES, {
    window: { pdvHost },
    db: { clients, sales, settings },
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    lastKeyAt: keyAt,
    readUnderWay: () => false,
    setTimeout,
    clearTimeout,
  }, { unreached: UNREACHED });
  ctx.rec = rec;
  return ctx;
}

module.exports = { loadClients };
