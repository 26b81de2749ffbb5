// The reports' figures per person: sales and commission per seller, and the owner's check per operator.
/* global saleNet, saleSellerId, saleCommission, saleCommissionPct, sessionSummary, dashSum */

// Above these shares (percent) the operator check highlights a row.
const REP_DISCOUNT_ALERT = 10;
const REP_CANCEL_ALERT = 5;

// a / b as a percent with one decimal; 0 when b is 0.
function repPct1(a, b) {
  return b ? Math.round((a / b) * 1000) / 10 : 0;
}

// One row per seller of "sales" (the period's, returns included): sales
// counted without returns, revenue without the delivery fee, commission and
// the distinct percents met (ascending). Highest revenue first.
function repSellers(sales) {
  const by = new Map();
  for (const s of sales) {
    const id = saleSellerId(s);
    const row = by.get(id) || { id, count: 0, revenue: 0, commission: 0, pcts: [] };
    if (!s.ret) row.count += 1;
    row.revenue += saleNet(s) - (Number(s.fee) || 0);
    const pct = saleCommissionPct(s);
    // Nothing at 0 %; the exact percent sum is dear over a year of sales.
    row.commission += pct ? saleCommission(s) : 0;
    if (!row.pcts.includes(pct)) row.pcts.push(pct);
    by.set(id, row);
  }
  const rows = [...by.values()];
  for (const r of rows) r.pcts.sort((a, b) => a - b);
  return rows.sort((a, b) => b.revenue - a.revenue);
}

function repOpRow(by, id) {
  const key = String(id ?? '');
  if (!by.has(key)) {
    by.set(key, { id: key, sales: 0, gross: 0, discounts: 0, cancels: 0, cancelValue: 0, returns: 0,
      returnValue: 0, bleed: 0, diff: 0, closings: 0 });
  }
  return by.get(key);
}

function repOpSales(by, sales) {
  for (const s of sales) {
    const r = repOpRow(by, saleSellerId(s));
    if (s.ret) {
      r.returns += 1;
      r.returnValue += Math.max(0, -saleNet(s));
    } else {
      r.sales += 1;
      r.gross += Number(s.subtotal) || 0;
      r.discounts += Number(s.discount) || 0;
    }
  }
}

// Bleeds recorded in the period and closings with a count, from every
// cash session; a stored expectation wins over one worked out again.
function repOpSessions(by, sessions, start, end) {
  const inside = (t) => Number(t) >= start && Number(t) <= end;
  for (const s of sessions || []) {
    for (const m of s.moves || []) {
      if (m && m.type === 'sangria' && inside(m.at)) repOpRow(by, m.by).bleed += Number(m.amount) || 0;
    }
    if (s.closedAt && inside(s.closedAt) && typeof s.counted === 'number') {
      const expected = typeof s.expectedAtClose === 'number' ? s.expectedAtClose : sessionSummary(s).expected;
      const r = repOpRow(by, s.closedBy);
      r.diff += s.counted - expected;
      r.closings += 1;
    }
  }
}

// The operator check over figures "f" (reportFigures) and the document's
// cash sessions: one row per operator id, most sales first, with the
// discount and cancellation shares and whether they call for a look.
function repOperators(f, sessions) {
  const by = new Map();
  repOpSales(by, f.sales);
  for (const s of f.canceled) {
    const r = repOpRow(by, s.canceledBy);
    r.cancels += 1;
    r.cancelValue += Number(s.total) || 0;
  }
  repOpSessions(by, sessions, f.start, f.end);
  const rows = [...by.values()];
  for (const r of rows) {
    r.discountPct = repPct1(r.discounts, r.gross);
    r.cancelPct = repPct1(r.cancels, r.sales + r.cancels);
    r.discountHot = r.discountPct > REP_DISCOUNT_ALERT;
    r.cancelHot = r.cancelPct > REP_CANCEL_ALERT;
  }
  return rows.sort((a, b) => b.sales - a.sales);
}

function repCommissionTotal(rows) {
  return dashSum(rows, (r) => r.commission);
}
