// The sale record made from the computed cart, its lines, payments and number.
/* global db, cart, currentUser, productCost, userCommissionPct, paymentsSum, deliveryAddress, deliveryExtras */

// The next sale number, taken from the counter shared with returns. A
// counter that is unreadable, or behind a number already stored (a document
// mended by hand), never hands out a number twice.
function nextSaleNumber() {
  if (!db.counters || typeof db.counters !== 'object') db.counters = { sale: 0, barcode: 0 };
  const stored = Number(db.counters.sale);
  let n = Number.isSafeInteger(stored) && stored > 0 ? stored : 0;
  for (const s of db.sales || []) {
    const k = Number(s && s.number);
    if (Number.isSafeInteger(k) && k > n) n = k;
  }
  db.counters.sale = n + 1;
  return n + 1;
}

// The stored lines of computed cart line "l": the paid units and, for a
// bundle, the free units at price 0. Sum of qty x price = the line total.
function saleLinesOf(l) {
  const base = { productId: l.p.id, name: l.p.name, cost: productCost(l.p) };
  const paid = { ...base };
  if (l.promo) paid.listPrice = l.listPrice;
  paid.qty = l.qty - l.free;
  paid.price = l.price;
  if (l.promo) paid.promo = true;
  const out = [paid];
  if (l.free > 0) {
    out.push({ ...base, listPrice: l.listPrice, qty: l.free, price: 0, promo: true, free: true });
  }
  return out;
}

// A listed payment as stored: the exchange credit keeps only method and amount.
function paymentCopy(p) {
  if (p.method === 'troca') return { method: 'troca', amount: p.amount };
  const c = { method: p.method, amount: p.amount, installments: p.installments, feePct: p.feePct };
  if (p.days !== undefined) c.days = p.days;
  return c;
}

// The delivery block of the sale, or null; the delivery code completes the
// address and adds zone, courier, phone and cash on delivery when present.
function saleDelivery() {
  if (!cart.delivery) return null;
  return { address: deliveryAddress(cart), status: 'pendente', ...deliveryExtras(db, cart) };
}

// The signed-in operator's record when the document has it.
function saleUser() {
  if (!currentUser) return null;
  return (db.users || []).find((u) => u.id === currentUser.id) || currentUser;
}

// The sale record for "calc" (cartCalc) paid by "payments". "o" holds id,
// number, at, sessionId and, for an exchange, exch. Field order as stored.
function buildSale(calc, payments, o) {
  const user = saleUser();
  const sale = {
    id: o.id, number: o.number, at: o.at, sessionId: o.sessionId,
    items: calc.lines.flatMap(saleLinesOf),
    subtotal: calc.subtotal, discount: calc.discount, fee: calc.fee,
    service: calc.service, servicePct: calc.servicePct, total: calc.total,
    payments: payments.map(paymentCopy),
    change: Math.max(0, paymentsSum(payments) - calc.total),
    delivery: saleDelivery(),
    clientId: cart.clientId || '',
  };
  if (cart.table) sale.table = cart.table;
  sale.userId = user ? user.id : '';
  sale.commissionPct = userCommissionPct(user);
  if (o.exch) sale.exch = o.exch;
  return sale;
}

// The exchange block of the new sale: source sale and the cash handed back.
function exchBlock(source, excess) {
  const e = { of: source.id, ofNumber: source.number };
  if (excess > 0) e.back = excess;
  return e;
}
