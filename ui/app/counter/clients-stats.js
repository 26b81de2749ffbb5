// Client figures from the sales, and the lost-customer and birthday lists.
/* global saleNet, isRet, localMidnight, DAY_MS, performance */

const BIRTHDAY_WINDOW = { today: 0, week: 7, month: 31 };
const SHORT_DAY = new Intl.DateTimeFormat('pt-BR', { day: '2-digit', month: '2-digit', year: 'numeric' });

// Local midnight of the day holding instant "ms".
function dayStart(ms) {
  return localMidnight(ms);
}

// Instant "ms" as a pt-BR short date ("05/03/2026").
function fmtDay(ms) {
  return SHORT_DAY.format(new Date(Number(ms) || 0));
}

// First word of the trimmed name; empty when there is none.
function firstName(name) {
  const t = String(name ?? '').trim();
  return t ? t.split(/\s+/)[0] : '';
}

// Whole days between the midnights of instants "from" and "to".
function daysBetween(from, to) {
  return Math.round((dayStart(to) - dayStart(from)) / DAY_MS);
}

// Client id -> {last, n, total} over the kept sales of "sales" (not
// canceled, not returns) that name a client.
function clientStats(sales) {
  const out = {};
  for (const s of sales || []) addClientSale(out, s);
  return out;
}

function addClientSale(out, s) {
  if (!s || s.canceled || isRet(s) || !s.clientId) return;
  const f = out[s.clientId] || (out[s.clientId] = { last: 0, n: 0, total: 0 });
  f.last = Math.max(f.last, Number(s.at) || 0);
  f.n += 1;
  f.total += saleNet(s);
}

// clientStats of the list "sales" gathered a part at a time, from its
// newest sale back, so that older sales put at its head meanwhile are met
// in their turn: { sales, newest, walked (sales met, counted from the
// end), stats, done }. A sale added at the end starts it over. Once done
// it holds the list weakly ("sales" then null): figures kept for a screen
// do not keep a document put out of use.
function clientStatsWalk(sales) {
  return { sales, held: null, newest: sales[sales.length - 1], walked: 0, stats: {}, done: false };
}

// Sales met between two looks at the clock.
const CLIENT_WALK_STRIDE = 2048;

// Walks "w" on until it has met every sale of its list (true) or
// performance.now() has passed "until" (false).
function clientStatsStep(w, until) {
  if (w.done) return true;
  const sales = w.sales;
  if (sales[sales.length - 1] !== w.newest || w.walked > sales.length) {
    Object.assign(w, clientStatsWalk(sales));
  }
  for (;;) {
    const stop = Math.min(sales.length, w.walked + CLIENT_WALK_STRIDE);
    for (let k = w.walked; k < stop; k++) addClientSale(w.stats, sales[sales.length - 1 - k]);
    w.walked = stop;
    if (stop === sales.length) {
      Object.assign(w, { done: true, sales: null, held: new WeakRef(sales) });
      return true;
    }
    if (performance.now() >= until) return false;
  }
}

// Whether walk "w" is done and holds the figures of "sales" as it is now
// (the same list, as long, with the same newest sale).
function clientStatsOf(w, sales) {
  return !!w && w.done && w.held.deref() === sales && w.walked === sales.length && sales[sales.length - 1] === w.newest;
}

// Days from today to the next birthday in "birth" ("YYYY-MM-DD"), 0 = today;
// null for any other text. 29 February falls on 1 March in other years.
function daysToBirthday(birth, now) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(birth ?? ''));
  if (!m) return null;
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const start = dayStart(now);
  const year = new Date(start).getFullYear();
  let next = new Date(year, month - 1, day).getTime();
  if (next < start) next = new Date(year + 1, month - 1, day).getTime();
  return Math.round((next - start) / DAY_MS);
}

// Clients of "clients" who bought and have not come back for "days" days or
// more, the biggest spenders first: [{client, stats, ago}].
function lostClients(clients, stats, days, now) {
  const out = [];
  for (const c of clients || []) {
    const f = stats[c.id];
    if (!f) continue;
    const ago = daysBetween(f.last, now);
    if (ago >= days) out.push({ client: c, stats: f, ago });
  }
  return out.sort((a, b) => b.stats.total - a.stats.total);
}

// Clients of "clients" whose next birthday falls within the window "when"
// ("today", "week", "month"), nearest first: [{client, days}].
function birthdayClients(clients, when, now) {
  const max = BIRTHDAY_WINDOW[when] ?? BIRTHDAY_WINDOW.week;
  const out = [];
  for (const c of clients || []) {
    const d = daysToBirthday(c.birth, now);
    if (d !== null && d <= max) out.push({ client: c, days: d });
  }
  return out.sort((a, b) => a.days - b.days);
}

// Clients of "clients" with a readable birthday.
function birthdayCount(clients, now) {
  return (clients || []).filter((c) => daysToBirthday(c.birth, now) !== null).length;
}
