// The reports' movement by clock hour and by weekday of the business day, with the peak hour and the best day.
/* global BIZ_DAY_CUT, businessDayFinder, saleNet */

const REP_DAY_NAMES = ['Domingo', 'Segunda', 'Terça', 'Quarta', 'Quinta', 'Sexta', 'Sábado'];
// Weekdays as the tables list them: Monday first.
const REP_WEEK_ORDER = [1, 2, 3, 4, 5, 6, 0];

// The clock hours in the order of a business day: 06h … 23h, 00h … 05h.
function repHourOrder() {
  return Array.from({ length: 24 }, (_, i) => (i + BIZ_DAY_CUT) % 24);
}

// Width of a bar: "value" over the largest (at least 1), whole percent.
function repBar(value, max) {
  return Math.max(0, Math.round((value / Math.max(1, max)) * 100));
}

const REP_HOUR_MS = 3600000;

// The local clock hour of many instants in a row: a function of an instant
// that keeps the bounds of the last calendar day it met.
function hourFinder() {
  let from = Infinity;
  let to = -Infinity;
  return (t) => {
    if (!(t >= from && t < to)) {
      const d = new Date(t);
      from = new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
      to = new Date(d.getFullYear(), d.getMonth(), d.getDate() + 1).getTime();
      // A day that a clock change made longer or shorter is read hour by hour.
      if (to - from !== 24 * REP_HOUR_MS || new Date(from).getTimezoneOffset() !== new Date(to - 1).getTimezoneOffset()) {
        to = -Infinity;
        return d.getHours();
      }
    }
    return Math.floor((t - from) / REP_HOUR_MS);
  };
}

// Hour rows {hour, count, revenue} from the first to the last hour (in
// business-day order) with a sale counted; "peak" is the hour of the
// highest revenue among them, the earliest listed on a tie.
function repHours(sales) {
  const count = new Array(24).fill(0);
  const revenue = new Array(24).fill(0);
  const hourOf = hourFinder();
  for (const s of sales) {
    const h = hourOf(Number(s.at));
    if (!s.ret) count[h] += 1;
    revenue[h] += saleNet(s);
  }
  const order = repHourOrder();
  const used = order.filter((h) => count[h] > 0);
  if (used.length === 0) return { rows: [], peak: null };
  const rows = order.slice(order.indexOf(used[0]), order.indexOf(used[used.length - 1]) + 1)
    .map((hour) => ({ hour, count: count[hour], revenue: revenue[hour] }));
  let peak = rows[0];
  for (const r of rows) if (r.revenue > peak.revenue) peak = r;
  const max = Math.max(...rows.map((r) => r.revenue));
  for (const r of rows) r.bar = repBar(r.revenue, max);
  return { rows, peak: peak.hour };
}

// Weekday rows (Monday first) by the weekday of each sale's business day:
// sales, revenue, distinct business dates and the average per date;
// "best" is the weekday index (0 = Sunday) of the highest revenue among
// the days with a sale counted, the lowest index on a tie.
function repWeekdays(sales) {
  const days = REP_DAY_NAMES.map((name, wd) => ({ wd, name, count: 0, revenue: 0, dates: new Set() }));
  const dayOf = businessDayFinder();
  for (const s of sales) {
    const day = dayOf(Number(s.at));
    const d = days[day.weekday];
    if (!s.ret) d.count += 1;
    d.revenue += saleNet(s);
    d.dates.add(day.key);
  }
  let best = null;
  for (const d of days) {
    if (d.count > 0 && (best === null || d.revenue > days[best].revenue)) best = d.wd;
  }
  const max = Math.max(...days.map((d) => d.revenue));
  const rows = REP_WEEK_ORDER.map((wd) => days[wd]).map((d) => ({
    wd: d.wd, name: d.name, count: d.count, revenue: d.revenue, nDates: d.dates.size,
    avg: d.dates.size ? Math.round(d.revenue / d.dates.size) : null, bar: repBar(d.revenue, max),
  }));
  return { rows, best };
}
