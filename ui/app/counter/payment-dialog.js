// The payment dialog: its state, drawing, the amount field, keypad and buttons.
/* global db, currentUser, $, cart, toast, openModal, closeModal, onAction, cartCalc, drawCart, payMethods, parseMoney,
   parseIntSafe, paymentBlock, cartCredit, initialPayments, payFigures, proposedAmount, paymentsSum,
   paymentEntry, keypadText, quickAddText, paymentHtml, moneyFieldText, feeFieldText, pixPanelHtml,
   copyPixCode, setCustomerPay, finishSale, brl, applyFocusedCartField, sameCharge,
   changeNeedsConfirm, confirmBox, keepModalOpen, paymentLabel, audit */

// The open dialog's state, or null: the cart computed at opening ("calc"),
// the exchange credit, the chosen method id, people sharing the bill, the
// payments listed, whether the amount field was edited since the last
// redraw ("typed"), and the instalments and fee typed for the method drawn.
let payState = null;

// Opens the payment dialog for the cart, after its checks. The cart field
// being typed in counts: F4 may come before its change event.
function openPayment() {
  applyFocusedCartField();
  const calc = cartCalc(cart, db.settings, currentUser);
  const block = paymentBlock(calc);
  if (block) {
    if (block.drop) {
      cart.exchange = null;
      drawCart();
    }
    if (block.msg) toast(block.msg, true);
    return;
  }
  const credit = cartCredit(calc.total);
  payState = {
    calc, credit, method: 'dinheiro', people: 1, payments: initialPayments(credit), typed: false,
    drawnMethod: '', installmentsRaw: '1', feeRaw: '',
  };
  drawPayment();
}

// The chosen method as an enabled effective method ("dinheiro" otherwise).
function payMethod() {
  const list = payMethods().filter((m) => m.enabled);
  return list.find((m) => m.id === payState.method) || list.find((m) => m.id === 'dinheiro');
}

function payBox() {
  return $('#modal .pay');
}

// Copies the instalments and fee on screen into the state.
function readCardFields() {
  const box = payBox();
  if (!box) return;
  const inst = $('#pay_inst', box);
  const fee = $('#pay_fee', box);
  if (inst) payState.installmentsRaw = inst.value;
  if (fee) payState.feeRaw = fee.value;
}

// Draws the dialog again from its state; a new method starts with one
// instalment and its configured fee.
function drawPayment() {
  const st = payState;
  readCardFields();
  const m = payMethod();
  st.method = m.id;
  if (m.id !== st.drawnMethod) {
    st.installmentsRaw = '1';
    st.feeRaw = feeFieldText(m);
    st.drawnMethod = m.id;
  }
  const modal = openModal(paymentHtml(st, m, proposedAmount(st.calc.total, st.payments, st.people)));
  const box = modal.firstElementChild;
  box.classList.add('pay-box');
  // Money listed is not dropped by Escape or a click beside the dialog:
  // leaving asks first (leavePayment).
  if (takenPayments().length) keepModalOpen();
  bindPayment(box);
  st.typed = false;
  const field = $('#pay_amount', box);
  field.focus();
  field.select();
  refreshPayment();
}

function amountField() {
  return $('#pay_amount');
}

function pendingAmount() {
  const f = amountField();
  return f ? Math.max(0, parseMoney(f.value)) : 0;
}

function currentFigures() {
  return payFigures(payState.calc.total, payState.payments, pendingAmount(), payState.method);
}

// Recomputes what depends on the amount field: what is missing, the change,
// its warning, the finish button and the Pix panel.
function refreshPayment() {
  const box = payBox();
  if (!box) return;
  const f = currentFigures();
  const missing = $('#pay_missing', box);
  missing.textContent = brl(f.missing);
  missing.className = f.missing > 0 ? 'bad' : 'ok';
  $('#pay_change', box).textContent = brl(f.change + payState.credit.excess);
  $('#pay_warn', box).classList.toggle('hidden', !f.overCash);
  $('#pay_finish', box).disabled = !f.canFinish;
  $('#pay_confirm', box).classList.add('hidden');
  const pix = $('#pay_pix', box);
  if (pix) pix.innerHTML = pixPanelHtml(f.pending);
  else setCustomerPay(null);
}

// "＋ Dividir pagamento": lists the amount typed as one payment.
function addPartialPayment() {
  const f = currentFigures();
  if (f.pending <= 0) {
    toast('Informe um valor.', true);
    return;
  }
  if (f.pending >= Math.max(0, payState.calc.total - f.committed)) {
    toast('O valor já cobre o total — clique em Concluir venda.');
    return;
  }
  readCardFields();
  payState.payments.push(paymentEntry(payMethod(), f.pending, payState.installmentsRaw, payState.feeRaw));
  drawPayment();
}

// The cart now against the one the dialog shows. When they differ the
// dialog is drawn again with the new figures and nothing is stored.
function cartStillShown() {
  const fresh = cartCalc(cart, db.settings, currentUser);
  if (sameCharge(payState.calc, fresh)) return true;
  const credit = cartCredit(fresh.total);
  payState.calc = fresh;
  payState.credit = credit;
  payState.payments = initialPayments(credit).concat(payState.payments.filter((p) => p.method !== 'troca'));
  drawPayment();
  toast('O carrinho mudou: confira o novo total antes de concluir.', true);
  return false;
}

// Asks, inside the dialog, to confirm change that no note handed over explains.
function askChange(change) {
  const box = payBox();
  $('#pay_confirm_text', box).textContent = `Troco de ${brl(change)}: confira o valor recebido antes de concluir.`;
  $('#pay_confirm', box).classList.remove('hidden');
}

// Finishes the sale; "confirmed" says a large change was confirmed.
function finishPayment(confirmed = false) {
  readCardFields();
  if (!cartStillShown()) return;
  const f = currentFigures();
  if (!confirmed && f.canFinish && changeNeedsConfirm(f.change, payState.calc.total)) {
    askChange(f.change);
    return;
  }
  const sale = finishSale({ ...payState, m: payMethod(), pending: pendingAmount() });
  if (sale) payState = null;
}

// Puts "text" in the amount field and recomputes; "typed" says whether it
// counts as an edit (a later keypad key then appends instead of replacing).
function setAmountText(text, typed) {
  const field = amountField();
  field.value = text;
  payState.typed = typed;
  refreshPayment();
  field.focus();
}

const PAY_CLICKS = {
  payMethod: (el) => {
    payState.method = el.dataset.id;
    drawPayment();
  },
  payAdd: () => addPartialPayment(),
  payRemove: (el) => {
    payState.payments.splice(Number(el.dataset.i), 1);
    drawPayment();
  },
  payKey: (el) => setAmountText(keypadText(amountField().value, el.dataset.key, !payState.typed), true),
  payExact: () => setAmountText(
    moneyFieldText(Math.max(0, payState.calc.total - paymentsSum(payState.payments))), false),
  payQuick: (el) => setAmountText(quickAddText(amountField().value, Number(el.dataset.reais)), true),
  payCopyPix: () => copyPixCode($('#pay_pix_code')),
  payBack: () => leavePayment(),
  payFinish: () => finishPayment(),
  payConfirm: () => finishPayment(true),
  payFix: () => {
    $('#pay_confirm').classList.add('hidden');
    amountField().focus();
    amountField().select();
  },
};

function onPaymentKey(ev) {
  if (ev.target.id !== 'pay_amount') return;
  if (ev.key !== 'Enter') return;
  ev.preventDefault();
  if (currentFigures().canFinish) finishPayment();
  else toast('Valor insuficiente.', true);
}

// The payments the operator listed (the exchange credit is the cart's own).
function takenPayments() {
  return payState ? payState.payments.filter((p) => p.method !== 'troca') : [];
}

// The payments listed, as "Crédito R$ 4,00, Dinheiro R$ 10,00".
function takenPaymentsText() {
  const names = Object.fromEntries(payMethods().map((m) => [m.id, m.name]));
  return takenPayments().map((p) => `${paymentLabel(p, names[p.method] || p.method)} ${brl(p.amount)}`).join(', ');
}

// Leaves the dialog for the cart. With payments listed (a card already
// passed on the machine, cash put in the drawer) it asks first, as the
// question cannot be closed by Escape; kept, the dialog comes back as it was.
async function leavePayment() {
  if (takenPayments().length) {
    const list = takenPaymentsText();
    const asked = confirmBox(`Já há pagamento lançado nesta venda (${list}). Sair descarta o lançamento: ` +
      'um cartão já passado na maquininha precisa ser estornado nela. Sair mesmo assim?', 'Sair e descartar');
    keepModalOpen();
    $('#modal .modal-box').dataset.payLeave = '1';
    if (!(await asked)) {
      drawPayment();
      return;
    }
    audit(`Saiu do pagamento descartando ${list}`);
  }
  setCustomerPay(null);
  closeModal();
}

// The screen lock closes the dialog, or the question about leaving it,
// with nobody there to answer: the payments listed are dropped, and the
// audit says so, as when leaving by hand.
function dropPaymentForLock() {
  if (!takenPayments().length || !(payBox() || $('#modal [data-pay-leave]'))) return;
  audit(`Saiu do pagamento descartando ${takenPaymentsText()} (tela bloqueada)`);
  setCustomerPay(null);
}

function bindPayment(box) {
  onAction(box, 'click', PAY_CLICKS);
  box.addEventListener('click', (ev) => {
    if (ev.target.closest('[data-close]')) PAY_CLICKS.payBack();
  });
  box.addEventListener('input', (ev) => {
    if (ev.target.id !== 'pay_amount') return;
    payState.typed = true;
    refreshPayment();
  });
  box.addEventListener('change', (ev) => {
    if (ev.target.id !== 'pay_people') return;
    payState.people = Math.max(1, parseIntSafe(ev.target.value));
    drawPayment();
  });
  box.addEventListener('keydown', onPaymentKey);
  box.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape' && takenPayments().length) leavePayment();
  });
}
