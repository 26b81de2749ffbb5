// Cash-register session records: opening, supplies and bleeds, closing, and their texts.
/* global brl, bizDayStart, businessDate, fmtDate */

const CASH_HISTORY_MAX = 15;

const CASH_MOVE_TITLES = {
  suprimento: 'Suprimento (entrada de dinheiro)',
  sangria: 'Sangria (retirada de dinheiro)',
};

// A new open session with float "opening" (centavos; anything not a
// positive whole amount opens with 0).
function newCashSession(id, opening, userId, now) {
  const float = Number.isSafeInteger(opening) && opening > 0 ? opening : 0;
  return { id, openedAt: now, openedBy: userId || '', opening: float, moves: [] };
}

// The supply or bleed to append, or {error} when the amount is not above 0.
function cashMoveRecord(type, amount, note, userId, now) {
  if (!(Number.isSafeInteger(amount) && amount > 0)) return { error: 'Informe um valor.' };
  return { type, amount, note: String(note ?? '').trim(), at: now, by: userId || '' };
}

// Marks "session" closed with the counted cash and the expectation of that moment.
function closeCashSession(session, counted, expected, userId, now) {
  session.counted = counted;
  session.expectedAtClose = expected;
  session.closedAt = now;
  session.closedBy = userId || '';
  return session;
}

// Why the typed count cannot close the session, or null. Only a blind
// closing insists on a typed value; an open count of nothing is 0.
function countedProblem(blind, text) {
  if (blind && String(text ?? '').trim() === '') {
    return 'Digite o valor contado (se a gaveta estiver vazia, digite 0).';
  }
  return null;
}

// Money with its sign: "+R$ 5,00", "-R$ 5,00", "R$ 0,00".
function signedBrl(cents) {
  return (cents > 0 ? '+' : '') + brl(cents);
}

// [text, isError] of the toast after a closing.
function closeToastText(blind, diff) {
  if (blind) return ['Caixa fechado. A conferência fica com o gerente.', false];
  if (diff === 0) return ['Caixa fechado — sem diferença.', false];
  return ['Caixa fechado — diferença de ' + signedBrl(diff), diff < 0];
}

// The closed sessions, most recently closed first, at most "max" of them.
function recentClosedSessions(sessions, max = CASH_HISTORY_MAX) {
  return (sessions || []).filter((s) => s.closedAt)
    .sort((a, b) => b.closedAt - a.closedAt).slice(0, max);
}

// Counted minus stored expectation, or null when either is missing.
function storedDifference(s) {
  if (typeof s.counted !== 'number' || typeof s.expectedAtClose !== 'number') return null;
  return s.counted - s.expectedAtClose;
}

// The drawer of session "s" as a report shows it, with "x" its summary
// worked out now: {expected, diff, later}. A closed session keeps the
// expectation and difference of its closing; "later" is what changes made
// after the closing (a cancelled or returned sale) moved the drawer since,
// 0 when nothing did.
function reportDrawer(s, x) {
  const closed = !!s.closedAt && typeof s.expectedAtClose === 'number';
  const expected = closed ? s.expectedAtClose : x.expected;
  const diff = typeof s.counted === 'number' ? s.counted - expected : null;
  return { expected, diff, later: closed ? x.expected - s.expectedAtClose : 0 };
}

// The business days session "s" spans up to instant "until", oldest first,
// each with the sales of its summary "x" made on it: [{day, n, revenue}],
// "day" as YYYY-MM-DD, "n" leaving returns out as the summary does; none
// for a session without an opening time.
function sessionDays(s, x, until) {
  const out = [];
  if (!s.openedAt) return out;
  const last = businessDate(until);
  // 30 hours after a day's start always lands in the next business day.
  for (let t = bizDayStart(s.openedAt); ; t = bizDayStart(t + 30 * 3600000)) {
    out.push({ day: businessDate(t), n: 0, revenue: 0 });
    if (out[out.length - 1].day >= last) break;
  }
  for (const sale of x.sales) {
    const row = out.find((r) => r.day === businessDate(Number(sale.at) || 0));
    if (!row) continue;
    if (!sale.ret) row.n += 1;
    row.revenue += Number(sale.total) || 0;
  }
  return out;
}

// "15/12 · 2 vendas": the label of a day of sessionDays.
function sessionDayLabel(d) {
  return `${d.day.slice(8, 10)}/${d.day.slice(5, 7)} · ${d.n} ${d.n === 1 ? 'venda' : 'vendas'}`;
}

// Class of a difference: a loss in red, a gain in green, nothing at 0.
function diffClass(diff) {
  if (diff < 0) return 'bad';
  return diff > 0 ? 'ok' : '';
}

// The stamp of a report: the closing time for a Z of a closed session,
// else the present moment.
function cashReportStamp(session, isZ, now) {
  return isZ && session.closedAt ? session.closedAt : now;
}

// The moment "now" of a reprint when the report is the Z of a closed
// session shown again later (not by its own closing), else null.
function cashReprintAt(session, isZ, justClosed, now) {
  return isZ && session.closedAt && !justClosed ? now : null;
}

// The line that tells a reprinted closing from the one of the closing
// itself: when it was printed again.
function reprintLine(at) {
  return `Reimpressão em ${fmtDate(at)}`;
}
