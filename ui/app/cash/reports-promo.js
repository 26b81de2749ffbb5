// The reports' promotion figures: units, revenue, what the promotions cost in price and what they earned.
/* global findProduct, dashSum, repLineValue, repLineCost, promoLinesOf */

// The price a promotion line would have had without the promotion: the
// line's own list price, else the product's price now, else what it cost.
// A list price not above the price charged tells nothing: older sales
// stored the promotional price there.
function repListPrice(it) {
  if (Number(it.listPrice) > 0 && Number(it.listPrice) > (Number(it.price) || 0)) return Number(it.listPrice);
  const p = findProduct(it.productId);
  if (p && Number(p.price) > 0) return Number(p.price);
  return Number(it.price) || 0;
}

function repPromoRow(by, it) {
  const key = String(it.productId ?? '');
  if (!by.has(key)) {
    by.set(key, { productId: key, name: it.name || '', units: 0, free: 0, revenue: 0, foregone: 0, profit: 0 });
  }
  return by.get(key);
}

// Promotion figures of the period's sales "sales" with revenue "revenue",
// net of the returns among them ("all": the document's sales, where older
// returns find the line they gave back): per product (highest revenue
// first) and in total; "salesWith" counts the sales (not returns) with at
// least one promotion line.
function repPromotions(sales, revenue, all = sales) {
  const by = new Map();
  const salesWith = sales.filter((s) => !s.ret && (s.items || []).some((it) => it && it.promo)).length;
  for (const it of promoLinesOf(sales, all)) {
    const qty = Number(it.qty) || 0;
    const r = repPromoRow(by, it);
    r.units += qty;
    if (it.free) r.free += qty;
    r.revenue += repLineValue(it);
    // A unit given back returns what it had cost in price.
    r.foregone += Math.max(0, repListPrice(it) - (Number(it.price) || 0)) * qty;
    r.profit += repLineValue(it) - repLineCost(it);
  }
  const rows = [...by.values()].sort((a, b) => b.revenue - a.revenue);
  const total = {
    units: dashSum(rows, (r) => r.units),
    revenue: dashSum(rows, (r) => r.revenue),
    foregone: dashSum(rows, (r) => r.foregone),
    profit: dashSum(rows, (r) => r.profit),
  };
  return { rows, total, salesWith, share: revenue ? Math.round((total.revenue / revenue) * 100) : 0 };
}
