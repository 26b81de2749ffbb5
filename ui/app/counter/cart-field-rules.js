// What the sales screen's own fields (quantity, discount, client) accept, and what they say of a code read into them.
/* global FULL_CODE_DIGITS, parseMoney, brl, typedDecimal */

// Whether "text" reads as a barcode rather than a figure: digits only, as
// many as a full code has.
function codeShaped(text) {
  return /^\d+$/.test(text) && text.length >= FULL_CODE_DIGITS;
}

const DISCOUNT_HELP = 'Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).';

// Null when "text" is a discount a shop gives on "subtotal" (centavos):
// money, or a number and "%"; else the text of its refusal. A sum above
// the subtotal is refused only once there is a subtotal to compare with.
function discountProblem(text, subtotal) {
  const t = String(text ?? '').trim();
  if (t === '') return null;
  if (t.endsWith('%')) {
    const n = t.slice(0, -1).trim();
    if (!/^\d+([.,]\d+)?$/.test(n)) return `Desconto inválido: ${t}. ${DISCOUNT_HELP}`;
    if (typedDecimal(n) > 100) return `Desconto acima de 100%: ${t}.`;
    return null;
  }
  const money = /^(R\$\s*)?(\d{1,3}(\.\d{3})+(,\d{1,2})?|\d+([.,]\d{1,2})?)$/;
  if (!money.test(t)) return `Desconto inválido: ${t}. ${DISCOUNT_HELP}`;
  if (subtotal > 0 && parseMoney(t) > subtotal) return `Desconto maior que o subtotal (${brl(subtotal)}): ${t}.`;
  return null;
}

// What the sales screen does with the text of its field "field"
// ('discount', 'qty' or 'client') when a person commits it; "subtotal" is
// the cart's. {read: code}: refused, a number as long as a code is read as
// a product; {refuse: text}: refused, with that text; {ok: true}: applied.
// A client field takes phone numbers, as long as codes: a reader's keys
// there are the read rule's (readRun).
function cartFieldVerdict(field, text, subtotal) {
  const t = String(text ?? '').trim();
  if (field === 'client') return { ok: true };
  const digits = field === 'qty' ? t.replace(/\D/g, '') : t;
  if (codeShaped(digits)) return { read: digits };
  const problem = field === 'discount' ? discountProblem(t, subtotal) : null;
  return problem ? { refuse: problem } : { ok: true };
}

// The refusal of code "code" read into field "field"; "units" is the
// line's quantity, which a quantity field keeps.
function readRefusalText(field, code, units) {
  if (field === 'qty') return `Quantidade inválida: ${code} parece um código de barras. A linha continua com ${units}.`;
  if (field === 'discount') return `Desconto inválido: ${code} parece um código de barras. O desconto não mudou.`;
  return `Cliente: ${code} parece um código de barras. O cliente da venda não mudou.`;
}
