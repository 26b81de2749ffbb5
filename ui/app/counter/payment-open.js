// Whether the cart may go to payment, and the exchange credit it starts with.
/* global db, cart, openSession, phoneValid, phoneDigits, pctText, creditSplit */

// Why the payment dialog cannot open for the computed cart "calc": null when
// it can; {msg: ''} when nothing is to happen; {msg, drop} otherwise, where
// "drop" says the exchange in the cart is gone and must be dropped.
function paymentBlock(calc) {
  if (calc.lines.length === 0) return { msg: '' };
  if (calc.overLimit) return { msg: `Desconto acima do seu limite (${pctText(calc.limitPct)}%).` };
  if (cart.delivery && String(cart.address ?? '').trim() === '') {
    return { msg: 'Informe o endereço da entrega.' };
  }
  if (cart.delivery && !phoneValid(cart.dphone)) {
    const long = phoneDigits(cart.dphone).length > 11;
    return { msg: `WhatsApp do cliente ${long ? 'com números demais' : 'incompleto'}: DDD + número (ou deixe vazio).` };
  }
  if (!openSession()) return { msg: 'Abra o caixa para vender.' };
  if (cart.exchange && !exchangeSource()) {
    return { msg: 'A venda da troca não foi encontrada. Troca cancelada.', drop: true };
  }
  return null;
}

// The sale whose goods the cart's exchange takes back, or null.
function exchangeSource() {
  const ex = cart.exchange;
  if (!ex) return null;
  return ((db && db.sales) || []).find((s) => s.id === ex.saleId) || null;
}

// Credit of the cart's exchange against "total": {used, excess}, both 0
// without an exchange.
function cartCredit(total) {
  return creditSplit(cart.exchange ? cart.exchange.credit : 0, total);
}

// The payments the dialog starts with: the exchange credit first.
function initialPayments(credit) {
  return cart.exchange ? [{ method: 'troca', amount: credit.used }] : [];
}
