// The cart's lines and totals, discount caps per role and the service charge.
/* global db, cart, currentUser, findProduct, unitPrice, bundleFree, basePrice, isWholesale, isPromo,
   parseMoney, pctOf, isRet, leadingDecimal */

// Percent of the subtotal each role may give; the administrator has no cap.
const DEFAULT_DISCOUNT_LIMITS = { gerente: 20, operador: 5 };
const SERVICE_PCT_DEFAULT = 10;

function limitOk(v) {
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 100;
}

// The stored caps, each replaced by its default when not a number in 0..100.
function discountLimits() {
  const s = db && db.settings && db.settings.discountLimits;
  const stored = s && typeof s === 'object' ? s : {};
  const out = {};
  for (const role of Object.keys(DEFAULT_DISCOUNT_LIMITS)) {
    out[role] = limitOk(stored[role]) ? stored[role] : DEFAULT_DISCOUNT_LIMITS[role];
  }
  return out;
}

// The signed-in operator's cap in percent; null for the administrator. A
// role the program does not know gets the operador's default.
function discountLimitPct() {
  const role = currentUser ? currentUser.role : '';
  if (role === 'admin') return null;
  const limits = discountLimits();
  if (role === 'gerente' || role === 'operador') return limits[role];
  return DEFAULT_DISCOUNT_LIMITS.operador;
}

function servicePctSetting() {
  const v = Number(db && db.settings ? db.settings.servicePct : undefined);
  return v > 0 && v <= 30 ? v : SERVICE_PCT_DEFAULT;
}

// The choice of cart "c" (or of a held sale) when made, else the shop's default.
function serviceOn(c = cart) {
  if (c.service !== null && c.service !== undefined) return !!c.service;
  return !!(db && db.settings && db.settings.serviceDefault);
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
// of cart "c" or of a held sale, which keeps the same ones.
function chargesOf(c, subtotal) {
  const discount = discountOf(c.discountRaw, subtotal);
  const fee = c.delivery ? Math.max(0, parseMoney(c.feeRaw)) : 0;
  const servicePct = serviceOn(c) ? servicePctSetting() : 0;
  const service = pctOf(subtotal - discount, servicePct);
  return { discount, fee, service, servicePct, total: subtotal - discount + fee + service };
}

// The cart's lines and totals; the one place they are worked out.
function cartCalc() {
  const lines = [];
  for (const item of cart.items) {
    const p = findProduct(item.id);
    if (p) lines.push(cartLine(item, p));
  }
  const subtotal = lines.reduce((t, l) => t + l.total, 0);
  const { discount, fee, service, servicePct, total } = chargesOf(cart, subtotal);
  const limitPct = discountLimitPct();
  const maxDiscount = limitPct === null ? subtotal : pctOf(subtotal, limitPct);
  return {
    lines, subtotal, discount, fee, service, servicePct, total,
    limitPct, maxDiscount, overLimit: discount > maxDiscount,
  };
}

// Units of product "id" in the cart.
function qtyOf(id) {
  const item = cart.items.find((i) => i.id === id);
  return item ? item.qty : 0;
}

// The latest sale that was neither canceled nor a return, or null.
function lastSale() {
  let best = null;
  for (const s of (db && db.sales) || []) {
    if (!s || s.canceled === true || isRet(s)) continue;
    if (!best || (Number(s.at) || 0) > (Number(best.at) || 0)) best = s;
  }
  return best;
}

function clientLabel(c) {
  return c.phone ? `${c.name} — ${c.phone}` : String(c.name ?? '');
}
