// Exact percentages of money: integer centavos in, integer centavos out.
/* global */

// A percentage read from its shortest decimal text as the exact fraction
// num / den (1.15 -> 115 / 100), so 3000 at 1.15 % is 34.5 and rounds to 35
// instead of the 34.4999... that binary floating point gives. Anything that
// is not a finite number counts as 0.
function pctFraction(pct) {
  const v = Number(pct);
  if (!Number.isFinite(v) || v === 0) return { num: 0n, den: 1n };
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(v));
  let digits = m[2] + (m[3] || '');
  let scale = (m[3] || '').length - Number(m[4] || 0);
  if (scale < 0) {
    digits += '0'.repeat(-scale);
    scale = 0;
  }
  const num = BigInt(digits) * (m[1] ? -1n : 1n);
  return { num, den: 10n ** BigInt(scale) };
}

// floor(a / b) for BigInts, b > 0.
function floorDivBig(a, b) {
  const q = a / b;
  return a % b !== 0n && a < 0n ? q - 1n : q;
}

// a / b rounded to the nearest integer, halves upward (as Math.round), for
// integers a and b with b > 0.
function roundDiv(a, b) {
  const A = BigInt(Math.trunc(Number(a) || 0));
  const B = BigInt(Math.trunc(Number(b) || 0));
  if (B <= 0n) return 0;
  return Number(floorDivBig(2n * A + B, 2n * B));
}

// Integer centavos of a money value (missing or unreadable: 0).
function centsOf(v) {
  const n = Math.round(Number(v));
  return Number.isFinite(n) ? n : 0;
}

// "cents" x "pct" / 100, rounded to the centavo, halves upward.
function pctOf(cents, pct) {
  const { num, den } = pctFraction(pct);
  const d = den * 100n;
  return Number(floorDivBig(2n * BigInt(centsOf(cents)) * num + d, 2n * d));
}

// "cents" x (100 - "pct") / 100, rounded as pctOf: the price after a
// discount of "pct" percent.
function pctOff(cents, pct) {
  const { num, den } = pctFraction(pct);
  const d = den * 100n;
  return Number(floorDivBig(2n * BigInt(centsOf(cents)) * (100n * den - num) + d, 2n * d));
}
