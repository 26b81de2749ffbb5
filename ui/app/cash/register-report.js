// The X (reading) and Z (closing) report as receipt markup.
/* global db, esc, brl, fmtDate, methodName, signedBrl, reportDrawer, sessionDays, sessionDayLabel, reprintLine */

function rcRow(label, value) {
  return `<div class="row"><span>${esc(label)}</span><span>${esc(value)}</span></div>`;
}

function rcMethodRows(x) {
  const entries = Object.entries(x.byMethod);
  if (entries.length === 0) return rcRow('--', '');
  return entries.map(([m, v]) => rcRow(methodName(m), brl(v))).join('');
}

// The note under a reprinted closing whose sales changed after it closed.
function rcLaterNote(later) {
  return `<div class="meta">Depois do fechamento, cancelamentos e devoluções de vendas desta sessão mudaram a gaveta em ` +
    `${esc(signedBrl(later))}. Os valores acima são os do fechamento.</div>`;
}

function rcFullBody(session, x, isZ) {
  const drawer = reportDrawer(session, x);
  let t = rcRow('Abertura', fmtDate(session.openedAt)) + rcRow('Troco inicial', brl(session.opening)) +
    '<hr><div class="item">VENDAS POR FORMA</div>' + rcMethodRows(x);
  if (x.receiptsCash !== 0 || x.receiptsOther !== 0) {
    t += rcRow('Receb. clientes (dinheiro)', brl(x.receiptsCash)) +
      rcRow('Receb. clientes (outros)', brl(x.receiptsOther));
  }
  t += '<hr><div class="item">MOVIMENTOS DA GAVETA</div>' +
    rcRow('Suprimentos', brl(x.supply)) + rcRow('Sangrias', brl(-x.bleed)) + '<hr>' +
    rcRow('Nº de vendas', x.nSales) + rcRow('Faturamento', brl(x.revenue)) +
    `<div class="total"><span>GAVETA</span><span>${esc(brl(drawer.expected))}</span></div>`;
  if (isZ && drawer.diff !== null) {
    t += rcRow('Contado', brl(session.counted)) + rcRow('Diferença', signedBrl(drawer.diff));
  }
  if (isZ && drawer.later !== 0) t += rcLaterNote(drawer.later);
  return t;
}

// Nothing about the expected cash: the count is checked by a manager.
function rcBlindBody(session, x, isZ) {
  let t = rcRow('Abertura', fmtDate(session.openedAt)) + rcRow('Nº de vendas', x.nSales) +
    rcRow('Faturamento', brl(x.revenue));
  if (isZ && typeof session.counted === 'number') {
    t += rcRow('Contado', brl(session.counted)) + '<div class="meta">A conferência fica com o gerente.</div>';
  }
  return t;
}

// A line per business day of a session left open across days; nothing
// for a session of one day.
function rcDaysHtml(session, x, stamp) {
  const days = sessionDays(session, x, stamp);
  if (days.length < 2) return '';
  return '<hr><div class="item">POR DIA DE MOVIMENTO</div>' +
    days.map((d) => rcRow(sessionDayLabel(d), brl(d.revenue))).join('');
}

// Report markup in the receipt classes for session "session" with summary
// "x"; "stamp" is the instant printed under the title; "reprintAt", when
// given, the moment of a reprint, said under the stamp.
function cashReportHtml(session, x, isZ, blind, stamp, reprintAt = null) {
  const body = (blind ? rcBlindBody(session, x, isZ) : rcFullBody(session, x, isZ)) + rcDaysHtml(session, x, stamp);
  const again = reprintAt === null ? '' : `<br>${esc(reprintLine(reprintAt))}`;
  return `<div class="rc"><div class="store">${esc(db.settings.storeName || '')}</div>` +
    `<div class="meta">${isZ ? 'FECHAMENTO (Z)' : 'LEITURA (X)'}<br>${esc(fmtDate(stamp))}${again}</div><hr>` +
    body + `<hr><div class="foot">${isZ ? 'Caixa encerrado.' : 'Leitura parcial — caixa aberto.'}</div></div>`;
}
