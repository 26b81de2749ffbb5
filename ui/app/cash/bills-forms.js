// The new-bill dialog, the payment dialog and deleting an open bill.
/* global $, db, esc, brl, uid, toast, openModal, closeModal, titleX, confirmBox, save, parseMoney, markBad,
   today, currentUser, openSession, newPayable, payBill, redrawBillsView, supplierOptionsHtml */

// The form checks its own values: WebKitGTK can hold a date field emptied
// by script as invalid and would then refuse to submit at all.
function payableFormHtml() {
  return titleX('Nova conta a pagar') + '<form id="bill_form" autocomplete="off" novalidate>' +
    '<label>Descrição<input id="b_desc" placeholder="Aluguel, boleto, fatura…"></label>' +
    `<label>Fornecedor<select id="b_supplier">${supplierOptionsHtml(db.suppliers)}</select></label>` +
    '<label>Valor (R$)<input id="b_amount" data-money inputmode="numeric" placeholder="0,00"></label>' +
    `<label>Vencimento<input id="b_due" type="date" value="${esc(today())}"></label>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="submit" class="btn primary">Salvar</button></div></form>';
}

function savePayableForm(form) {
  const get = (id) => $(`#${id}`, form).value;
  const bill = newPayable(uid(), {
    description: get('b_desc'), supplierId: get('b_supplier'), amount: parseMoney(get('b_amount')), due: get('b_due'),
  }, today());
  if (bill.error) {
    const field = get('b_desc').trim() ? $('#b_amount', form) : $('#b_desc', form);
    markBad(field, true);
    field.focus();
    return toast(bill.error, true);
  }
  db.payables.push(bill);
  save();
  closeModal();
  redrawBillsView();
}

// The new-bill dialog.
function payableForm() {
  const m = openModal(payableFormHtml());
  const form = $('#bill_form', m);
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    savePayableForm(form);
  });
}

function payFormHtml(p, session) {
  const drawer = session ? '<label class="bill-choice"><input type="radio" name="pay_from" value="drawer" checked> ' +
    'Dinheiro do caixa (registra sangria)</label>' : '';
  return titleX('Pagar conta') + `<p>${esc(p.description)} — <b>${esc(brl(p.amount))}</b></p>` +
    '<fieldset class="bill-from"><legend>Saiu de onde?</legend>' + drawer +
    `<label class="bill-choice"><input type="radio" name="pay_from" value="other"${session ? '' : ' checked'}> ` +
    'Outra conta / PIX / banco</label></fieldset>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Confirmar pagamento</button></div>';
}

function confirmPayment(p, m) {
  const choice = $('input[name="pay_from"]:checked', m);
  const fromDrawer = !!choice && choice.value === 'drawer';
  // The document may have been reloaded since the dialog opened: pay the
  // bill as it is now, and never twice.
  const live = db.payables.find((x) => x.id === p.id);
  closeModal();
  if (!live || live.paidAt) return redrawBillsView();
  payBill(live, openSession(), fromDrawer, currentUser ? currentUser.id : '', Date.now());
  save();
  redrawBillsView();
  toast('Conta paga.');
}

// The payment dialog of bill "p".
function payForm(p) {
  const m = openModal(payFormHtml(p, openSession()));
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) confirmPayment(p, m);
  };
}

// Deletes open bill "p" after asking; a paid bill stays.
async function deleteBill(p) {
  if (p.paidAt) return;
  if (!(await confirmBox('Excluir esta conta a pagar?', 'Excluir'))) return;
  const i = db.payables.findIndex((x) => x.id === p.id && !x.paidAt);
  if (i >= 0) {
    db.payables.splice(i, 1);
    save();
  }
  redrawBillsView();
}
