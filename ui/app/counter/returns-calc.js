// Returns and cancellations in figures: units left per line, refund room, amounts and the return record.
/* global netByMethod, saleSellerId, saleCommissionPct, roundDiv */

// The return records of sale "sale" among "sales" (the document's), in document order.
function saleReturns(sales, sale) {
  const id = sale && sale.id;
  return (sales || []).filter((s) => s && s.ret && s.ret.of === id);
}

// Line index -> units already returned, over every return record of "sale".
function returnedByLine(sales, sale) {
  const out = {};
  for (const r of saleReturns(sales, sale)) {
    for (const l of r.ret.lines || []) {
      const units = Number(l && l.qty) || 0;
      if (units > 0) out[l.i] = (out[l.i] || 0) + units;
    }
  }
  return out;
}

// The lines of "sale" that still have units to give back: {i, line, left};
// "paidOnly" leaves out the free lines, which earn no credit.
function returnRows(sales, sale, paidOnly) {
  const done = returnedByLine(sales, sale);
  const rows = [];
  (sale.items || []).forEach((line, i) => {
    const left = (Number(line.qty) || 0) - (done[i] || 0);
    if (left > 0 && !(paidOnly && !((Number(line.price) || 0) > 0))) rows.push({ i, line, left });
  });
  return rows;
}

// Units typed for a line: a whole number clamped to 0 .. "max".
function readReturnQty(raw, max) {
  const n = parseInt(String(raw ?? '').trim(), 10);
  if (!Number.isFinite(n) || n < 0) return 0;
  return Math.min(n, Math.max(0, max));
}

// What each method can still give back: what the sale took in it (change
// off the cash) plus the negative payments of its earlier returns. Exchange
// credit is no money to hand back: what it paid goes back in cash.
function refundRoom(sales, sale) {
  const room = netByMethod(sale);
  for (const r of saleReturns(sales, sale)) {
    for (const p of r.payments || []) room[p.method] = (room[p.method] || 0) + (Number(p.amount) || 0);
  }
  if ('troca' in room) {
    room.dinheiro = (room.dinheiro || 0) + room.troca;
    delete room.troca;
  }
  return room;
}

// Method ids with room above 0, most room first.
function refundMethods(room) {
  return Object.keys(room).filter((m) => room[m] > 0).sort((a, b) => room[b] - room[a]);
}

function hasUnits(qty) {
  return Object.values(qty || {}).some((u) => Number(u) > 0);
}

// The paid price of the units in "qty" (line index -> units), the sale's
// discount shared out in proportion and rounded.
function paidShare(sale, qty) {
  let gross = 0;
  for (const [i, units] of Object.entries(qty || {})) {
    const line = (sale.items || [])[Number(i)];
    if (line && Number(units) > 0) gross += Number(units) * (Number(line.price) || 0);
  }
  const subtotal = Number(sale.subtotal) || 0;
  if (!(subtotal > 0)) return gross;
  // gross x (1 - discount / subtotal) in whole numbers, so a half centavo rounds upward.
  return roundDiv(gross * Math.max(0, subtotal - (Number(sale.discount) || 0)), subtotal);
}

// What is still to be refunded for the goods of "sale": their paid price
// less what its returns gave back, never below 0.
function refundLeft(sales, sale) {
  const every = {};
  (sale.items || []).forEach((line, i) => {
    every[i] = Number(line.qty) || 0;
  });
  const given = saleReturns(sales, sale).reduce((t, r) => t - (Number(r.total) || 0), 0);
  return Math.max(0, paidShare(sale, every) - given);
}

// True when, after "qty", no paid unit of "sale" is left to return.
function takesLastUnits(sales, sale, qty) {
  const done = returnedByLine(sales, sale);
  return (sale.items || []).every((line, i) => !((Number(line.price) || 0) > 0) ||
    (Number(line.qty) || 0) - (done[i] || 0) - (Number(qty && qty[i]) || 0) <= 0);
}

// The refund of the units in "qty": their paid price, held to what is left
// to refund; the return that takes the last paid units gets exactly what is
// left, so the returns of a sale add up to what its goods were paid.
// Service and delivery fee are never refunded.
function returnAmount(sales, sale, qty) {
  const left = refundLeft(sales, sale);
  if (hasUnits(qty) && takesLastUnits(sales, sale, qty)) return left;
  return Math.min(paidShare(sale, qty), left);
}

// List value of a return record's items (negative).
function retGross(r) {
  return (r.items || []).reduce((t, it) => t + (Number(it.qty) || 0) * (Number(it.price) || 0), 0);
}

// The share of the source sale's discount that the return did not refund.
function retDiscount(r) {
  return Math.max(0, (Number(r.total) || 0) - retGross(r));
}

// The sale's cash, net of change, never below 0.
function saleCash(sale) {
  return Math.max(0, netByMethod(sale).dinheiro || 0);
}

// The exchange credit that paid "sale", never below 0.
function saleCredit(sale) {
  return Math.max(0, netByMethod(sale).troca || 0);
}

// Cash handed back by the returns of "sale".
function cashRefunded(sales, sale) {
  let out = 0;
  for (const r of saleReturns(sales, sale)) {
    for (const p of r.payments || []) if (p.method === 'dinheiro') out -= Number(p.amount) || 0;
  }
  return out;
}

// Cash to hand back when cancelling "sale": its cash when the drawer that
// took it is no longer the open one ("openId", '' without one), plus the
// exchange credit that paid it, which no drawer ever took in. Cash on
// delivery a courier has not brought back never reached a drawer.
function cancelRefund(sale, openId) {
  const d = sale.delivery;
  const cash = d && d.cod && !d.settled ? 0 : saleCash(sale);
  const earlier = cash > 0 && (!openId || sale.sessionId !== openId) ? cash : 0;
  return earlier + saleCredit(sale);
}

// The lines of "qty" (line index -> units) as {i, qty} in ascending line
// order, or null when a line asks for more units than it has left: the
// amount was worked out for what was asked, so nothing is trimmed.
function returnLines(sales, sale, qty) {
  const done = returnedByLine(sales, sale);
  const lines = [];
  let over = false;
  (sale.items || []).forEach((line, i) => {
    const left = (Number(line.qty) || 0) - (done[i] || 0);
    const units = Math.max(0, Math.floor(Number(qty && qty[i]) || 0));
    if (units > left) over = true;
    else if (units > 0) lines.push({ i, qty: units });
  });
  return over ? null : lines;
}

// The stored refund of a plain return: the method with the fee of the
// sale's first payment in it, when it had one.
function refundPayment(sale, method, amount) {
  const p = { method, amount: -amount };
  const first = (sale.payments || []).find((x) => x.method === method);
  if (first && typeof first.feePct === 'number') p.feePct = first.feePct;
  return p;
}

// The return record of "lines" (returnLines) of "sale". "o": id, number, at,
// sessionId, amount, reason, toStock, method or payments, exchange, by.
function returnRecord(sale, lines, o) {
  const items = lines.map((l) => {
    const src = sale.items[l.i];
    const it = { productId: src.productId, name: src.name, cost: o.toStock ? Number(src.cost) || 0 : 0 };
    it.qty = -l.qty;
    it.price = Number(src.price) || 0;
    if (src.free) it.free = true;
    // The promotion goes with the units, so promotion figures drop with them.
    if (src.promo) {
      it.promo = true;
      if (Number(src.listPrice) > 0) it.listPrice = Number(src.listPrice);
    }
    return it;
  });
  const ret = { of: sale.id, ofNumber: sale.number, reason: o.reason, toStock: !!o.toStock };
  if (o.exchange) ret.exchange = true;
  ret.lines = lines.map((l) => ({ i: l.i, qty: l.qty }));
  ret.by = o.by || '';
  return {
    id: o.id, number: o.number, at: o.at, sessionId: o.sessionId, items,
    subtotal: -o.amount, discount: 0, fee: 0, service: 0, total: -o.amount,
    payments: o.payments ? o.payments.map((p) => ({ ...p })) : [refundPayment(sale, o.method, o.amount)],
    change: 0, delivery: null, clientId: sale.clientId || '',
    userId: saleSellerId(sale), commissionPct: saleCommissionPct(sale), ret,
  };
}

// Why "sale" cannot be cancelled ('' when it can).
function cancelBlock(sales, sale) {
  if (!sale || sale.canceled) return 'Esta venda já foi cancelada.';
  if (sale.ret) return 'Uma devolução não pode ser cancelada.';
  if (saleReturns(sales, sale).length > 0) return 'Esta venda teve itens devolvidos e não pode mais ser cancelada inteira.';
  return '';
}
