// Price adjustment in bulk: the new price of each product in a category.
/* global pctOf, parseMoney */

const ADJUST_MODES = [
  ['pct', '% sobre o preço de venda (ex.: 10 = +10%)'],
  ['markup', '% sobre o custo — markup (ex.: 150 = 150%)'],
  ['fixed', 'Valor fixo no varejo (R$, use - para reduzir)'],
];
const ADJUST_PREVIEW_MAX = 50;

// The typed value as a number, its first comma read as the point; 0 when
// unreadable.
function adjustNumber(text) {
  const n = parseFloat(String(text ?? '').trim().replace(',', '.'));
  return Number.isFinite(n) ? n : 0;
}

// The new retail price of "p" for "mode" and the typed "value", never
// below 0. The markup works on the product's own cost field.
function adjustedPrice(p, mode, value) {
  const price = Number(p.price) || 0;
  let next;
  if (mode === 'markup') {
    const cost = Number(p.cost) || 0;
    next = cost + pctOf(cost, adjustNumber(value));
  } else if (mode === 'fixed') {
    next = price + parseMoney(value);
  } else {
    next = price + pctOf(price, adjustNumber(value));
  }
  return Math.max(0, next);
}

// Every product of "category" ("" = all) with {product, old, next}.
function adjustPlan(products, category, mode, value) {
  return (products || [])
    .filter((p) => p && (!category || p.category === category))
    .map((p) => ({ product: p, old: Number(p.price) || 0, next: adjustedPrice(p, mode, value) }));
}
