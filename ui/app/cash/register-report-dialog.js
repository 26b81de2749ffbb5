// The X or Z report dialog: the report on screen, thermal and paper printing.
/* global openModal, closeModal, titleX, sessionSummary, blindClose, printThermal, escposCash, cashReportHtml, cashReportStamp, cashReprintAt, redrawCash,
   printReceipt */

// Shows the report of "session" (Z when "isZ"); "onClose" runs when the
// operator closes it, else the cash screen is drawn again. "justClosed":
// the Z of the closing that just happened; any other Z of a closed
// session is a reprint and says so.
function openCashReport(session, isZ, onClose, justClosed = false) {
  const x = sessionSummary(session);
  const now = Date.now();
  const html = cashReportHtml(session, x, isZ, blindClose(), cashReportStamp(session, isZ, now),
    cashReprintAt(session, isZ, justClosed, now));
  const m = openModal(titleX(isZ ? 'Fechamento de caixa' : 'Relatório X') +
    `<div class="cash-report">${html}</div>` +
    '<div class="modal-actions"><button type="button" class="btn" data-action="thermal">Térmica</button>' +
    '<button type="button" class="btn" data-action="print">Imprimir</button>' +
    '<button type="button" class="btn primary" data-close="1">Fechar</button></div>');
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action], [data-close]');
    if (!el) return;
    if (el.dataset.action === 'thermal') {
      printThermal(escposCash(session, sessionSummary(session), isZ, cashReprintAt(session, isZ, justClosed, Date.now())));
    }
    else if (el.dataset.action === 'print') printReceipt(html);
    else {
      closeModal();
      if (onClose) onClose();
      else redrawCash();
    }
  };
}
