// Rules of the sign-in and operators forms: PIN, store name, commission.
/* global typedDecimal */

const PIN_RULE_TEXT = 'O PIN deve ter de 6 a 12 dígitos (só números).';
const PIN_MISMATCH_TEXT = 'A confirmação do PIN não confere.';
// The store name of an empty document; refused as a real shop's name.
const EXAMPLE_STORE_NAME = 'minha tarvo';

// Trims a typed PIN: white space at both ends, Unicode included.
function pinTrim(text) {
  return String(text ?? '').trim();
}

// The error text for a PIN and its confirmation, or '' when both are fine.
function pinProblem(pin, confirm) {
  if (!/^\d{6,12}$/.test(pin)) return PIN_RULE_TEXT;
  if (confirm !== undefined && pin !== confirm) return PIN_MISMATCH_TEXT;
  return '';
}

// The store name as stored: trimmed, every run of white space one blank.
function cleanStoreName(text) {
  return String(text ?? '').trim().replace(/\s+/g, ' ');
}

// The error text for a first store name, or ''.
function storeNameProblem(name) {
  if (name.length < 2) return 'Informe o nome da loja.';
  if (name.toLowerCase() === EXAMPLE_STORE_NAME) {
    return 'Escolha o nome da sua loja, no lugar do nome de exemplo.';
  }
  return '';
}

// A typed commission percent: {pct} rounded to two decimals, or {error}.
// The first comma is the decimal mark; empty means 0.
function parseCommissionPct(text) {
  const n = String(text ?? '').trim() === '' ? 0 : typedDecimal(text);
  if (!Number.isFinite(n) || n < 0 || n > 100) {
    return { error: 'A comissão deve ser um percentual de 0 a 100.' };
  }
  return { pct: Math.round(n * 100) / 100 };
}

// A percent for a form field: decimal comma, empty for 0.
function commissionField(pct) {
  const n = Number(pct);
  return Number.isFinite(n) && n !== 0 ? String(n).replace('.', ',') : '';
}

// What a backup text holds for the first-run restore: {doc} when it can be
// restored, else {error} with the refusal text.
function restoreCandidate(text) {
  let doc = null;
  try {
    doc = JSON.parse(text);
  } catch (e) {
    doc = null;
  }
  if (!doc || typeof doc !== 'object' || Array.isArray(doc) ||
      !Array.isArray(doc.products) || !Array.isArray(doc.sales)) {
    return { error: 'Esse arquivo não é um backup válido do Quenvar.' };
  }
  if (!Array.isArray(doc.users) || doc.users.length === 0) {
    return { error: 'Esse backup não tem nenhum operador: não daria para entrar depois de restaurar.' };
  }
  return { doc };
}

// The question asked before a first-run restore.
function restoreQuestion(doc) {
  const name = doc.settings && typeof doc.settings.storeName === 'string' && doc.settings.storeName
    ? doc.settings.storeName : 'sem nome';
  return `Restaurar a loja "${name}" com ${doc.products.length} produto(s), ` +
    `${doc.sales.length} venda(s) e ${doc.users.length} operador(es)?`;
}
