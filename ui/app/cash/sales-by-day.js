// The document's sales by time and by cash session, for the screens that read only some days of them.
/* global db, saleInflowSpan, Float64Array, Int32Array, Uint8Array */

// Positions in db.sales ordered by "at" (equal instants in document order),
// the instant read for each position, the positions without an instant,
// the positions of each session and, once asked for, how far the money of
// any sale may move from its instant (saleInflowSpan over all of them).
// Sales are only ever appended, so a longer list extends the index; a
// shorter or another list builds it again, and so does a position whose
// sale no longer has the instant it was indexed with.
let salesIndexCache = null;

function saleInstant(s) {
  return s ? Number(s.at) : NaN;
}

// Built once after a load over every sale, on the way to the first screen:
// one pass, and the sort only for a list that is not in time order already.
function buildSalesIndex(sales) {
  const at = new Float64Array(sales.length);
  const order = [];
  const untimed = [];
  const bySession = new Map();
  let last = -Infinity;
  let inOrder = true;
  let run = { id: undefined, list: null };
  for (let i = 0; i < sales.length; i++) {
    const s = sales[i];
    const t = saleInstant(s);
    at[i] = t;
    if (Number.isNaN(t)) {
      untimed.push(i);
    } else {
      if (t < last) inOrder = false;
      last = t;
      order.push(i);
    }
    run = addToSessionRun(bySession, run, s, i);
  }
  if (!inOrder) order.sort((a, b) => at[a] - at[b] || a - b);
  return { sales, length: sales.length, at, order, untimed, bySession, span: null };
}

function addToSession(bySession, s, i) {
  if (!s) return;
  const list = bySession.get(s.sessionId);
  if (list) list.push(i);
  else bySession.set(s.sessionId, [i]);
}

// addToSession for a pass over the list, where the sales of one session
// mostly come one after another: "run" is the session met last and its
// list, so that those skip the look-up.
function addToSessionRun(bySession, run, s, i) {
  if (!s) return run;
  if (run.list && s.sessionId === run.id) {
    run.list.push(i);
    return run;
  }
  addToSession(bySession, s, i);
  return { id: s.sessionId, list: bySession.get(s.sessionId) };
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
    else ix.untimed.push(i);
    addToSession(ix.bySession, sales[i], i);
    if (ix.span) widenSpan(ix.span, sales[i]);
  }
  fresh.sort((a, b) => at[a] - at[b] || a - b);
  for (const i of fresh) ix.order.push(i);
  return Object.assign(ix, { at, length: sales.length });
}

// Older sales were put at the head of the list: every place moved.
function forgetSalesIndex() {
  salesIndexCache = null;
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

// "positions" ascending; sales appended in time order are so already.
function inListOrder(positions) {
  for (let k = 1; k < positions.length; k++) {
    if (positions[k] < positions[k - 1]) return Int32Array.from(positions).sort();
  }
  return positions;
}

// Positions to sales, checking each still has its indexed instant; null
// when one does not. The list made is of the same kind as the sales'.
function salesAt(ix, positions) {
  const out = ix.sales.slice(0, 0);
  for (const i of positions) {
    const s = ix.sales[i];
    if (!Object.is(saleInstant(s), ix.at[i])) return null;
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
    const positions = inListOrder(ix.order.slice(from, to));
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

function widenSpan(span, s) {
  const x = saleInflowSpan(s);
  if (x.ahead > span.ahead) span.ahead = x.ahead;
  if (x.behind > span.behind) span.behind = x.behind;
}

// {ahead, behind} (ms, at least 0) of the indexed list "ix": how far after
// and before its own instant the money of any of its sales may come in.
function indexSpan(ix) {
  if (!ix.span) {
    const span = { ahead: 0, behind: 0 };
    for (const s of ix.sales) widenSpan(span, s);
    ix.span = span;
  }
  return ix.span;
}

// A part of "sales", in the list's order, holding every sale whose money
// (saleInflows) may come in inside one of "ranges" ([a, b] pairs, both
// ends included): the sales up to the longest card term away from them,
// and those without an instant, whose money counts from 1970. A list the
// index does not serve is given whole.
function salesWithMoneyIn(sales, ranges) {
  const list = sales || [];
  if (list !== (db && db.sales)) return list;
  const { ahead, behind } = indexSpan(salesIndex(list, false));
  // A millisecond more each side covers the rounding of the sums.
  const around = ranges.map(([a, b]) => [a - ahead - 1, b + behind + 1])
    .map(([a, b]) => [Number.isNaN(a) ? -Infinity : a, Number.isNaN(b) ? Infinity : b]);
  return salesInRanges(list, around);
}

// The sales of the indexed list "list" with "at" inside one of "ranges"
// ([a, b] pairs, both ends included) or without an instant, in the list's
// order; canceled ones too.
function salesInRanges(list, ranges) {
  const wanted = (s) => {
    const t = saleInstant(s);
    return Number.isNaN(t) || ranges.some(([a, b]) => t >= a && t <= b);
  };
  for (let pass = 0; pass < 2; pass++) {
    const ix = salesIndex(list, pass > 0);
    const seen = new Uint8Array(ix.length);
    const positions = [];
    const take = (i) => {
      if (!seen[i]) positions.push(i);
      seen[i] = 1;
    };
    for (const [a, b] of ranges) {
      const to = firstAtOrAfter(ix, b, true);
      for (let k = firstAtOrAfter(ix, a, false); k < to; k++) take(ix.order[k]);
    }
    ix.untimed.forEach(take);
    const found = salesAt(ix, inListOrder(positions));
    if (found) return found;
  }
  return list.filter(wanted);
}

// The local calendar years holding a sale with an instant after 1970, in
// no set order.
function salesYears(sales) {
  const list = sales || [];
  const years = new Set();
  const yearOf = (t) => (Number.isFinite(t) && t > 0 ? new Date(t).getFullYear() : null);
  const all = () => {
    for (const s of list) if (yearOf(saleInstant(s)) !== null) years.add(yearOf(saleInstant(s)));
    return [...years];
  };
  if (list !== (db && db.sales)) return all();
  const ix = salesIndex(list, false);
  // One sale per year: the first of each, then a search for the next year.
  let k = firstAtOrAfter(ix, 0, true);
  while (k < ix.order.length) {
    const i = ix.order[k];
    const y = yearOf(ix.at[i]);
    if (y === null || !Object.is(saleInstant(ix.sales[i]), ix.at[i])) break;
    years.add(y);
    k = firstAtOrAfter(ix, new Date(y + 1, 0, 1).getTime(), false);
  }
  if (k < ix.order.length && ix.at[ix.order[k]] !== Infinity) {
    years.clear();
    return all();
  }
  return [...years];
}
