// The document's sales by time and by cash session, for the screens that read only some days of them.
/* global db, Float64Array, Int32Array */

// Positions in db.sales ordered by "at" (equal instants in document order),
// the instant read for each position, and the positions of each session.
// Sales are only ever appended, so a longer list extends the index; a
// shorter or another list builds it again, and so does a position whose
// sale no longer has the instant it was indexed with.
let salesIndexCache = null;

function saleInstant(s) {
  return s ? Number(s.at) : NaN;
}

function buildSalesIndex(sales) {
  const at = new Float64Array(sales.length);
  const order = [];
  const bySession = new Map();
  sales.forEach((s, i) => {
    at[i] = saleInstant(s);
    if (!Number.isNaN(at[i])) order.push(i);
    addToSession(bySession, s, i);
  });
  order.sort((a, b) => at[a] - at[b] || a - b);
  return { sales, length: sales.length, at, order, bySession };
}

function addToSession(bySession, s, i) {
  if (!s) return;
  const list = bySession.get(s.sessionId);
  if (list) list.push(i);
  else bySession.set(s.sessionId, [i]);
}

// Adds the sales appended since "ix" was made; null when one of them is
// older than the last indexed, which needs the index built again.
function extendSalesIndex(ix, sales) {
  const at = new Float64Array(sales.length);
  at.set(ix.at);
  const last = ix.order.length ? at[ix.order[ix.order.length - 1]] : -Infinity;
  for (let i = ix.length; i < sales.length; i++) {
    at[i] = saleInstant(sales[i]);
    if (at[i] < last) return null;
  }
  // Appended instants are not older than the last one but may not be in
  // order among themselves.
  const fresh = [];
  for (let i = ix.length; i < sales.length; i++) {
    if (!Number.isNaN(at[i])) fresh.push(i);
    addToSession(ix.bySession, sales[i], i);
  }
  fresh.sort((a, b) => at[a] - at[b] || a - b);
  for (const i of fresh) ix.order.push(i);
  return Object.assign(ix, { at, length: sales.length });
}

function salesIndex(sales, rebuild) {
  const ix = salesIndexCache;
  let next = null;
  if (!rebuild && ix && ix.sales === sales && ix.length === sales.length) next = ix;
  else if (!rebuild && ix && ix.sales === sales && ix.length < sales.length) next = extendSalesIndex(ix, sales);
  salesIndexCache = next || buildSalesIndex(sales);
  return salesIndexCache;
}

// First index of "order" whose instant is not below "t" (above "t" when
// "after").
function firstAtOrAfter(ix, t, after) {
  let lo = 0;
  let hi = ix.order.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    const v = ix.at[ix.order[mid]];
    if (after ? v <= t : v < t) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Positions to sales, checking each still has its indexed instant; null
// when one does not. The list made is of the same kind as the sales'.
function salesAt(ix, positions) {
  const out = ix.sales.slice(0, 0);
  for (const i of positions) {
    const s = ix.sales[i];
    if (saleInstant(s) !== ix.at[i]) return null;
    out.push(s);
  }
  return out;
}

// The sales of "sales" with "at" from "a" to "b", both included, in the
// list's order; canceled ones too.
function salesBetween(sales, a, b) {
  const list = sales || [];
  if (list !== (db && db.sales)) return list.filter((s) => saleInstant(s) >= a && saleInstant(s) <= b);
  for (let pass = 0; pass < 2; pass++) {
    const ix = salesIndex(list, pass > 0);
    const from = firstAtOrAfter(ix, a, false);
    const to = firstAtOrAfter(ix, b, true);
    const positions = from < to ? Int32Array.from(ix.order.slice(from, to)).sort() : [];
    const found = salesAt(ix, positions);
    if (found) return found;
  }
  return list.filter((s) => saleInstant(s) >= a && saleInstant(s) <= b);
}

// The sales of "sales" recorded in cash session "id", in the list's order.
function salesOfSession(sales, id) {
  const list = sales || [];
  if (list !== (db && db.sales)) return list.filter((s) => s && s.sessionId === id);
  const ix = salesIndex(list, false);
  const found = list.slice(0, 0);
  for (const i of ix.bySession.get(id) || []) found.push(list[i]);
  if (found.every((s) => s && s.sessionId === id)) return found;
  return list.filter((s) => s && s.sessionId === id);
}
