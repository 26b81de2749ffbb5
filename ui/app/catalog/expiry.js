// Expiry figures: the filtered list, the day texts and the expiry promotion.
/* global daysTo, pctOff, parseIntSafe */

const EXPIRY_FILTERS = [
  ['todos', 'Todos com validade'], ['vencidos', 'Vencidos'], ['7', 'Vence em 7 dias'],
  ['30', 'Vence em 30 dias'], ['60', 'Vence em 60 dias'],
];

function expiryKept(filter, d) {
  if (filter === 'vencidos') return d < 0;
  const within = Number(filter);
  return Number.isFinite(within) ? d >= 0 && d <= within : true;
}

// The products with an expiry date kept by "filter", each {product, days},
// soonest first.
function expiryRows(products, filter, now) {
  return (products || [])
    .filter((p) => p && p.expiry)
    .map((p) => ({ product: p, days: daysTo(p.expiry, now) }))
    .filter((r) => Number.isFinite(r.days) && expiryKept(filter, r.days))
    .sort((a, b) => a.days - b.days);
}

function expiryWhenText(d) {
  return d < 0 ? `${-d} dia(s) atrás` : `${d} dia(s)`;
}

function expiryClass(d) {
  if (d < 0) return 'bad';
  return d <= 30 ? 'warn' : '';
}

// The discount offered first: deeper the closer the date.
function expirySuggestPct(d) {
  if (d <= 7) return 30;
  return d <= 15 ? 20 : 10;
}

// The promotional price for the typed percent: {pct, price}.
function expiryPromoPrice(price, rawPct) {
  const pct = parseIntSafe(rawPct);
  return { pct, price: pctOff(Number(price) || 0, pct) };
}

// The problem with turning on the expiry promotion, or "".
function expiryPromoProblem(price, pct, newPrice) {
  if (pct < 1 || pct > 90) return 'Informe um desconto de 1% a 90%.';
  if (!(newPrice > 0 && newPrice < (Number(price) || 0))) return 'O preço promocional precisa ser menor que o atual.';
  return '';
}

// The promotion that runs every day until the expiry date.
function expiryPromo(p, newPrice) {
  return { kind: 'price', price: newPrice, active: true, days: [], dateTo: p.expiry };
}
