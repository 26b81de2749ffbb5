// The customer-facing state: what the customer window may see of the sale.
/* global currentUser, db, cart, cartCalc, customerPay, customerThanks */

// How long an unchanged state waits before it is sent again (a sign of life).
const CUSTOMER_REPEAT_MS = 2500;

// The cart lines as the customer sees them: no cost, no ids.
function customerItems(lines) {
  return lines.map((l) => ({
    name: String((l.p && l.p.name) ?? ''), qty: l.qty, free: l.free || 0, total: l.total,
  }));
}

// The message without its seq, at "now" (ms); "pixShown" tells whether the
// open dialog holds the payment's Pix panel.
function customerStateAt(now, pixShown) {
  const store = String((db && db.settings && db.settings.storeName) ?? '');
  if (!cart.items.length) {
    const t = customerThanks;
    if (t && now < t.until) return { store, state: 'done', total: t.total, change: t.change };
    return { store, state: 'idle' };
  }
  const c = cartCalc(cart, db.settings, currentUser);
  const out = {
    store, state: 'cart', items: customerItems(c.lines),
    subtotal: c.subtotal, discount: c.discount, fee: c.fee, service: c.service, total: c.total,
  };
  if (customerPay && pixShown) {
    out.state = 'pay';
    out.pix = { code: customerPay.code, amount: customerPay.amount };
  }
  return out;
}

// The sequence of the next message: above the previous one, and the time
// when that is later (so a reloaded main page starts above its old numbers).
function nextCustomerSeq(prev, now) {
  return Math.max((Number(prev) || 0) + 1, now);
}

// Whether the ticker sends "text" at "now", given the last send {text, at}.
function customerDue(text, now, last) {
  return text !== last.text || now - last.at >= CUSTOMER_REPEAT_MS;
}
