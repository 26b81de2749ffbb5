// Recording returns and cancellations: the records, stock put back, the cash refund, audit and save.
/* global markChanged, db, currentUser, canAct, openSession, findProduct, applyStockDelta, nextSaleNumber, uid, brl,
   toast, audit, save, flushSave, returnLines, returnAmount, returnRecord, cancelRefund, cashMoveRecord, Date */

// Admin, or a manager with the act "devolver".
function canReturn() {
  return !!currentUser && (currentUser.role === 'admin' || (currentUser.role === 'gerente' && canAct('devolver')));
}

function operatorIdNow() {
  return currentUser ? currentUser.id : '';
}

function returnAuditText(rec, sale, o) {
  const head = o.exchange ? 'Troca: devolução' : 'Devolução';
  const lost = o.toStock ? '' : ', perda';
  return `${head} #${rec.number} da venda #${sale.number} (${brl(-rec.total)}${lost}): ${o.reason}`;
}

// Records the return of "qty" (line index -> units) of "sale". "o":
// {reason, method, toStock, amount, payments, exchange, silent}. True when
// recorded; false with an error toast and nothing changed otherwise.
function registerReturn(sale, qty, o) {
  const session = openSession();
  if (!session) {
    toast('Abra o caixa para registrar a devolução.', true);
    return false;
  }
  if (!sale || sale.canceled || sale.ret) {
    toast('Esta venda não aceita devolução.', true);
    return false;
  }
  const lines = returnLines(db.sales, sale, qty);
  if (!lines) {
    toast('Quantidade maior do que resta para devolver nesta venda.', true);
    return false;
  }
  if (lines.length === 0) {
    toast('Informe a quantidade de pelo menos um item.', true);
    return false;
  }
  const picked = Object.fromEntries(lines.map((l) => [l.i, l.qty]));
  const amount = Number.isSafeInteger(o.amount) && o.amount >= 0 ? o.amount : returnAmount(db.sales, sale, picked);
  const rec = returnRecord(sale, lines, {
    id: uid(), number: nextSaleNumber(), at: Date.now(), sessionId: session.id, amount,
    reason: String(o.reason ?? '').trim(), toStock: !!o.toStock, method: o.method || 'dinheiro',
    payments: o.payments, exchange: !!o.exchange, by: operatorIdNow(),
  });
  if (rec.ret.toStock) {
    for (const l of lines) {
      const p = findProduct(sale.items[l.i].productId);
      if (p) applyStockDelta(p, l.qty, { type: 'estorno', note: `Devolução da venda #${sale.number}`, saleId: rec.id });
    }
  }
  db.sales.push(rec);
  audit(returnAuditText(rec, sale, rec.ret));
  save();
  flushSave();
  if (!o.silent) toast(`Devolução registrada (${brl(amount)}).`);
  return true;
}

// Cancels "sale": stock back, the cash refund of an earlier drawer taken
// from the open one, the cancel marks. "opts": {reason, refundCash}. False
// with an error toast when it cannot be done.
function cancelSale(sale, opts = {}) {
  if (sale.canceled) {
    toast(`A venda #${sale.number} já está cancelada.`, true);
    return false;
  }
  const session = openSession();
  const refund = Number(opts.refundCash) || 0;
  if (refund > 0 && !session) {
    toast(`Abra o caixa para registrar a devolução de ${brl(refund)} em dinheiro desta venda.`, true);
    return false;
  }
  const now = Date.now();
  for (const it of sale.items || []) {
    const p = findProduct(it.productId);
    if (p) applyStockDelta(p, Number(it.qty) || 0, { type: 'estorno', note: `Cancelamento da venda #${sale.number}`, saleId: sale.id });
  }
  if (refund > 0) {
    if (!Array.isArray(session.moves)) session.moves = [];
    session.moves.push(cashMoveRecord('sangria', refund, `Estorno da venda #${sale.number}`, operatorIdNow(), now));
  }
  const reason = String(opts.reason ?? '').trim();
  Object.assign(sale, { canceled: true, canceledAt: now, cancelReason: reason, canceledBy: operatorIdNow() });
  markChanged(sale);
  audit(`Cancelou a venda #${sale.number}` + (reason ? `: ${reason}` : ''));
  save();
  flushSave();
  toast(`Venda #${sale.number} cancelada.`);
  return true;
}

// The cash to hand back when cancelling "sale" with the drawer as it is now.
function cancelRefundNow(sale) {
  const s = openSession();
  return cancelRefund(sale, s ? s.id : '');
}
