// The income statement of a period, on an accrual basis: revenue, cost of goods, bills paid.
/* global businessBounds, saleNet, saleInflows, salesBetween */

// Sales not canceled with "at" inside the period; returns count, lowering every figure.
function periodSales(sales, start, end) {
  return salesBetween(sales, start, end).filter((s) => !s.canceled);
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

// The card companies' fees on the payments of "sales", as the cash flow
// counts them.
function salesCardFees(sales) {
  let fees = 0;
  for (const s of sales) {
    for (const f of saleInflows(s)) fees += Number(f.fee) || 0;
  }
  return fees;
}

// {revenue, cmv, gross, cardFees, expenses, result, margin} of the
// business days "from" to "to" (YYYY-MM-DD, both included); margin is a
// whole percent, or null without revenue.
function dreFigures(doc, from, to) {
  const { start, end } = businessBounds(from, to);
  const sales = periodSales(doc.sales, start, end);
  const revenue = sales.reduce((t, s) => t + saleNet(s), 0);
  const cmv = salesCost(sales);
  const gross = revenue - cmv;
  const cardFees = salesCardFees(sales);
  const expenses = paidBetween(doc.payables, start, end);
  return {
    revenue, cmv, gross, cardFees, expenses,
    result: gross - cardFees - expenses,
    margin: revenue ? Math.round((gross / revenue) * 100) : null,
  };
}
