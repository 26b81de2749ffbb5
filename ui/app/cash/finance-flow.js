// The cash flow of a period: what came in and went out day by day, card money still to come, open bills.
/* global businessBounds, businessDater, billOverdue, saleInflows, methodKindLookup, isoDay, csvReais, SETTLE_DAY_MS,
   salesWithMoneyIn */

function flowBucket() {
  return { n: 0, amount: 0 };
}

function flowAdd(bucket, amount) {
  bucket.n += 1;
  bucket.amount += amount;
}

// Card money sold but not yet paid by the card company, by how soon it comes
// (net of its fee); the period plays no part.
function flowCardPending(inflows, now) {
  const out = { d7: 0, d30: 0, later: 0, n: 0 };
  for (const f of inflows) {
    if (!f.deferred || f.at <= now) continue;
    const net = f.gross - f.fee;
    if (f.at <= now + 7 * SETTLE_DAY_MS) out.d7 += net;
    else if (f.at <= now + 30 * SETTLE_DAY_MS) out.d30 += net;
    else out.later += net;
    out.n += 1;
  }
  return out;
}

// Open bills by due date against the day of "now": overdue, next 7 days,
// 8 to 30 days, after 30 days.
function flowOpenBills(payables, now) {
  const todayKey = isoDay(now);
  const d7 = isoDay(now + 7 * SETTLE_DAY_MS);
  const d30 = isoDay(now + 30 * SETTLE_DAY_MS);
  const out = { overdue: flowBucket(), d7: flowBucket(), d30: flowBucket(), later: flowBucket() };
  for (const p of payables || []) {
    if (p.paidAt) continue;
    const due = String(p.due || '');
    const key = billOverdue(p, todayKey) ? 'overdue' : due <= d7 ? 'd7' : due <= d30 ? 'd30' : 'later';
    flowAdd(out[key], Number(p.amount) || 0);
  }
  return out;
}

// Day rows in date order with the running balance from the first row.
function flowDayRows(days) {
  let acc = 0;
  return Object.keys(days).sort().map((day) => {
    const { inflow, outflow } = days[day];
    acc += inflow - outflow;
    return { day, inflow, outflow, balance: inflow - outflow, acc };
  });
}

// Whether inflow "f" is money given back to a card (a return paid back on
// it): that leaves the shop, so it counts among the outflows.
function flowCardRefund(f, kindOf) {
  return f.gross < 0 && ['credito', 'debito'].includes(kindOf(f.method));
}

// Everything the cash flow screen shows for the days "from" to "to"
// (YYYY-MM-DD, both included), seen at instant "now".
function flowData(doc, from, to, now) {
  const { start, end } = businessBounds(from, to);
  const inside = (t) => Number(t) >= start && Number(t) <= end;
  const days = {};
  // Rows by business day, as the period itself runs.
  const dateOf = businessDater();
  const day = (t) => days[dateOf(t)] || (days[dateOf(t)] = { inflow: 0, outflow: 0 });
  const byMethod = {};
  const all = [];
  let fees = 0;
  const kindOf = methodKindLookup();
  let cardRefunds = 0;
  // The period's money, and card money still to come after "now".
  const sales = salesWithMoneyIn(doc.sales || [], [[start, end], [now, Infinity]]);
  for (const sale of sales.filter((s) => !s.canceled)) {
    for (const f of saleInflows(sale, kindOf)) {
      all.push(f);
      if (!inside(f.at)) continue;
      // A refund's fee is negative: the card company's fee on what went
      // back, returned to the shop. It is netted on the refund's own line,
      // so no fee total ever shows below zero.
      const back = f.fee < 0 ? f.fee : 0;
      if (flowCardRefund(f, kindOf)) {
        cardRefunds -= f.gross - back;
        day(f.at).outflow -= f.gross - back;
      } else {
        byMethod[f.method] = (byMethod[f.method] || 0) + f.gross - back;
        day(f.at).inflow += f.gross - back;
      }
      if (f.fee > 0) {
        fees += f.fee;
        day(f.at).outflow += f.fee;
      }
    }
  }
  const receipts = (doc.receipts || []).filter((r) => inside(r.at));
  for (const r of receipts) day(r.at).inflow += Number(r.amount) || 0;
  const paid = flowBucket();
  for (const p of (doc.payables || []).filter((x) => x.paidAt && inside(x.paidAt))) {
    flowAdd(paid, Number(p.amount) || 0);
    day(p.paidAt).outflow += Number(p.amount) || 0;
  }
  return flowTotals({ byMethod, receipts: receipts.reduce((t, r) => t + (Number(r.amount) || 0), 0), nReceipts: receipts.length, paid, fees, cardRefunds,
    rows: flowDayRows(days), card: flowCardPending(all, now), open: flowOpenBills(doc.payables, now) }, start, end);
}

// Adds inflows, outflows, balance and the average inflow per day.
function flowTotals(f, start, end) {
  const inflows = Object.values(f.byMethod).reduce((t, v) => t + v, 0) + f.receipts;
  const outflows = f.paid.amount + f.fees + f.cardRefunds;
  const nDays = Math.max(1, Math.round((end - start) / SETTLE_DAY_MS));
  return { ...f, inflows, outflows, balance: inflows - outflows, days: nDays, avg: Math.round(inflows / nDays) };
}

// The rows of fluxo-de-caixa.csv, header first.
function flowCsvRows(rows) {
  return [['Dia', 'Entradas', 'Saidas', 'SaldoDoDia', 'Acumulado'],
    ...rows.map((r) => [r.day, csvReais(r.inflow), csvReais(r.outflow), csvReais(r.balance), csvReais(r.acc)])];
}

// The first day of the month of "now" to its day, as YYYY-MM-DD.
function defaultFlowPeriod(now) {
  const d = new Date(now);
  return { from: isoDay(new Date(d.getFullYear(), d.getMonth(), 1)), to: isoDay(d) };
}
