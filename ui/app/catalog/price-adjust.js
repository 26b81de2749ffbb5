// Price adjustment in bulk: the new price of each product in a category.
/* global pctOf, parseMoney, productCost, isKit, leadingDecimal */

const ADJUST_MODES = [
  ['pct', '% sobre o preço de venda (ex.: 10 = +10%)'],
  ['markup', '% sobre o custo — markup (ex.: 150 = 150%)'],
  ['fixed', 'Valor fixo no varejo (R$, use - para reduzir)'],
];
const ADJUST_PREVIEW_MAX = 50;

// The typed value as a number, its first comma read as the point; 0 when
// unreadable.
function adjustNumber(text) {
  const n = leadingDecimal(text);
  return Number.isFinite(n) ? n : 0;
}

// The new retail price of "p" for "mode" and the typed "value", or null
// when "p" keeps its price: a markup needs a cost to work on (a kit's is
// its components' cost), and a price of 0 or below is never stored.
function adjustedPrice(p, mode, value) {
  return adjustStep(p, mode, value).next;
}

// {next, skip}: the new price, or null with the reason it stays.
function adjustStep(p, mode, value) {
  const price = Number(p.price) || 0;
  let next;
  if (mode === 'markup') {
    const cost = productCost(p);
    if (!(cost > 0)) return { next: null, skip: isKit(p) ? 'kit sem custo nos componentes' : 'sem custo cadastrado' };
    next = cost + pctOf(cost, adjustNumber(value));
  } else if (mode === 'fixed') {
    next = price + parseMoney(value);
  } else {
    next = price + pctOf(price, adjustNumber(value));
  }
  if (!(next > 0)) return { next: null, skip: 'o preço ficaria em R$ 0,00 ou menos' };
  return { next, skip: '' };
}

// Every product of "category" ("" = all) with {product, old, next, skip}:
// a product that keeps its price has "next" equal to "old" and the reason
// in "skip".
function adjustPlan(products, category, mode, value) {
  return (products || [])
    .filter((p) => p && (!category || p.category === category))
    .map((p) => {
      const old = Number(p.price) || 0;
      const step = adjustStep(p, mode, value);
      return { product: p, old, next: step.skip ? old : step.next, skip: step.skip };
    });
}
