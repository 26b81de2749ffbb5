// The payment-methods editor's draft: edits, order, checks and the list that is stored.
/* global payMethods, defaultDays, methodUsed, uid, settingsDecimal, isCardKind */

const PM_TEXTS = {
  noName: 'Toda forma de pagamento precisa de um nome.',
  sameName: 'Há formas de pagamento com o mesmo nome.',
  fee: 'Taxa: informe de 0 a 100.',
  days: 'Prazo: informe de 0 a 365 dias.',
  noneActive: 'Deixe ao menos uma forma ativa.',
};

// Copies of the effective methods, the editor's starting point.
function methodsDraft() {
  return payMethods().map((m) => ({ ...m }));
}

// Copies what the row's fields hold into draft entry "m". "row" has the
// texts and flags of the fields that are on screen; a missing member means
// the field is not there. A blank days field gives null ("no number").
function readMethodRow(m, row) {
  if (row.name !== undefined) m.name = String(row.name);
  if (row.kind !== undefined && !m.builtin) m.kind = String(row.kind);
  if (row.fee !== undefined) {
    const fee = settingsDecimal(row.fee);
    m.fee = Number.isNaN(fee) ? 0 : fee;
  }
  if (row.days !== undefined) {
    const t = String(row.days).trim();
    m.days = t === '' ? null : Number(t);
  }
  if (row.enabled !== undefined && m.id !== 'dinheiro') m.enabled = !!row.enabled;
}

// Swaps entry "i" with its neighbour "i + dir" (dir is -1 or 1).
function moveMethod(draft, i, dir) {
  const j = i + dir;
  if (i < 0 || j < 0 || i >= draft.length || j >= draft.length) return;
  [draft[i], draft[j]] = [draft[j], draft[i]];
}

// Removes a custom method that no sale uses; true when it was removed.
function removeMethod(draft, id) {
  const i = draft.findIndex((m) => m.id === id);
  if (i < 0 || draft[i].builtin || methodUsed(id)) return false;
  draft.splice(i, 1);
  return true;
}

function addMethod(draft) {
  draft.push({ id: 'm' + uid(), name: '', kind: 'outro', enabled: true, fee: 0, builtin: false });
}

function cleanMethodName(name) {
  return String(name ?? '').replace(/[<>&"'`]/g, '').trim();
}

function daysOk(d) {
  return Number.isInteger(d) && d >= 0 && d <= 365;
}

// The first problem of the draft, checked in the editor's order, or ''.
// Names are taken as they will be stored (cleaned).
function methodsProblem(draft) {
  const names = draft.map((m) => cleanMethodName(m.name));
  if (names.some((n) => n === '')) return PM_TEXTS.noName;
  const lower = names.map((n) => n.toLocaleLowerCase('pt-BR'));
  if (new Set(lower).size !== lower.length) return PM_TEXTS.sameName;
  if (draft.some((m) => !(Number(m.fee ?? 0) >= 0 && Number(m.fee ?? 0) <= 100))) return PM_TEXTS.fee;
  if (draft.some((m) => isCardKind(m.kind) && m.days !== undefined && !daysOk(m.days))) return PM_TEXTS.days;
  if (!draft.some((m) => m.enabled || m.id === 'dinheiro')) return PM_TEXTS.noneActive;
  return '';
}

// The list stored as settings.paymentMethods, in the draft's order.
function storedMethods(draft) {
  return draft.map((m) => ({
    id: m.id,
    name: cleanMethodName(m.name),
    kind: m.kind,
    enabled: m.id === 'dinheiro' || !!m.enabled,
    fee: Number(m.fee) || 0,
    days: isCardKind(m.kind) ? (m.days !== undefined && m.days !== null ? m.days : defaultDays(m.kind)) : 0,
  }));
}
