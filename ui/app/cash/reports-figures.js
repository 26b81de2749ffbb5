// The reports' base figures of a period: its sales, revenue and cost, the previous period, methods, products, ABC and cancellations.
/* global businessBounds, saleNet, netByMethod, isLowStock, stockAvail, dashSum, dashItems, dashProductTotals,
   dashPctChange, salesBetween */

const REP_BEST_MAX = 10;
const REP_ABC_A = 80;
const REP_ABC_B = 95;

// Sum of the units × unit price of "items": what the lines were sold for.
function repLineValue(it) {
  return (Number(it.qty) || 0) * (Number(it.price) || 0);
}

function repLineCost(it) {
  return (Number(it.cost) || 0) * (Number(it.qty) || 0);
}

// Sales not canceled with "at" from "start" to "end", both included;
// returns are in (they lower the sums), in document order.
function repSalesBetween(sales, start, end) {
  return salesBetween(sales, start, end).filter((s) => s && !s.canceled);
}

// Sum of netByMethod over "sales"; the exchange credit "troca" is left out
// when it cancelled out to exactly 0. Rows {method, value}, largest first.
function repByMethod(sales) {
  const by = {};
  for (const s of sales) {
    const net = netByMethod(s);
    // for...in walks the keys in the order Object.entries gives them.
    for (const m in net) by[m] = (by[m] || 0) + net[m];
  }
  if (by.troca === 0) delete by.troca;
  return Object.entries(by).map(([method, value]) => ({ method, value })).sort((a, b) => b.value - a.value);
}

// The canceled sales whose sale or cancel instant lies in the period,
// the latest cancellation first (the sale instant stands in without one).
function repCanceled(sales, start, end) {
  const inside = (t) => Number(t) >= start && Number(t) <= end;
  const when = (s) => Number(s.canceledAt ?? s.at) || 0;
  return (sales || []).filter((s) => s && s.canceled && (inside(s.at) || inside(s.canceledAt)))
    .sort((a, b) => when(b) - when(a));
}

// Products at or below their minimum, the least available first.
function repLowStock(products) {
  return (products || []).filter((p) => isLowStock(p)).sort((a, b) => stockAvail(a) - stockAvail(b));
}

// ABC classes by revenue over the products "rows" (dashProductTotals) that
// brought revenue in: "A" while the running share, the product itself
// included, is at most 80 %, "B" up to 95 %, else "C". Compared in whole
// centavos so that a share of exactly 80 % stays "A".
function repAbc(rows) {
  const sold = rows.filter((r) => r.revenue > 0).sort((a, b) => b.revenue - a.revenue);
  const total = dashSum(sold, (r) => r.revenue);
  let run = 0;
  const ranked = sold.map((r) => {
    run += r.revenue;
    const cls = run * 100 <= total * REP_ABC_A ? 'A' : run * 100 <= total * REP_ABC_B ? 'B' : 'C';
    return { ...r, cls, share: total > 0 ? run / total : 0 };
  });
  // A free gift or a product that only came back is still a product of the
  // period: class C at the bottom, adding nothing to the running share.
  const rest = rows.filter((r) => !(r.revenue > 0)).sort((a, b) => b.revenue - a.revenue)
    .map((r) => ({ ...r, cls: 'C', share: total > 0 ? 1 : 0 }));
  return ranked.concat(rest);
}

// Everything the reports screen counts for the period "from" .. "to"
// (YYYY-MM-DD, local, both days whole) over document "doc".
function reportFigures(doc, from, to) {
  const { start, end } = businessBounds(from, to);
  const all = Array.isArray(doc.sales) ? doc.sales : [];
  const sales = repSalesBetween(all, start, end);
  const items = dashItems(sales);
  const count = sales.filter((s) => !s.ret).length;
  const revenue = dashSum(sales, saleNet);
  const span = end - start;
  const previous = dashSum(salesBetween(all, start - span - 1, start).filter((s) => s && !s.canceled &&
    Number(s.at) < start), saleNet);
  const products = dashProductTotals(items);
  const canceled = repCanceled(all, start, end);
  return {
    start,
    end,
    sales,
    count,
    revenue,
    cost: dashSum(items, repLineCost),
    previous,
    // A previous period that only gave money back has no meaningful base.
    change: dashPctChange(revenue, previous),
    ticket: count ? Math.round(revenue / count) : 0,
    service: dashSum(sales, (s) => s.service),
    hasService: sales.some((s) => Number(s.service) > 0),
    methods: repByMethod(sales),
    best: products.filter((r) => r.units > 0).slice(0, REP_BEST_MAX),
    abc: repAbc(products),
    canceled,
    canceledTotal: dashSum(canceled, (s) => s.total),
  };
}
