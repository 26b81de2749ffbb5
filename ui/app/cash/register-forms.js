// The supply and bleed dialog and the closing dialog of the cash register.
/* global $, db, esc, brl, toast, openModal, closeModal, titleX, parseMoney, inputMoney, markBad,
   currentUser, save, flushSave, audit, blindClose, sessionSummary, CASH_MOVE_TITLES,
   cashMoveRecord, closeCashSession, countedProblem, closeToastText, redrawCash, openCashReport,
   codPendingAll */

function moveFormHtml(type) {
  return titleX(CASH_MOVE_TITLES[type]) +
    '<label>Valor (R$)<input id="mv_amount" data-money inputmode="numeric" placeholder="0,00"></label>' +
    '<label>Motivo<input id="mv_note" data-max="120"></label>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Registrar</button></div>';
}

function operatorId() {
  return currentUser ? currentUser.id : '';
}

// The open session "session" by id in the document as it is now: a reload
// after a refused save replaces every record.
function liveOpenSession(session) {
  return db.sessions.find((s) => s.id === session.id && !s.closedAt) || null;
}

// Supply ("suprimento") or bleed ("sangria") of cash for open session "session".
function moveForm(session, type) {
  const m = openModal(moveFormHtml(type));
  const register = () => {
    const amountEl = $('#mv_amount', m);
    const move = cashMoveRecord(type, parseMoney(amountEl.value), $('#mv_note', m).value, operatorId(), Date.now());
    if (move.error) {
      markBad(amountEl, true);
      amountEl.focus();
      return toast(move.error, true);
    }
    const live = liveOpenSession(session);
    closeModal();
    if (!live) return redrawCash();
    if (!Array.isArray(live.moves)) live.moves = [];
    live.moves.push(move);
    save();
    redrawCash();
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) register();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target.matches('input')) register();
  };
}

function codWarningHtml() {
  const held = Number(codPendingAll()) || 0;
  if (held <= 0) return '';
  return `<p class="cash-warn"><b>${esc(brl(held))} em dinheiro ainda está com entregadores.</b> ` +
    'Acerte em Entregas antes de contar a gaveta, senão a conferência vai mostrar falta.</p>';
}

function closeFormHtml(x, blind) {
  const intro = blind ? '<p>Conte todo o dinheiro da gaveta e digite o valor. A conferência é feita pelo gerente.</p>'
    : `<p>Dinheiro esperado: <b>${esc(brl(x.expected))}</b></p>`;
  // A drawer cannot hold less than nothing: a negative expectation presets 0.
  const value = blind ? '' : inputMoney(Math.max(0, x.expected));
  return titleX('Fechar caixa') + codWarningHtml() + intro +
    `<label>Dinheiro contado na gaveta (R$)<input id="cl_counted" data-money inputmode="numeric" placeholder="0,00" value="${esc(value)}"></label>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Fechar caixa</button></div>';
}

// The closing dialog of open session "session".
function closeForm(session) {
  const x = sessionSummary(session);
  const blind = blindClose();
  const m = openModal(closeFormHtml(x, blind));
  const field = $('#cl_counted', m);
  field.focus();
  field.select();
  const confirm = () => {
    const problem = countedProblem(blind, field.value);
    if (problem) {
      markBad(field, true);
      field.focus();
      return toast(problem, true);
    }
    finishClose(session, parseMoney(field.value), x.expected, blind);
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) confirm();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target === field) confirm();
  };
}

async function finishClose(session, counted, expected, blind) {
  const live = liveOpenSession(session);
  closeModal();
  // A second click on a session already closed changes nothing.
  if (!live) return redrawCash();
  closeCashSession(live, Math.max(0, counted), expected, operatorId(), Date.now());
  audit('Fechou o caixa');
  save();
  const stored = await flushSave();
  redrawCash();
  // A refused or failed save has told the operator already.
  if (!stored) return;
  const [text, isErr] = closeToastText(blind, live.counted - expected);
  toast(text, isErr);
  openCashReport(live, true, null, true);
}
