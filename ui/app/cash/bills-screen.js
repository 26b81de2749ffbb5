// The bill lists shared by the suppliers screen and the "Pagar" screen, and the "Pagar" screen.
/* global $, db, esc, brl, fmtDate, today, view, currentUser, renderView, onAction, cashStatHtml,
   billLists, billTotals, billOverdue, billDueText, billSupplierName, payForm, payableForm,
   deleteBill, BILLS_PAID_MAX_PAGAR */

function billRowHtml(p, todayKey) {
  const late = billOverdue(p, todayKey) ? ' <span class="badge bad">vencida</span>' : '';
  const end = p.paidAt ? `<td class="muted">pago ${esc(fmtDate(p.paidAt))}</td>`
    : `<td class="actions"><button type="button" class="btn small primary" data-action="pay" data-id="${esc(p.id)}">Pagar</button>` +
      `<button type="button" class="btn small danger" data-action="delBill" data-id="${esc(p.id)}">Excluir</button></td>`;
  return `<tr data-bill="${esc(p.id)}"><td>${esc(p.description)}<div class="muted">${esc(billSupplierName(db.suppliers, p))}</div></td>` +
    `<td>${esc(billDueText(p.due))}${late}</td><td class="num">${esc(brl(p.amount))}</td>${end}</tr>`;
}

// The open bills, then the latest "paidMax" paid ones.
function billsTableHtml(paidMax) {
  const todayKey = today();
  const { open, paid } = billLists(db.payables, paidMax);
  const none = open.length ? '' : '<tr class="bills-none"><td colspan="4" class="empty">Nada em aberto.</td></tr>';
  const rows = open.concat(paid).map((p) => billRowHtml(p, todayKey)).join('');
  return '<div class="table-wrap"><table class="tbl bills-table"><thead><tr><th>Conta</th><th>Vencimento</th>' +
    `<th class="num">Valor</th><th></th></tr></thead><tbody>${none}${rows}</tbody></table></div>`;
}

// A click handler calling "fn" with the record of "list()" whose id the
// button's data-id names; nothing when it is gone.
function onRecord(list, fn) {
  return (el) => {
    const rec = list().find((x) => x.id === el.dataset.id);
    if (rec) fn(rec);
  };
}

// The click actions of a bill list and its "+ Conta a pagar" button.
function billActions() {
  return {
    addBill: () => payableForm(),
    pay: onRecord(() => db.payables, payForm),
    delBill: onRecord(() => db.payables, deleteBill),
  };
}

// Draws the current screen again after a dialog changed the bills or suppliers.
function redrawBillsView() {
  const main = $('#main');
  if (main && currentUser && view) renderView(view, main);
}

// Draws the "Pagar" screen into "main".
function renderPagar(main) {
  const t = billTotals(db.payables, today());
  const cards = cashStatHtml('A pagar (em aberto)', brl(t.open)) +
    cashStatHtml('Vencidas', t.overdueCount, t.overdueCount ? 'bad' : '') +
    cashStatHtml('Total vencido', brl(t.overdue), t.overdue ? 'bad' : '');
  main.innerHTML = '<section class="bills-screen pagar-screen"><div class="page-head"><h1>Pagar</h1><div class="head-tools">' +
    '<button type="button" class="btn primary" data-action="addBill">+ Conta a pagar</button></div></div>' +
    `<div class="cards">${cards}</div>${billsTableHtml(BILLS_PAID_MAX_PAGAR)}</section>`;
  onAction(main.firstElementChild, 'click', billActions());
}
