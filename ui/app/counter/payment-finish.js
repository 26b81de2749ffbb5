// Finishing a paid cart: the return of an exchange, the sale record, stock, audit, save, receipt, drawer.
/* global db, cart, emptyCart, uid, brl, toast, audit, save, flushSave, openSession, applyStockDelta,
   payFigures, paymentEntry, paymentsSum, nextSaleNumber, buildSale, exchBlock, exchangeSource,
   setCustomerPay, setCustomerThanks, methodKind, closeModal, openDrawer, Date,
   registerReturn, showReceipt, closeServedTab, settleRefusedSale, $, modalOpen, pdvQuery, pad4, dbLocked */

// Records the returned goods of the cart's exchange; false when refused.
function recordExchangeReturn(source, credit) {
  const ex = cart.exchange;
  const payments = [{ method: 'troca', amount: -credit.used }];
  if (credit.excess > 0) payments.push({ method: 'dinheiro', amount: -credit.excess });
  return !!registerReturn(source, ex.qty, {
    reason: `Troca: ${ex.reason}`, toStock: ex.toStock, amount: Number(ex.credit) || 0,
    payments, exchange: true, silent: true,
  });
}

// Every unit of every cart line leaves the stock, free units included.
function takeStockOut(calc, sale) {
  for (const l of calc.lines) {
    applyStockDelta(l.p, -l.qty, { type: 'venda', note: `Venda #${sale.number}`, saleId: sale.id });
  }
}

function saleAuditText(sale, source) {
  const text = `Venda #${sale.number} finalizada (${brl(sale.total)})`;
  if (!source) return text;
  return `${text} · troca da venda #${source.number}, crédito ${brl(Number(cart.exchange.credit) || 0)}`;
}

// Empties the cart after a sale; the chosen client stays for the next one.
function resetCartAfterSale() {
  const clientId = cart.clientId;
  Object.assign(cart, emptyCart(), { clientId });
}

// Cash collected at the door by the courier never passes through the
// counter's drawer.
function drawerWanted(sale) {
  const s = db.settings || {};
  if (sale.delivery && sale.delivery.cod) return false;
  return s.drawerAuto === true && String(s.thermalPrinter ?? '').trim() !== ''
    && sale.payments.some((p) => methodKind(p.method) === 'dinheiro' && p.amount > 0);
}

function showNewSale(sale) {
  showReceipt(sale, true);
}

// The receipt's title and a line saying the sale is not in the database yet.
function markSaleUnstored() {
  const title = $('#modal h2');
  if (!title || !title.firstChild) return;
  title.firstChild.textContent = 'Venda ainda NÃO gravada ⚠';
  title.insertAdjacentHTML('afterend', '<p class="bad" data-unstored="1"><b>A venda ainda não foi gravada no ' +
    'banco de dados.</b> O sistema tenta gravar de novo sozinho (veja a barra de status); não feche o programa.</p>');
}

// Whether the counter went on to something else while a sale's answer
// was awaited: a dialog opened after it (the payment finishing a sale
// closes its own), a next sale being rung up or searched for.
function counterMovedOn() {
  return modalOpen() || cart.items.length > 0 || String(pdvQuery ?? '').trim() !== '';
}

// The late answer for "sale" told in a toast: its receipt would replace
// what the counter is doing now and read as if that were concluded.
function toastLateSale(sale, stored) {
  const n = pad4(sale.number);
  if (stored) toast(`Venda nº ${n} gravada (${brl(sale.total)}). Comprovante em Última venda (F7).`);
  else toast(`Venda nº ${n} ainda NÃO gravada: o sistema tenta gravar de novo sozinho; não feche o programa.`, true);
}

// Shown once the host has answered for the sale. A refused sale (gone from
// the reloaded document) is never shown as concluded: the save bridge has
// said why, and settleRefusedSale keeps its cart; a sale not stored yet
// says so on its receipt.
function confirmSale(sale, stored, kept) {
  if (!stored && !db.sales.some((s) => s.id === sale.id)) {
    settleRefusedSale(sale, kept);
    return;
  }
  // The store broke under this sale: it is in the emergency backup, and the
  // load-failure screen that offers it stays up.
  if (!stored && dbLocked) {
    if (drawerWanted(sale)) openDrawer('auto');
    return;
  }
  if (counterMovedOn()) {
    toastLateSale(sale, stored);
  } else {
    showNewSale(sale);
    if (!stored) markSaleUnstored();
  }
  if (drawerWanted(sale)) openDrawer('auto');
}

// Finishes the sale of "st" (the payment dialog's state: calc, credit,
// payments listed, the chosen effective method "m", the pending amount and
// the instalments and fee typed). Returns the sale, or null when refused
// with nothing changed.
function finishSale(st) {
  const total = st.calc.total;
  if (!payFigures(total, st.payments, st.pending, st.m.id).canFinish) {
    toast('Valor insuficiente para concluir.', true);
    return null;
  }
  const session = openSession();
  if (!session) {
    toast('Abra o caixa para vender.', true);
    return null;
  }
  const payments = st.payments.slice();
  if (st.pending > 0) payments.push(paymentEntry(st.m, st.pending, st.installmentsRaw, st.feeRaw));
  const source = cart.exchange ? exchangeSource() : null;
  if (cart.exchange && (!source || !recordExchangeReturn(source, st.credit))) return null;
  const now = Date.now();
  const sale = buildSale(st.calc, payments, {
    id: uid(), number: nextSaleNumber(), at: now, sessionId: session.id,
    exch: source ? exchBlock(source, st.credit.excess) : null,
  });
  takeStockOut(st.calc, sale);
  db.sales.push(sale);
  // A tab paid leaves the held sales in the same save as its sale.
  closeServedTab();
  setCustomerPay(null);
  setCustomerThanks(sale.total, Math.max(0, paymentsSum(payments) - total), now);
  audit(saleAuditText(sale, source));
  save();
  const stored = flushSave();
  const kept = { ...cart, items: cart.items.slice() };
  resetCartAfterSale();
  // The payment dialog goes at once, so that it cannot finish the sale twice.
  closeModal();
  stored.then((ok) => confirmSale(sale, ok, kept));
  return sale;
}
