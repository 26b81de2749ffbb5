// The income statement of a period, on an accrual basis: revenue, cost of goods, bills paid.
/* global periodBounds, saleNet */

// Sales not canceled with "at" inside the period; returns count, lowering every figure.
function periodSales(sales, start, end) {
  return (sales || []).filter((s) => !s.canceled && Number(s.at) >= start && Number(s.at) <= end);
}

// Cost of the goods of "sales": cost × quantity of every item, in centavos.
function salesCost(sales) {
  let cmv = 0;
  for (const s of sales) {
    for (const it of s.items || []) cmv += Math.round((Number(it.cost) || 0) * (Number(it.qty) || 0));
  }
  return cmv;
}

// Sum of the bills whose payment instant lies inside [start, end].
function paidBetween(payables, start, end) {
  return (payables || []).filter((p) => p.paidAt && Number(p.paidAt) >= start && Number(p.paidAt) <= end)
    .reduce((t, p) => t + (Number(p.amount) || 0), 0);
}

// {revenue, cmv, gross, expenses, result, margin} of the days "from" to
// "to" (YYYY-MM-DD, both included); margin is a whole percent, or null
// without revenue.
function dreFigures(doc, from, to) {
  const { start, end } = periodBounds(from, to);
  const sales = periodSales(doc.sales, start, end);
  const revenue = sales.reduce((t, s) => t + saleNet(s), 0);
  const cmv = salesCost(sales);
  const gross = revenue - cmv;
  const expenses = paidBetween(doc.payables, start, end);
  return {
    revenue, cmv, gross, expenses,
    result: gross - expenses,
    margin: revenue ? Math.round((gross / revenue) * 100) : null,
  };
}
