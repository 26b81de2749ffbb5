// The margin alert: the minimum margin, a product's margin and the suggested price.
/* global db, pctFraction, BigInt */

const MARGIN_DEFAULT = 15;
const MARGIN_MAX = 90;
const MARGIN_DROP = 0.05;
// Margins come from divisions: a drop of exactly five points may land a
// hair below 0.05.
const MARGIN_EPS = 1e-9;

// The minimum margin in percent of "settings": the setting when it is a
// number of at least 0 (counted as at most 90), else 15.
function marginMinOf(settings) {
  const v = settings ? settings.minMargin : undefined;
  if (typeof v !== 'number' || !Number.isFinite(v) || v < 0) return MARGIN_DEFAULT;
  return Math.min(v, MARGIN_MAX);
}

// The minimum margin that applies now.
function marginMin() {
  return marginMinOf(db && db.settings);
}

// (price - cost) / price when both are above 0, else null.
function marginOf(price, cost) {
  const p = Number(price) || 0;
  const c = Number(cost) || 0;
  return p > 0 && c > 0 ? (p - c) / p : null;
}

// A margin as whole percent: "40%", or "—" for none.
function marginText(m) {
  return m === null || m === undefined ? '—' : `${Math.round(m * 100)}%`;
}

// The share of the price that the cost may take, as an exact fraction:
// 1 - target margin. From the old margin it is oldCost / price; from the
// minimum, (100 - min) / 100; never below 1/10 (a target of at most 90 %).
function marginKeep(minPct, oldCost, price) {
  const f = pctFraction(minPct);
  let keep = { num: 100n * f.den - f.num, den: 100n * f.den };
  if (oldCost !== null) {
    const fromOld = { num: BigInt(oldCost), den: BigInt(price) };
    if (fromOld.num * keep.den < keep.num * fromOld.den) keep = fromOld;
  }
  if (keep.num * 10n < keep.den) keep = { num: 1n, den: 10n };
  return keep;
}

// The price that restores the target margin over "newCost", rounded up to
// whole 10 centavos.
function marginSuggested(newCost, keep) {
  const a = BigInt(newCost) * keep.den;
  const b = keep.num * 10n;
  return Number((a + b - 1n) / b) * 10;
}

// The alert for product "p" (nothing for a new product) getting unit cost
// "newCost" at retail price "price": null, or {margin, old, price, newCost,
// sugg} when the margin falls below the minimum or drops five points or
// more; "sugg" is 0 when the suggestion would not be above the price.
function marginAlert(p, newCost, price) {
  const cost = Math.round(Number(newCost) || 0);
  const pr = Math.round(Number(price) || 0);
  const m = marginOf(pr, cost);
  if (m === null) return null;
  const oldCost = p ? Math.round(Number(p.cost) || 0) : 0;
  const old = marginOf(pr, oldCost);
  const minPct = marginMin();
  const low = minPct > 0 && m < minPct / 100;
  const drop = old !== null && old - m >= MARGIN_DROP - MARGIN_EPS;
  if (!low && !drop) return null;
  const sugg = marginSuggested(cost, marginKeep(minPct, old === null ? null : oldCost, pr));
  return { margin: m, old, price: pr, newCost: cost, sugg: sugg > pr ? sugg : 0 };
}
