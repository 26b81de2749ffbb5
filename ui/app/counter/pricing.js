// Unit prices: retail, wholesale, product and category promotions, bundles.
/* global db, isoDay, pctOff, dayText */

const PROMO_DAYS = ['Dom', 'Seg', 'Ter', 'Qua', 'Qui', 'Sex', 'Sáb'];

// "now" as a Date: the present moment when not given.
function pricingNow(now) {
  return now === undefined || now === null ? new Date() : new Date(now);
}

function promoKind(pr) {
  return pr && pr.kind === 'bundle' ? 'bundle' : 'price';
}

// Minutes after midnight of an "HH:MM" text, or null.
function promoMinutes(t) {
  const m = /^(\d{1,2}):(\d{2})$/.exec(String(t ?? ''));
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
}

// The calendar day a moment belongs to for the window: the day itself, or
// the day before for the small hours of a window that crosses midnight.
// Null when the time of day is outside the window.
function promoRefDay(pr, d) {
  const from = promoMinutes(pr.from);
  const to = promoMinutes(pr.to);
  const cur = d.getHours() * 60 + d.getMinutes();
  const day = new Date(d.getFullYear(), d.getMonth(), d.getDate());
  if (from === null || to === null || from === to) return day;
  if (from < to) return from <= cur && cur < to ? day : null;
  if (cur >= from) return day;
  if (cur < to) return new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1);
  return null;
}

// Whether "now" falls in the weekday, time and date window of a product or
// category promotion.
function promoWindowOpen(pr, now) {
  if (!pr) return false;
  const day = promoRefDay(pr, pricingNow(now));
  if (!day) return false;
  if (Array.isArray(pr.days) && pr.days.length > 0
      && !pr.days.some((w) => Number(w) === day.getDay())) return false;
  const key = isoDay(day);
  if (pr.dateFrom && key < String(pr.dateFrom)) return false;
  if (pr.dateTo && key > String(pr.dateTo)) return false;
  return true;
}

// Whether the product's own promotion applies now.
function promoActive(p, now) {
  const pr = p && p.promo;
  if (!pr || pr.active === false) return false;
  if (promoKind(pr) === 'bundle') {
    const take = Number(pr.take);
    const pay = Number(pr.pay);
    if (!(pay >= 1 && pay < take && take <= 99)) return false;
  } else {
    const price = Number(pr.price);
    if (!(price > 0 && price < (Number(p.price) || 0))) return false;
  }
  return promoWindowOpen(pr, now);
}

function wholesaleOn(p, qty) {
  const min = Number(p.wholesaleMin) || 0;
  return min > 0 && (Number(p.wholesalePrice) || 0) > 0 && qty >= min;
}

function promoCategoryKey(v) {
  return String(v ?? '').trim().toLowerCase();
}

// The category promotion with the highest percentage that applies to the
// product now (the first of equals), or null.
function categoryPromoFor(p, now) {
  const cat = promoCategoryKey(p && p.category);
  if (!cat) return null;
  const list = db && db.settings && Array.isArray(db.settings.categoryPromos)
    ? db.settings.categoryPromos : [];
  const d = pricingNow(now);
  let best = null;
  for (const cp of list) {
    if (!cp || cp.active === false || promoCategoryKey(cp.category) !== cat) continue;
    const pct = Number(cp.pct);
    if (!(pct >= 1 && pct <= 99) || !promoWindowOpen(cp, d)) continue;
    if (!best || pct > Number(best.pct)) best = cp;
  }
  return best;
}

// The retail price less the category promotion, or null when none applies.
function categoryPromoPrice(p, now) {
  const cp = categoryPromoFor(p, now);
  return cp ? pctOff(Number(p.price) || 0, Number(cp.pct)) : null;
}

function basePrice(p, qty) {
  return wholesaleOn(p, qty) ? Number(p.wholesalePrice) : Number(p.price) || 0;
}

// The unit price charged: the lowest of the base (wholesale or retail), the
// product's price promotion and the category promotion. Prices never add
// up; a bundle leaves the unit price alone (see bundleFree).
function unitPrice(p, qty, now) {
  const d = pricingNow(now);
  let price = basePrice(p, qty);
  if (promoKind(p.promo) === 'price' && promoActive(p, d)) price = Math.min(price, Number(p.promo.price));
  const cat = categoryPromoPrice(p, d);
  if (cat !== null && cat > 0) price = Math.min(price, cat);
  return price;
}

function isPromo(p, qty, now) {
  return unitPrice(p, qty, now) < basePrice(p, qty);
}

function isWholesale(p, qty, now) {
  return wholesaleOn(p, qty) && !isPromo(p, qty, now);
}

// Free units of a line under a buy-"take"-pay-"pay" promotion.
function bundleFree(p, qty, now) {
  if (promoKind(p && p.promo) !== 'bundle' || !promoActive(p, now)) return 0;
  const take = Number(p.promo.take);
  return Math.floor(qty / take) * (take - Number(p.promo.pay));
}

// A promotion's window as text for the promotion editors.
function promoLabel(pr) {
  const days = pr && Array.isArray(pr.days) ? pr.days : [];
  let out = days.length > 0 && days.length < 7
    ? days.map((w) => PROMO_DAYS[Number(w)] ?? String(w)).join(', ')
    : 'todos os dias';
  if (pr && pr.from && pr.to) out += ` · ${pr.from}–${pr.to}`;
  if (pr && (pr.dateFrom || pr.dateTo)) {
    const parts = [];
    if (pr.dateFrom) parts.push(`de ${dayText(pr.dateFrom)}`);
    if (pr.dateTo) parts.push(`até ${dayText(pr.dateTo)}`);
    out += ` · ${parts.join(' ')}`;
  }
  return out;
}
