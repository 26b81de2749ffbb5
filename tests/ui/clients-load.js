// The clients code loaded on its own over the real shared helpers, with
// toasts recorded and the host's chat command answered by the test.
'use strict';
const { loadScripts } = require('./load.js');

const CLIENT_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/masks.js',
  'ui/app/frame/status-badges.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/frame/host-bridge.js',
  'ui/app/frame/read-rule.js',
  'ui/app/counter/search-pace.js',
  'ui/app/counter/chat-link.js',
  'ui/app/counter/cep-field.js',
  'ui/app/counter/clients-stats.js',
  'ui/app/counter/clients-messages.js',
  'ui/app/counter/clients-form.js',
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
  const ctx = loadScripts(CLIENT_FILES, {
    window: { pdvHost },
    db: { clients, sales, settings },
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    lastKeyAt: keyAt,
    readUnderWay: () => false,
    setTimeout,
    clearTimeout,
  });
  ctx.rec = rec;
  return ctx;
}

module.exports = { loadClients };
