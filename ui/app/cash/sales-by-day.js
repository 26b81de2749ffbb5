// The document's sales by time and by cash session, for the screens that read only some days of them.
/* global db, saleInflowSpan, PlaceList, Float64Array, Int32Array, Uint8Array */

// The index of db.sales: positions ordered by "at" (equal instants in
// document order), the instant read for each position, the positions
// without an instant, the positions of each session and, once asked for,
// how far the money of any sale may move from its instant (saleInflowSpan
// over all of them). Sales are appended, and a big store's older sales
// come in at the head of the list: a longer list extends the index, older
// sales put at the head are added to it (salesPutAhead); a shorter or
// another list builds it again, and so does a position whose sale no
// longer has the instant it was indexed with.
// Positions are counted from the list's first sale when the index was
// built: those put at the head since ("head" of them) have positions below
// 0, and position "p" is list index p + head. "at" holds the instants of
// positions 0 on, "atHead" those below 0 (atHead[k] is position -1 - k's).
let salesIndexCache = null;

function saleInstant(s) {
  return s ? Number(s.at) : NaN;
}

function instantAt(ix, p) {
  return p >= 0 ? ix.at[p] : ix.atHead[-1 - p];
}

function saleAt(ix, p) {
  return ix.sales[p + ix.head];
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
  return { sales, length: sales.length, head: 0, at, atHead: [], order: new PlaceList(order), untimed, bySession,
    span: null };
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
  const at = new Float64Array(sales.length - ix.head);
  at.set(ix.at);
  const n = ix.order.length;
  const last = n ? instantAt(ix, ix.order.get(n - 1)) : -Infinity;
  for (let p = ix.length - ix.head; p < at.length; p++) {
    at[p] = saleInstant(sales[p + ix.head]);
    if (at[p] < last) return null;
  }
  // Appended instants are not older than the last one but may not be in
  // order among themselves.
  const fresh = [];
  for (let p = ix.length - ix.head; p < at.length; p++) {
    const s = sales[p + ix.head];
    if (!Number.isNaN(at[p])) fresh.push(p);
    else ix.untimed.push(p);
    addToSession(ix.bySession, s, p);
    if (ix.span) widenSpan(ix.span, s);
  }
  fresh.sort((a, b) => at[a] - at[b] || a - b);
  for (const p of fresh) ix.order.push(p);
  return Object.assign(ix, { at, length: sales.length });
}

// "count" older sales were put at the head of db.sales: the index takes
// them in, at the cost of those sales only while they are all no later
// than every sale it holds (a store's older sales are), with a merge of
// its order otherwise.
function salesPutAhead(count) {
  const ix = salesIndexCache;
  const sales = db && db.sales;
  if (!ix || ix.sales !== sales || !(count > 0) || ix.length + count > sales.length) {
    salesIndexCache = null;
    return;
  }
  const head = ix.head + count;
  const timed = [];
  const untimed = [];
  const bySession = new Map();
  let run = { id: undefined, list: null };
  // Position of the k-th sale put ahead: k - head.
  for (let k = 0; k < count; k++) {
    const s = sales[k];
    const p = k - head;
    const t = saleInstant(s);
    ix.atHead[-1 - p] = t;
    if (Number.isNaN(t)) untimed.push(p);
    else timed.push(p);
    run = addToSessionRun(bySession, run, s, p);
    if (ix.span) widenSpan(ix.span, s);
  }
  ix.head = head;
  ix.length += count;
  timed.sort((a, b) => instantAt(ix, a) - instantAt(ix, b) || a - b);
  const n = ix.order.length;
  if (!n || !timed.length || instantAt(ix, timed[timed.length - 1]) <= instantAt(ix, ix.order.get(0))) {
    ix.order.prepend(timed);
  } else {
    ix.order = new PlaceList(mergedOrder(ix, timed));
  }
  ix.untimed = untimed.concat(ix.untimed);
  for (const [id, list] of bySession) {
    const had = ix.bySession.get(id);
    ix.bySession.set(id, had ? list.concat(had) : list);
  }
}

// The order of "ix" with the positions "timed" (in order, each below every
// position it holds) merged in: at equal instants theirs come first.
function mergedOrder(ix, timed) {
  const out = [];
  const n = ix.order.length;
  let k = 0;
  for (let j = 0; j < n; j++) {
    const p = ix.order.get(j);
    const t = instantAt(ix, p);
    while (k < timed.length && instantAt(ix, timed[k]) <= t) out.push(timed[k++]);
    out.push(p);
  }
  while (k < timed.length) out.push(timed[k++]);
  return out;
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
    const v = instantAt(ix, ix.order.get(mid));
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
  for (const p of positions) {
    const s = saleAt(ix, p);
    if (!Object.is(saleInstant(s), instantAt(ix, p))) return null;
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
  for (const p of ix.bySession.get(id) || []) found.push(saleAt(ix, p));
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
    const take = (p) => {
      if (!seen[p + ix.head]) positions.push(p);
      seen[p + ix.head] = 1;
    };
    for (const [a, b] of ranges) {
      const to = firstAtOrAfter(ix, b, true);
      for (let k = firstAtOrAfter(ix, a, false); k < to; k++) take(ix.order.get(k));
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
    const p = ix.order.get(k);
    const y = yearOf(instantAt(ix, p));
    if (y === null || !Object.is(saleInstant(saleAt(ix, p)), instantAt(ix, p))) break;
    years.add(y);
    k = firstAtOrAfter(ix, new Date(y + 1, 0, 1).getTime(), false);
  }
  if (k < ix.order.length && instantAt(ix, ix.order.get(k)) !== Infinity) {
    years.clear();
    return all();
  }
  return [...years];
}
