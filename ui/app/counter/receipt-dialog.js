// The receipt dialog shown after a sale and from the sale lists.
/* global $, esc, brl, openModal, closeModal, titleX, isRet, receiptHtml, printReceipt, printThermal, escposSale,
   sendReceiptWhatsApp, go, view, showRomaneio */

function receiptTitle(sale, isNew) {
  if (isRet(sale)) return `Devolução #${sale.number}`;
  return isNew ? 'Venda concluída ✓' : `Venda #${sale.number}`;
}

function receiptButtons(sale, isNew) {
  const slip = sale.delivery && !isRet(sale)
    ? '<button type="button" class="btn" data-action="rcSlip">Romaneio</button>' : '';
  return '<div class="modal-actions receipt-actions">' +
    '<button type="button" class="btn" data-action="rcChat">WhatsApp</button>' + slip +
    '<button type="button" class="btn" data-action="rcThermal">Térmica</button>' +
    '<button type="button" class="btn" data-action="rcPrint">Imprimir</button>' +
    `<button type="button" class="btn primary" data-close="1">${esc(isNew ? 'Nova venda' : 'Fechar')}</button></div>`;
}

// Closing the receipt draws the current screen again (after a sale, the
// emptied sales screen).
function closeReceipt() {
  closeModal();
  go(view);
}

function receiptActions(sale, isNew) {
  return {
    rcChat: () => sendReceiptWhatsApp(sale, isNew),
    rcSlip: () => showRomaneio(sale),
    rcThermal: () => printThermal(escposSale(sale)),
    rcPrint: () => printReceipt(receiptHtml(sale)),
  };
}

// Right after a sale, the cash to hand back in type as large as the total's,
// for the cashier at arm's length.
function receiptChangeHtml(sale, isNew) {
  const back = sale.exch ? Number(sale.exch.back) || 0 : 0;
  const cash = (Number(sale.change) || 0) + back;
  if (!isNew || cash <= 0) return '';
  return `<div class="sum-row rc-change"><span>${esc(back > 0 ? 'Dinheiro a devolver ao cliente' : 'Troco')}</span>` +
    `<b>${esc(brl(cash))}</b></div>`;
}

// Shows the receipt of "sale"; "isNew" right after finishing it.
function showReceipt(sale, isNew = false) {
  // The screen behind is drawn first, so that a dialog closed with Escape
  // leaves it current too.
  if (isNew) go(view);
  const m = openModal(titleX(receiptTitle(sale, isNew)) + receiptChangeHtml(sale, isNew) +
    `<div class="receipt-view">${receiptHtml(sale)}</div>` + receiptButtons(sale, isNew));
  const actions = receiptActions(sale, isNew);
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action], [data-close]');
    if (!el) return;
    if (el.hasAttribute('data-close')) closeReceipt();
    else if (actions[el.dataset.action]) actions[el.dataset.action]();
  };
  const main = $('[data-close="1"].primary', m);
  if (main) main.focus();
}
