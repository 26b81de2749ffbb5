// Business day, card settlement and the cash drawer's arithmetic.
/* global db, methodKind, pctOf, salesOfSession, isoDay */

// The business day starts at this local hour: a sale at 01:30 on Saturday
// belongs to Friday.
const BIZ_DAY_CUT = 6;

const SETTLE_DAY_MS = 86400000;

// Said beside every pair of period fields.
const BUSINESS_DAY_HINT = '<span class="muted period-hint">Cada dia vai das 06:00 às 06:00 do dia seguinte.</span>';

// Start instant (epoch ms) of the business day holding instant "ts". The
// day before is found on the calendar, not by taking 24 hours away, so a
// day that lost or gained an hour to daylight saving still starts at 06:00.
function bizDayStart(ts) {
  const d = new Date(ts);
  let start = new Date(d.getFullYear(), d.getMonth(), d.getDate(), BIZ_DAY_CUT);
  if (start.getTime() > d.getTime()) {
    start = new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1, BIZ_DAY_CUT);
  }
  return start.getTime();
}

// The date of the business day holding instant "now" (YYYY-MM-DD): until
// 06:00 it is still the day before. Every "today" of the sales figures
// reads this one.
function businessDate(now = Date.now()) {
  return isoDay(bizDayStart(now));
}

// The business day of many instants in a row: a function of an instant
// (epoch ms) giving {key, start, next, weekday} of its day (the date as
// businessDate gives it, the day's start and the next day's, the weekday
// of its date), the same object while the instants stay in one day, so
// those cost no date arithmetic.
function businessDayFinder() {
  let day = { start: Infinity, next: -Infinity };
  return (t) => {
    if (!(t >= day.start && t < day.next)) {
      const key = businessDate(t);
      const b = businessBounds(key, key);
      day = { key, start: b.start, next: b.end + 1, weekday: new Date(b.start).getDay() };
    }
    return day;
  };
}

// businessDate for many values in a row.
function businessDater() {
  const dayOf = businessDayFinder();
  return (t) => (typeof t === 'number' ? dayOf(t).key : businessDate(t));
}

// [start, end] (epoch ms, end included) of the business days "from" to
// "to" (YYYY-MM-DD, both included): from 06:00 of the first day to just
// before 06:00 of the day after the last.
function businessBounds(from, to) {
  const [fy, fm, fd] = String(from).split('-').map(Number);
  const [ty, tm, td] = String(to).split('-').map(Number);
  return { start: new Date(fy, fm - 1, fd, BIZ_DAY_CUT).getTime(), end: new Date(ty, tm - 1, td + 1, BIZ_DAY_CUT).getTime() - 1 };
}

// Fee of a payment in centavos, halves upward, always on its full amount.
function paymentFee(p) {
  return p.feePct ? pctOf(p.amount, p.feePct) : 0;
}

// Instalments "n" (at least 1) and days "days" between them of a payment.
function cardTerms(p) {
  return { n: Math.max(1, Math.trunc(Number(p.installments)) || 1), days: Number(p.days) || 0 };
}

// How far from the sale's own instant the money of "sale" may move (ms):
// {ahead, behind}, both at least 0. Bounds every instant saleInflows
// gives, whatever the kind of each method.
function saleInflowSpan(sale) {
  let ahead = 0;
  let behind = 0;
  for (const p of (sale && sale.payments) || []) {
    if (!p || p.days === undefined || p.days === null) continue;
    const { n, days } = cardTerms(p);
    for (const off of [days * SETTLE_DAY_MS, days * n * SETTLE_DAY_MS]) {
      if (off > ahead) ahead = off;
      if (-off > behind) behind = -off;
    }
  }
  return { ahead, behind };
}

// Settlement parts {at, gross, fee} of one card payment: one per instalment,
// each term "days" whole 24-hour days after the previous one; rounding
// remainders land on the last instalment.
function cardSchedule(sale, p) {
  const { n, days } = cardTerms(p);
  const amount = Math.trunc(Number(p.amount)) || 0;
  const fee = paymentFee(p);
  const parts = [];
  for (let i = 1; i <= n; i++) {
    const last = i === n;
    parts.push({
      at: (Number(sale.at) || 0) + days * i * SETTLE_DAY_MS,
      gross: last ? amount - Math.floor(amount / n) * (n - 1) : Math.floor(amount / n),
      fee: last ? fee - Math.floor(fee / n) * (n - 1) : Math.floor(fee / n),
    });
  }
  return parts;
}

// Money a sale brings in, on a cash basis: {at, method, gross, fee,
// deferred}. Cash counts net of change and once; a card payment with a term
// arrives when the card company pays. "kindOf" is methodKind or a lookup
// of the same methods.
function saleInflows(sale, kindOf = methodKind) {
  let change = Number(sale.change) || 0;
  const at = Number(sale.at) || 0;
  const out = [];
  for (const p of sale.payments || []) {
    const amount = Number(p.amount) || 0;
    const hasTerm = p.days !== undefined && p.days !== null;
    if (hasTerm && kindOf(p.method) !== 'dinheiro' && amount > 0) {
      for (const part of cardSchedule(sale, p)) {
        out.push({ at: part.at, method: p.method, gross: part.gross, fee: part.fee, deferred: part.at > at });
      }
      continue;
    }
    let gross = amount;
    if (p.method === 'dinheiro' && change > 0 && amount > 0) {
      const taken = Math.min(change, amount);
      gross -= taken;
      change -= taken;
    }
    out.push({ at, method: p.method, gross, fee: paymentFee(p), deferred: false });
  }
  return out;
}

// Amount per payment method id; the change comes off the cash total once.
function netByMethod(sale) {
  const out = {};
  for (const p of sale.payments || []) {
    out[p.method] = (out[p.method] || 0) + (Number(p.amount) || 0);
  }
  const change = Number(sale.change) || 0;
  if (change && Object.prototype.hasOwnProperty.call(out, 'dinheiro')) out.dinheiro -= change;
  return out;
}

function sumOfAmounts(list) {
  return list.reduce((t, x) => t + (Number(x.amount) || 0), 0);
}

// What cash-register session "s" of document "doc" took in and what its
// drawer must hold.
function sessionSummary(s, doc = db) {
  const sales = salesOfSession((doc && doc.sales) || [], s.id).filter((x) => !x.canceled);
  const byMethod = {};
  for (const sale of sales) {
    for (const [m, v] of Object.entries(netByMethod(sale))) byMethod[m] = (byMethod[m] || 0) + v;
  }
  const cashIn = byMethod.dinheiro || 0;
  const receipts = ((doc && doc.receipts) || []).filter((r) => r.sessionId === s.id);
  const receiptsCash = sumOfAmounts(receipts.filter((r) => r.method === 'dinheiro'));
  const receiptsOther = sumOfAmounts(receipts.filter((r) => r.method !== 'dinheiro'));
  const moves = s.moves || [];
  const supply = sumOfAmounts(moves.filter((m) => m.type === 'suprimento'));
  const bleed = sumOfAmounts(moves.filter((m) => m.type === 'sangria'));
  // Exchange credit never enters or leaves the drawer: within a session the
  // return's credit and the new sale's use of it cancel out. What is left
  // is the credit of an exchange whose new sale was cancelled, and that
  // credit went back to the customer in cash as a withdrawal, which is the
  // one line that tells it.
  delete byMethod.troca;
  return {
    sales,
    nSales: sales.filter((x) => !x.ret).length,
    byMethod,
    cashIn,
    receiptsCash,
    receiptsOther,
    supply,
    bleed,
    expected: (Number(s.opening) || 0) + cashIn + receiptsCash + supply - bleed,
    revenue: sales.reduce((t, x) => t + (Number(x.total) || 0), 0),
  };
}
