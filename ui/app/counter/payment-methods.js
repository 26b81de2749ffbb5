// Payment methods of the shop and the money helpers over stored sales.
/* global db, pctOf, cutText */

// Labels of method ids that may be missing from the effective list.
const METHODS = {
  dinheiro: 'Dinheiro',
  pix: 'PIX',
  debito: 'Débito',
  credito: 'Crédito',
  troca: 'Crédito de troca',
  fiado: 'Fiado',
};

// The four methods every shop has; stored sales refer to these ids.
const BUILTIN_METHODS = [
  { id: 'dinheiro', name: 'Dinheiro', kind: 'dinheiro' },
  { id: 'pix', name: 'PIX', kind: 'outro' },
  { id: 'debito', name: 'Débito', kind: 'debito' },
  { id: 'credito', name: 'Crédito', kind: 'credito' },
];

// Kinds a custom method may take, with the settings editor's labels.
const METHOD_KINDS = {
  outro: 'À vista (PIX, transferência, vale...)',
  debito: 'Cartão com taxa',
  credito: 'Cartão parcelado (com taxa)',
};

// Days until the card operator pays, by kind.
function defaultDays(kind) {
  if (kind === 'debito') return 1;
  if (kind === 'credito') return 30;
  return 0;
}

function methodNameOf(stored, builtin) {
  const name = cutText(String(stored.name ?? '').replace(/[<>&"'`]/g, '').trim(), 30);
  if (name) return name;
  return builtin ? builtin.name : stored.id;
}

function methodDaysOf(stored, kind) {
  const v = stored.days;
  if (v === undefined || v === null || v === '') return defaultDays(kind);
  const n = Number(v);
  return Number.isInteger(n) && n >= 0 && n <= 365 ? n : defaultDays(kind);
}

// One stored entry as an effective method.
function effectiveMethod(stored) {
  const builtin = BUILTIN_METHODS.find((b) => b.id === stored.id);
  let kind = stored.kind === 'debito' || stored.kind === 'credito' ? stored.kind : 'outro';
  if (builtin) kind = builtin.kind;
  const fee = Number(stored.fee);
  return {
    id: stored.id,
    name: methodNameOf(stored, builtin),
    builtin: !!builtin,
    kind,
    enabled: stored.id === 'dinheiro' || stored.enabled !== false,
    fee: Number.isFinite(fee) && fee > 0 && fee <= 100 ? fee : 0,
    days: methodDaysOf(stored, kind),
  };
}

// The effective method list, in display order: the stored entries that
// make sense, then every built-in the settings lack. "dinheiro" is always
// there and enabled.
function payMethods() {
  const stored = db && db.settings && Array.isArray(db.settings.paymentMethods)
    ? db.settings.paymentMethods : [];
  const out = [];
  const taken = new Set();
  for (const m of stored) {
    if (!m || typeof m !== 'object' || typeof m.id !== 'string' || !m.id || taken.has(m.id)) continue;
    taken.add(m.id);
    out.push(effectiveMethod(m));
  }
  for (const b of BUILTIN_METHODS) {
    if (taken.has(b.id)) continue;
    out.push({ ...b, builtin: true, enabled: true, fee: 0, days: defaultDays(b.kind) });
  }
  return out;
}

function methodName(id) {
  const m = payMethods().find((x) => x.id === id);
  if (m) return m.name;
  return Object.prototype.hasOwnProperty.call(METHODS, id) ? METHODS[id] : String(id ?? '');
}

function methodKind(id) {
  const m = payMethods().find((x) => x.id === id);
  return m ? m.kind : 'outro';
}

// methodKind over the methods as they stand now, their list made once, for
// a pass over many sales.
function methodKindLookup() {
  const kinds = new Map();
  for (const m of payMethods()) if (!kinds.has(m.id)) kinds.set(m.id, m.kind);
  return (id) => (kinds.has(id) ? kinds.get(id) : 'outro');
}

// Whether a stored sale or legacy drawer receipt refers to the method; such
// a method can only be disabled, never removed.
function methodUsed(id) {
  const sales = (db && db.sales) || [];
  const receipts = (db && db.receipts) || [];
  return sales.some((s) => (s.payments || []).some((p) => p.method === id))
    || receipts.some((r) => r.method === id);
}

// Revenue of a sale: the service charge is passed on, never revenue.
function saleNet(sale) {
  return (Number(sale.total) || 0) - (Number(sale.service) || 0);
}

function isRet(sale) {
  return !!(sale && sale.ret);
}

function userCommissionPct(user) {
  const pct = Number(user && user.commissionPct);
  return pct > 0 && pct <= 100 ? pct : 0;
}

function saleSellerId(sale) {
  if (sale.userId) return sale.userId;
  const session = ((db && db.sessions) || []).find((s) => s.id === sale.sessionId);
  return (session && session.openedBy) || '';
}

function saleCommissionPct(sale) {
  if (sale.commissionPct !== undefined && sale.commissionPct !== null) {
    return Number(sale.commissionPct) || 0;
  }
  const id = saleSellerId(sale);
  return userCommissionPct(((db && db.users) || []).find((u) => u.id === id));
}

// Seller's commission on a sale, or its reversal on a return. Neither the
// service charge nor the delivery fee earns commission.
function saleCommission(sale) {
  const pct = saleCommissionPct(sale);
  if (isRet(sale)) return 0 - pctOf(Math.max(0, -saleNet(sale)), pct);
  return pctOf(Math.max(0, saleNet(sale) - (Number(sale.fee) || 0)), pct);
}
