// Payment arithmetic: split payments, change, the bill split, card meta and the keypad.
/* global centsMask, parseMoney, pctText, typedDecimal */

const PAY_MAX_INSTALLMENTS = 12;
// Choices of "Dividir a conta entre"; there is no 11.
const SPLIT_PEOPLE = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12];
const QUICK_REAIS = [10, 20, 50, 100];

// The exchange credit against the new total: what pays the sale ("used")
// and what goes back to the customer in cash ("excess").
function creditSplit(credit, total) {
  const c = Math.max(0, Number(credit) || 0);
  return { used: Math.min(c, Math.max(0, total)), excess: Math.max(0, c - total) };
}

function paymentsSum(payments) {
  return payments.reduce((t, p) => t + (Number(p.amount) || 0), 0);
}

// What the dialog shows for "total" with the listed "payments", "pending"
// centavos in the field and the chosen "method". Change is given only out
// of cash, so a sale can finish only when paid >= total and change <= cash.
function payFigures(total, payments, pending, method) {
  const committed = paymentsSum(payments);
  const typed = Math.max(0, Number(pending) || 0);
  const paid = committed + typed;
  const change = Math.max(0, paid - total);
  const listedCash = paymentsSum(payments.filter((p) => p.method === 'dinheiro'));
  const cash = listedCash + (method === 'dinheiro' ? typed : 0);
  return {
    committed, pending: typed, paid, change, cash,
    missing: Math.max(0, total - paid),
    overCash: change > cash,
    canFinish: paid >= total && change <= cash,
  };
}

// Share of person "i" (from 0) of "n": the last one takes the centavos left.
function splitShare(total, n, i) {
  const each = Math.floor(total / n);
  return i < n - 1 ? each : total - each * (n - 1);
}

// Amount preset in the field: the next person's share while shares are
// left to list, else what is still missing.
function proposedAmount(total, payments, people) {
  if (people > 1 && payments.length < people) return splitShare(total, people, payments.length);
  return Math.max(0, total - paymentsSum(payments));
}

// {k, n, share} of the person whose share is proposed, or null once every
// share is listed (also null without a split).
function splitTurn(total, payments, people) {
  if (people <= 1 || payments.length >= people) return null;
  return { k: payments.length + 1, n: people, share: splitShare(total, people, payments.length) };
}

// Instalments typed: a whole number from 1 to 12, 1 when unreadable.
function readInstallments(raw) {
  const n = parseInt(String(raw ?? ''), 10);
  return Number.isInteger(n) && n >= 1 && n <= PAY_MAX_INSTALLMENTS ? n : 1;
}

// Card fee typed in percent, a comma taken as the decimal point; 0 when
// unreadable or outside 0..100.
function readFeePct(raw) {
  const v = typedDecimal(raw);
  return Number.isFinite(v) && v >= 0 && v <= 100 ? v : 0;
}

function isCardKind(kind) {
  return kind === 'debito' || kind === 'credito';
}

// A payment of "amount" in effective method "m" with what was typed for
// instalments and fee. Card kinds keep the method's settlement delay as it
// is today, so a later change of the setting does not rewrite the past.
function paymentEntry(m, amount, installmentsRaw, feeRaw) {
  const card = isCardKind(m.kind);
  const p = {
    method: m.id,
    amount,
    installments: m.kind === 'credito' ? readInstallments(installmentsRaw) : 1,
    feePct: card ? readFeePct(feeRaw) : 0,
  };
  if (card) p.days = m.days;
  return p;
}

// "Crédito · 3x · taxa 2,5%" for a listed payment.
function paymentLabel(p, name) {
  let s = name;
  if (Number(p.installments) > 1) s += ` · ${p.installments}x`;
  if (Number(p.feePct) > 0) s += ` · taxa ${pctText(p.feePct)}%`;
  return s;
}

// Field text after keypad key "key" ("0".."9", "00" or "⌫") on "text";
// "fresh" starts from nothing, replacing the preset.
function keypadText(text, key, fresh) {
  const digits = fresh ? '' : String(text ?? '').replace(/\D/g, '').replace(/^0+/, '');
  const next = key === '⌫' ? digits.slice(0, -1) : digits + String(key).replace(/\D/g, '');
  return next === '' ? '' : centsMask(next);
}

// Field text after adding "reais" to what "text" holds.
function quickAddText(text, reais) {
  return centsMask(String(Math.max(0, parseMoney(text)) + reais * 100));
}

// Whether computed carts "a" and "b" (cartCalc) charge the same: the same
// total and the same units of the same products.
function sameCharge(a, b) {
  if (a.total !== b.total || a.lines.length !== b.lines.length) return false;
  return a.lines.every((l, i) => l.id === b.lines[i].id && l.qty === b.lines[i].qty);
}

// Digits of the shortest full barcode (EAN-8): a number this long typed
// where a figure is wanted is a code, not a figure.
const FULL_CODE_DIGITS = 8;

// Change above this, or above ten times the total, is more than any note
// handed over explains: it is confirmed before the sale is finished.
const CHANGE_CONFIRM_CENTS = 100000;
const CHANGE_CONFIRM_TIMES = 10;

function changeNeedsConfirm(change, total) {
  return change > CHANGE_CONFIRM_CENTS || change > CHANGE_CONFIRM_TIMES * Math.max(0, total);
}
