// The cart's lines and totals, discount caps per role and the service charge.
/* global findProduct, unitPrice, bundleFree, basePrice, isWholesale, isPromo,
   parseMoney, pctOf, isRet, leadingDecimal */

// Percent of the subtotal each role may give; the administrator has no cap.
const DEFAULT_DISCOUNT_LIMITS = { gerente: 20, operador: 5 };
const SERVICE_PCT_DEFAULT = 10;

function limitOk(v) {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 100;
}

// The caps stored in "settings", each replaced by its default when not a
// number in 0..100.
function discountLimits(settings) {
  const s = settings && settings.discountLimits;
  const stored = s && typeof s === 'object' ? s : {};
  const out = {};
  for (const role of Object.keys(DEFAULT_DISCOUNT_LIMITS)) {
    out[role] = limitOk(stored[role]) ? stored[role] : DEFAULT_DISCOUNT_LIMITS[role];
  }
  return out;
}

// The cap in percent of operator "user" under "settings"; null for the
// administrator. A role the program does not know gets the operador's default.
function discountLimitPct(user, settings) {
  const role = user ? user.role : '';
  if (role === 'admin') return null;
  const limits = discountLimits(settings);
  if (role === 'gerente' || role === 'operador') return limits[role];
  return DEFAULT_DISCOUNT_LIMITS.operador;
}

// The service charge in percent of "settings", else the default.
function servicePctSetting(settings) {
  const v = Number(settings ? settings.servicePct : undefined);
  return v > 0 && v <= 30 ? v : SERVICE_PCT_DEFAULT;
}

// The choice of cart "c" (or of a held sale) when made, else the shop's
// default in "settings".
function serviceOn(c, settings) {
  if (c.service !== null && c.service !== undefined) return !!c.service;
  return !!(settings && settings.serviceDefault);
}

// Centavos of the discount field over "subtotal": money, or a number and
// "%" (the first comma is the decimal point); always within 0..subtotal.
function discountOf(raw, subtotal) {
  const t = String(raw ?? '').trim();
  let d;
  if (t.endsWith('%')) {
    const pct = leadingDecimal(t.slice(0, -1));
    d = pctOf(subtotal, Number.isFinite(pct) ? Math.min(100, pct) : 0);
  } else {
    d = parseMoney(t);
  }
  return Math.min(Math.max(0, d), Math.max(0, subtotal));
}

// One computed line for cart item "item" with its product "p".
function cartLine(item, p) {
  const q = item.qty;
  const price = unitPrice(p, q);
  const free = bundleFree(p, q);
  return {
    ...item, p, price, free,
    listPrice: basePrice(p, q),
    total: price * (q - free),
    wholesale: isWholesale(p, q),
    promo: isPromo(p, q) || free > 0,
  };
}

// Discount, delivery fee, service and total over "subtotal" for the fields
// of cart "c" or of a held sale, which keeps the same ones, under "settings".
function chargesOf(c, subtotal, settings) {
  const discount = discountOf(c.discountRaw, subtotal);
  const fee = c.delivery ? Math.max(0, parseMoney(c.feeRaw)) : 0;
  const servicePct = serviceOn(c, settings) ? servicePctSetting(settings) : 0;
  const service = pctOf(subtotal - discount, servicePct);
  return { discount, fee, service, servicePct, total: subtotal - discount + fee + service };
}

// The lines and totals of cart "c" under the shop's "settings", with the
// discount cap of operator "user"; the one place they are worked out.
function cartCalc(c, settings, user) {
  const lines = [];
  for (const item of c.items) {
    const p = findProduct(item.id);
    if (p) lines.push(cartLine(item, p));
  }
  const subtotal = lines.reduce((t, l) => t + l.total, 0);
  const { discount, fee, service, servicePct, total } = chargesOf(c, subtotal, settings);
  const limitPct = discountLimitPct(user, settings);
  const maxDiscount = limitPct === null ? subtotal : pctOf(subtotal, limitPct);
  return {
    lines, subtotal, discount, fee, service, servicePct, total,
    limitPct, maxDiscount, overLimit: discount > maxDiscount,
  };
}

// Units of product "id" in cart "c".
function qtyOf(c, id) {
  const item = c.items.find((i) => i.id === id);
  return item ? item.qty : 0;
}

// The latest sale of "sales" that was neither canceled nor a return, or null.
function lastSale(sales) {
  let best = null;
  for (const s of sales || []) {
    if (!s || s.canceled === true || isRet(s)) continue;
    if (!best || (Number(s.at) || 0) > (Number(best.at) || 0)) best = s;
  }
  return best;
}

function clientLabel(c) {
  return c.phone ? `${c.name} — ${c.phone}` : String(c.name ?? '');
}
