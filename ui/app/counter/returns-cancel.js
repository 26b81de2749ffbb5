// The cancel dialog: the whole sale undone, with its reason.
/* global $, db, esc, brl, toast, openModal, closeModal, titleX, fmtDate, currentUser, canAct, openSession,
   saleCredit, cancelBlock, cancelRefundNow, cancelSale, netByMethod, methodName */

// Why the signed-in operator cannot cancel "sale" now ('' when they can).
// Only a manager with the act "cancelar" or the administrator cancels.
function cancelDialogBlock(sale) {
  if (!currentUser || (currentUser.role !== 'admin' && !canAct('cancelar'))) {
    return 'O administrador não liberou o cancelamento de vendas para o seu perfil.';
  }
  const block = cancelBlock(db.sales, sale);
  if (block) return block;
  const refund = cancelRefundNow(sale);
  if (refund > 0 && !openSession()) {
    return `Abra o caixa para registrar a devolução de ${brl(refund)} em dinheiro desta venda.`;
  }
  return '';
}

// The point on the cash handed back: exchange credit goes back in cash too.
function cancelCashPoint(sale, refund) {
  if (!(refund > 0)) return '';
  const credit = saleCredit(sale);
  const why = credit > 0 ? `Paga com ${brl(credit)} de crédito de troca, que volta ao cliente em dinheiro: ` +
    `será registrada uma retirada de ${brl(refund)} no caixa aberto (devolução em dinheiro).`
    : `Venda de um caixa já fechado: será registrada uma retirada de ${brl(refund)} no caixa aberto (devolução em dinheiro).`;
  return `<li>${esc(why)}</li>`;
}

// Methods whose money the program cannot give back itself: cash goes back
// through the drawer, exchange credit with it, and store credit was never paid.
const CANCEL_IN_DRAWER = ['dinheiro', 'troca', 'fiado'];

// The point on money paid by card or Pix: cancelling records it, the
// refund itself is done with the card company or the bank.
function cancelOutsidePoint(sale) {
  const paid = Object.entries(netByMethod(sale)).filter(([m, v]) => !CANCEL_IN_DRAWER.includes(m) && v > 0);
  if (paid.length === 0) return '';
  const what = paid.map(([m, v]) => `${methodName(m)} ${brl(v)}`).join(' + ');
  return `<li>${esc(`Pago em ${what}: o estorno em si (cartão, Pix) você faz fora do sistema.`)}</li>`;
}

function cancelDialogHtml(sale, refund) {
  const cash = cancelCashPoint(sale, refund) + cancelOutsidePoint(sale);
  return titleX(`Cancelar venda #${sale.number}`) +
    `<p class="muted">Total ${esc(brl(sale.total))} · ${esc(fmtDate(sale.at))}</p>` +
    `<ul class="ret-points"><li>O estoque dos itens será devolvido.</li>${cash}</ul>` +
    '<label>Motivo do cancelamento<input id="cn_reason" data-max="120" placeholder="Obrigatório"></label>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Voltar</button>' +
    '<button type="button" class="btn danger" data-ok="1">Cancelar venda</button></div>';
}

// Opens the cancel dialog of "sale"; "done" runs after the cancellation.
function cancelSaleDialog(sale, done) {
  const block = cancelDialogBlock(sale);
  if (block) return toast(block, true);
  const refund = cancelRefundNow(sale);
  const m = openModal(cancelDialogHtml(sale, refund));
  const confirm = () => {
    const reason = String($('#cn_reason', m).value ?? '').trim();
    if (reason.length < 3) return toast('Informe o motivo do cancelamento.', true);
    closeModal();
    const ok = cancelSale(sale, { reason, refundCash: refund });
    if (ok && done) done();
    return ok;
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) confirm();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target.matches('input')) confirm();
  };
  return undefined;
}
