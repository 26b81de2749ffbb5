// Codes a barcode reader types into the sales screen's own fields, told apart from a person's typing.
/* global SCAN_GAP_MS, FULL_CODE_DIGITS, scanBurst, parseMoney, brl */

// Fewest digit keys that, followed by Enter and all at a reader's pace,
// make a read: no person types two digits and Enter within a reader's gaps,
// and shop codes (an ice bag's "4521") are short.
const READ_MIN_DIGITS = 2;

// The run of digit keys one field gets without a pause. key() takes each
// key but Enter with its time stamp (ms) and answers whether it started a
// new run; enter() takes Enter's time stamp and answers the code the reader
// typed, or '' when the keys were a person's. The run ends at Enter and at
// any key that is not a digit.
function readerKeys() {
  let digits = '';
  let at = [];
  const end = () => {
    digits = '';
    at = [];
  };
  return {
    key(key, stamp) {
      if (!/^\d$/.test(String(key))) {
        end();
        return false;
      }
      const fresh = at.length === 0 || stamp - at[at.length - 1] > SCAN_GAP_MS;
      if (fresh) end();
      digits += key;
      at.push(stamp);
      return fresh;
    },
    enter(stamp, minDigits = READ_MIN_DIGITS) {
      const code = scanBurst(at, stamp, minDigits) ? digits : '';
      end();
      return code;
    },
    end,
  };
}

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
    if (Number(n.replace(',', '.')) > 100) return `Desconto acima de 100%: ${t}.`;
    return null;
  }
  const money = /^(R\$\s*)?(\d{1,3}(\.\d{3})+(,\d{1,2})?|\d+([.,]\d{1,2})?)$/;
  if (!money.test(t)) return `Desconto inválido: ${t}. ${DISCOUNT_HELP}`;
  if (subtotal > 0 && parseMoney(t) > subtotal) return `Desconto maior que o subtotal (${brl(subtotal)}): ${t}.`;
  return null;
}

// What the sales screen does with the text of its field "field"
// ('discount', 'qty' or 'client') when it is committed. "code" is what a
// reader typed into it ('' when a person typed) and "subtotal" the cart's.
// {read: code}: refused, the code is read as a product; {refuse: text}:
// refused, with that text; {ok: true}: applied. A client field takes
// phone numbers, as long as codes, so only a reader's keys are refused there.
function cartFieldVerdict(field, text, code, subtotal) {
  if (code) return { read: code };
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
