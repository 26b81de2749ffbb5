// The business day's figures for the dashboard: sales, comparisons, best sellers, bills and stock to watch.
/* global DAY_MS, bizDayStart, isoDay, localMidnight, saleNet, netByMethod, isLowStock, openSession,
   sessionSummary, billOverdue, salesBetween, businessBounds, businessDate */

const DASH_BEST_MAX = 5;
const DASH_EXPIRY_DAYS = 30;

function dashSum(list, value) {
  return list.reduce((t, x) => t + (Number(value(x)) || 0), 0);
}

// Whole days from today's local midnight to the local midnight of "date"
// (YYYY-MM-DD); negative for past dates, NaN for text that is not a date.
// Counted on calendar days, so a night that gained or lost an hour to
// daylight saving still counts as one day.
function daysTo(date, now = Date.now()) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(date ?? ''));
  if (!m) return NaN;
  const d = new Date(localMidnight(now));
  const from = Date.UTC(d.getFullYear(), d.getMonth(), d.getDate());
  const to = Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
  return Math.ceil((to - from) / DAY_MS);
}

// Revenue of the sales not canceled with "at" from "a" to "b", both included.
function dashRevenueBetween(sales, a, b) {
  return dashSum(salesBetween(sales, a, b).filter((s) => !s.canceled), saleNet);
}

// Change of "value" over "base" in whole percent; null without a base above 0.
function dashPctChange(value, base) {
  return base > 0 ? Math.round(((value - base) / base) * 100) : null;
}

// "+12", "-5", "0".
function dashSignedPct(n) {
  return n > 0 ? `+${n}` : String(n);
}

function dashItems(sales) {
  return sales.flatMap((s) => (Array.isArray(s.items) ? s.items : []));
}

// The source line of item "k" of return record "r", found through
// "sourceOf" (sale id -> sale), or null. A return lists its items in the
// order of its "ret.lines", which name the source line of each.
function returnSourceLine(r, k, sourceOf) {
  const l = r.ret && Array.isArray(r.ret.lines) ? r.ret.lines[k] : null;
  const src = l ? sourceOf(r.ret.of) : null;
  const line = src && Array.isArray(src.items) ? src.items[Number(l.i)] : null;
  const it = r.items[k];
  return line && String(line.productId ?? '') === String(it.productId ?? '') ? line : null;
}

// The promotion lines of "sales" (a period's, returns included): the items
// sold on promotion and the return items that gave such units back, with
// negative units, so that every promotion figure is net of returns. A
// return carries the mark itself; one recorded before it did is read from
// the returned sale's line, looked up among "all" (the document's sales).
function promoLinesOf(sales, all) {
  let byId = null;
  const sourceOf = (id) => {
    if (!byId) byId = new Map((all || []).filter((s) => s && s.id !== undefined).map((s) => [s.id, s]));
    return byId.get(id);
  };
  const out = [];
  for (const s of sales) {
    const items = Array.isArray(s.items) ? s.items : [];
    for (let k = 0; k < items.length; k++) {
      const it = items[k];
      if (!it) continue;
      if (it.promo) {
        out.push(it);
      } else if (s.ret) {
        const line = returnSourceLine(s, k, sourceOf);
        if (line && line.promo) out.push({ ...it, promo: true, listPrice: line.listPrice });
      }
    }
  }
  return out;
}

// Units and revenue per product, by id, the name as first seen; the ones
// sold most first (ties keep the order of the first sale).
// The rows are looked up in a plain dictionary (no prototype, so any id is
// an own key), which the engine serves faster than a Map over the tens of
// thousands of lines of a long period, and listed as they are made.
function dashProductTotals(items) {
  const by = Object.create(null);
  const rows = [];
  for (const it of items) {
    const key = String(it.productId ?? '');
    let row = by[key];
    if (!row) {
      row = { productId: key, name: it.name || '', units: 0, revenue: 0 };
      by[key] = row;
      rows.push(row);
    }
    const qty = Number(it.qty) || 0;
    row.units += qty;
    row.revenue += qty * (Number(it.price) || 0);
  }
  return rows.sort((a, b) => b.units - a.units);
}

function dashRevenueByHour(sales) {
  const hours = new Array(24).fill(0);
  for (const s of sales) hours[new Date(Number(s.at)).getHours()] += saleNet(s);
  return hours;
}

// The clock hour with the largest revenue above 0, the earliest on a tie.
function dashBestHour(hours) {
  let best = null;
  hours.forEach((v, h) => {
    if (v > 0 && (best === null || v > hours[best])) best = h;
  });
  return best;
}

// Methods with a positive total, largest first, with their share of those
// totals in whole percent.
function dashPaymentMix(sales) {
  const by = Object.create(null);
  for (const s of sales) {
    for (const [m, v] of Object.entries(netByMethod(s))) by[m] = (by[m] || 0) + v;
  }
  const rows = Object.entries(by).filter(([, v]) => v > 0).sort((a, b) => b[1] - a[1]);
  const total = dashSum(rows, (r) => r[1]);
  return rows.map(([method, value]) => ({ method, value, share: Math.round((value / total) * 100) }));
}

function dashCountTotal(list, value) {
  return { count: list.length, total: dashSum(list, value) };
}

function dashBills(payables, todayKey) {
  const open = payables.filter((p) => !p.paidAt);
  const amount = (p) => p.amount;
  return {
    open: dashCountTotal(open, amount),
    overdue: dashCountTotal(open.filter((p) => billOverdue(p, todayKey)), amount),
    dueToday: dashCountTotal(open.filter((p) => p.due === todayKey), amount),
  };
}

// Products with an expiry date at most 30 days ahead (or past), soonest first.
function dashExpiring(products, now) {
  return products
    .filter((p) => p.expiry)
    .map((p) => ({ product: p, days: daysTo(p.expiry, now) }))
    .filter((x) => x.days <= DASH_EXPIRY_DAYS)
    .sort((a, b) => a.days - b.days);
}

// [from, to] (epoch ms, both included) of the business day holding "now":
// a sale dated after that day (a clock set wrong, a mended document) is
// not one of today's.
function dashDayBounds(now) {
  const day = businessDate(now);
  return { from: bizDayStart(now), to: businessBounds(day, day).end };
}

// Everything the dashboard shows about the business day holding "now" in
// document "doc"; "linked" are the older sales the page does not hold that
// today's figures read (today's returns and cancellations of them), none
// when not given.
function dashFigures(doc, now, linked = []) {
  const { from, to } = dashDayBounds(now);
  const all = Array.isArray(doc.sales) ? doc.sales : [];
  const sales = salesBetween(all, from, to).filter((s) => !s.canceled);
  const count = sales.filter((s) => !s.ret).length;
  const items = dashItems(sales);
  const revenue = dashSum(sales, saleNet);
  const cost = dashSum(items, (it) => (Number(it.cost) || 0) * (Number(it.qty) || 0));
  const yesterday = dashRevenueBetween(all, from - DAY_MS, now - DAY_MS);
  const lastWeek = dashRevenueBetween(all, from - 7 * DAY_MS, now - 7 * DAY_MS);
  const withLinked = linked.length ? linked.concat(all) : all;
  const promo = promoLinesOf(sales, withLinked);
  const canceled = withLinked.filter((s) => s.canceled && Number(s.canceledAt ?? s.at) >= from &&
    Number(s.canceledAt ?? s.at) <= to);
  const products = Array.isArray(doc.products) ? doc.products : [];
  return {
    from,
    sales,
    count,
    revenue,
    cost,
    ticket: count ? Math.round(revenue / count) : 0,
    yesterday,
    lastWeek,
    vsYesterday: dashPctChange(revenue, yesterday),
    vsLastWeek: dashPctChange(revenue, lastWeek),
    best: dashProductTotals(items).filter((r) => r.units > 0).slice(0, DASH_BEST_MAX),
    bestHour: dashBestHour(dashRevenueByHour(sales)),
    mix: dashPaymentMix(sales),
    discounts: dashSum(sales, (s) => s.discount),
    promoUnits: dashSum(promo, (l) => l.qty),
    promoRevenue: dashSum(promo, (it) => (Number(it.qty) || 0) * (Number(it.price) || 0)),
    canceled: dashCountTotal(canceled, (s) => s.total),
    bills: dashBills(Array.isArray(doc.payables) ? doc.payables : [], isoDay(now)),
    lowStock: products.filter((p) => isLowStock(p)),
    nProducts: products.length,
    expiring: dashExpiring(products, now),
  };
}

// Gross margin in whole percent; null without revenue.
function dashMarginPct(revenue, cost) {
  return revenue ? Math.round(((revenue - cost) / revenue) * 100) : null;
}

// Cash the open drawer of document "doc" must hold; null with no open
// session or when the closing is "blind" for the signed-in operator.
function dashDrawer(doc, blind) {
  const s = openSession(doc);
  if (!s || blind) return null;
  return sessionSummary(s, doc).expected;
}

// The goal card's figures for "revenue" against "goal" (both centavos).
function dashGoalState(revenue, goal) {
  const shown = Math.max(0, revenue);
  const pct = Math.max(0, Math.round((revenue / goal) * 100));
  const hit = revenue >= goal;
  return { shown, pct, bar: Math.min(100, pct), hit, over: revenue - goal, missing: goal - revenue };
}
