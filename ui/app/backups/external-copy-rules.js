// The external backup panel's rules: comparing folders and describing a verified copy.
/* global */

// Two folder paths name the same folder when equal ignoring case and a
// trailing "\" or "/".
function samePath(a, b) {
  if (typeof a !== 'string' || typeof b !== 'string') return false;
  const cut = (p) => p.replace(/[\\/]+$/, '').toLowerCase();
  return cut(a) === cut(b);
}

function listLength(v) {
  return Array.isArray(v) ? v.length : 0;
}

// "{n} produto(s), {n} venda(s), {n} cliente(s), {n} operador(es)" from
// counts {products, sales, clients, users}.
function backupCountsText(c) {
  const n = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);
  return `${n(c.products)} produto(s), ${n(c.sales)} venda(s), ${n(c.clients)} cliente(s), ` +
    `${n(c.users)} operador(es)`;
}

// The same counts for the document in memory.
function documentCounts(d) {
  return { products: listLength(d.products), sales: listLength(d.sales), clients: listLength(d.clients),
    users: listLength(d.users) };
}

function backupKb(bytes) {
  return Math.round((Number(bytes) || 0) / 1024);
}
