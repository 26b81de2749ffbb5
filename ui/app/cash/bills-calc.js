// Bills to pay: lists, totals, the new bill and its payment, with or without the drawer.
/* global */

const BILLS_PAID_MAX_SUPPLIERS = 10;
const BILLS_PAID_MAX_PAGAR = 20;

function billOpen(p) {
  return !p.paidAt;
}

// Open and due before "todayKey" (dates compare as YYYY-MM-DD text).
function billOverdue(p, todayKey) {
  return billOpen(p) && String(p.due || '') < todayKey;
}

// Open bills by due date (text order), then at most "paidMax" paid bills,
// the latest payment first.
function billLists(payables, paidMax) {
  const list = payables || [];
  const due = (p) => String(p.due || '');
  const open = list.filter(billOpen).sort((a, b) => (due(a) < due(b) ? -1 : due(a) > due(b) ? 1 : 0));
  const paid = list.filter((p) => !billOpen(p))
    .sort((a, b) => (Number(b.paidAt) || 0) - (Number(a.paidAt) || 0)).slice(0, paidMax);
  return { open, paid };
}

function billAmountSum(list) {
  return list.reduce((t, p) => t + (Number(p.amount) || 0), 0);
}

// {open, overdue, overdueCount}: what is still to pay and what is late.
function billTotals(payables, todayKey) {
  const open = (payables || []).filter(billOpen);
  const late = open.filter((p) => billOverdue(p, todayKey));
  return { open: billAmountSum(open), overdue: billAmountSum(late), overdueCount: late.length };
}

// "2026-12-31" as "31/12/2026"; anything else as it stands.
function billDueText(due) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(due ?? ''));
  return m ? `${m[3]}/${m[2]}/${m[1]}` : String(due ?? '');
}

// The bill to add from the dialog's values, or {error}. An empty due date
// falls due on "todayKey".
function newPayable(id, raw, todayKey) {
  const description = String(raw.description ?? '').trim();
  const amount = raw.amount;
  if (!description || !(Number.isSafeInteger(amount) && amount > 0)) return { error: 'Informe descrição e valor.' };
  const due = String(raw.due ?? '').trim() || todayKey;
  return { id, supplierId: String(raw.supplierId ?? ''), description, amount, due, paidAt: null };
}

// Pays bill "p" in full at "now". From the drawer ("fromDrawer") with open
// session "session", the money leaves it as a bleed of that session.
// Returns the bleed written, or null.
function payBill(p, session, fromDrawer, userId, now) {
  let move = null;
  if (fromDrawer && session) {
    move = { type: 'sangria', amount: p.amount, note: 'Pagamento: ' + p.description, at: now, by: userId || '' };
    if (!Array.isArray(session.moves)) session.moves = [];
    session.moves.push(move);
  }
  p.paidAt = now;
  return move;
}
