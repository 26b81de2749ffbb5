// The return dialog: items of a sale back to stock or to loss, with the money refunded in a chosen method.
/* global $, db, esc, brl, toast, openModal, closeModal, titleX, fmtDate, methodName, openSession, canReturn,
   returnRows, refundRoom, refundMethods, returnAmount, hasUnits, registerReturn, returnTableHtml,
   returnDestHtml, returnReasonHtml, typedReturnQty, returnToStock, returnReasonOf, saleCredit */

// Why "sale" cannot take a return now ('' when it can).
function returnBlock(sale) {
  if (!canReturn()) return 'Só gerente ou administrador faz devolução.';
  if (!sale || sale.canceled || sale.ret) return 'Esta venda não aceita devolução.';
  if (!openSession()) return 'Abra o caixa para registrar a devolução.';
  if (returnRows(db.sales, sale, false).length === 0) return 'Todos os itens desta venda já foram devolvidos.';
  return '';
}

function refundSelectHtml(methods) {
  const opts = methods.map((id) => `<option value="${esc(id)}">${esc(methodName(id))}</option>`).join('');
  return `<label>Devolver o dinheiro em<select id="ret_method">${opts}</select></label>`;
}

function returnDialogHtml(sale, rows, methods) {
  return titleX(`Devolver item da venda #${sale.number}`) +
    `<p class="muted">${esc(fmtDate(sale.at))} · total ${esc(brl(sale.total))}</p>` +
    returnTableHtml(rows, true) + returnDestHtml('O produto volta para') + refundSelectHtml(methods) +
    returnReasonHtml('Motivo da devolução') +
    '<p class="ret-sum" id="ret_sum"></p><p class="ret-hint muted" id="ret_hint"></p>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Voltar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Registrar devolução</button></div>';
}

const REFUND_CASH_HINT = 'O dinheiro sai do caixa aberto: a devolução fica registrada nele e baixa o dinheiro esperado.';

// The hint under the summary for "amount" of "sale" refunded in "method".
function refundHintText(sale, amount, method, room) {
  const left = room[method] || 0;
  if (amount > left) return `Esta forma só tem ${brl(left)} a devolver. Escolha outra ou devolva menos.`;
  if (method !== 'dinheiro') return 'Registra a devolução no caixa; o estorno em si (cartão, Pix) você faz fora do sistema.';
  if (saleCredit(sale) > 0) return `O que foi pago com crédito de troca volta em dinheiro. ${REFUND_CASH_HINT}`;
  return REFUND_CASH_HINT;
}

// Opens the return dialog of "sale"; "done" runs after a recorded return.
function returnItemDialog(sale, done) {
  const block = returnBlock(sale);
  if (block) return toast(block, true);
  const rows = returnRows(db.sales, sale, false);
  const room = refundRoom(db.sales, sale);
  const methods = refundMethods(room);
  const m = openModal(returnDialogHtml(sale, rows, methods));
  const method = () => $('#ret_method', m).value || 'dinheiro';
  const figures = () => {
    const qty = typedReturnQty(m);
    return { qty, amount: returnAmount(db.sales, sale, qty) };
  };
  const refresh = () => {
    const f = figures();
    $('#ret_sum', m).textContent = hasUnits(f.qty) ? `Valor a devolver: ${brl(f.amount)}` :
      'Informe a quantidade de pelo menos um item.';
    $('#ret_hint', m).textContent = refundHintText(sale, f.amount, method(), room);
  };
  const confirm = () => {
    const f = figures();
    const reason = returnReasonOf(m);
    if (!hasUnits(f.qty)) return toast('Informe a quantidade de pelo menos um item.', true);
    if (reason.length < 3) return toast('Informe o motivo da devolução.', true);
    if (f.amount > (room[method()] || 0)) {
      return toast('Valor maior do que foi pago nessa forma. Escolha outra ou devolva menos.', true);
    }
    const o = { reason, method: method(), toStock: returnToStock(m), amount: f.amount };
    closeModal();
    const ok = registerReturn(sale, f.qty, o);
    if (ok && done) done();
    return ok;
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) confirm();
  };
  m.oninput = refresh;
  m.onchange = refresh;
  refresh();
  return undefined;
}
