// Static Pix payment code (BR Code): the shop's key and an amount as an
// EMV merchant-presented payload closed by its CRC.
/* global cpfValid, cnpjValid */

const PIX_MAX_CENTS = 99999999999;

// Refusal texts of the Pix key.
const PIX_KEY_TEXTS = {
  empty: 'Informe a chave Pix.',
  emailLong: 'E-mail longo demais.',
  cpf: 'Esse número não é um CPF válido. Se for o seu telefone, digite com +55 e o DDD, por exemplo +5511999998888.',
  cnpj: 'CNPJ inválido. Confira os números.',
  invalid: 'Chave Pix inválida. Use CPF, CNPJ, e-mail, chave aleatória ou telefone com +55.',
};

// Area codes (DDD) in use in Brazil: an eleven-digit number that starts with
// one of them and a 9 is a mobile number as people type it.
const PIX_AREA_CODES = new Set(('11 12 13 14 15 16 17 18 19 21 22 24 27 28 31 32 33 34 35 37 38 41 42 43 44 45 '
  + '46 47 48 49 51 53 54 55 61 62 63 64 65 66 67 68 69 71 73 74 75 77 79 81 82 83 84 85 86 87 88 89 91 92 93 '
  + '94 95 96 97 98 99').split(' '));

function pixAreaCodeOk(digits) {
  return PIX_AREA_CODES.has(digits.slice(0, 2));
}

function pixMobileShaped(digits) {
  return digits.length === 11 && pixAreaCodeOk(digits) && digits[2] === '9';
}

// A phone typed without "+55": 10 or 11 digits after a valid area code,
// or the same with the country code 55 in front.
function pixPhoneDigits(digits) {
  const d = /^55\d{10,11}$/.test(digits) && pixAreaCodeOk(digits.slice(2)) ? digits.slice(2) : digits;
  if (d.length === 10 && pixAreaCodeOk(d)) return d;
  if (pixMobileShaped(d)) return d;
  return '';
}

// Eleven digits: a CPF, a mobile number, or both (then asked unless
// "choice" says which; a CPF written with its dots and hyphen is a CPF).
function pixElevenDigits(s, d, choice) {
  const cpfOk = cpfValid(d);
  const mobile = pixMobileShaped(d) && !/^\d{3}\.\d{3}\.\d{3}-\d{2}$/.test(s);
  if (cpfOk && mobile) {
    if (choice === 'cpf') return { key: d, kind: 'cpf' };
    if (choice === 'telefone') return { key: '+55' + d, kind: 'telefone' };
    return { ask: { cpf: d, telefone: '+55' + d } };
  }
  if (cpfOk) return { key: d, kind: 'cpf' };
  if (mobile) return { key: '+55' + d, kind: 'telefone' };
  return { error: PIX_KEY_TEXTS.cpf };
}

// Normalises a Pix key as typed: {key, kind}, {error}, or {ask: {cpf,
// telefone}} for eleven digits that are both a valid CPF and a mobile
// number ("choice" "cpf" or "telefone" answers that question). Kinds:
// "email", "aleatoria", "telefone", "cpf", "cnpj". A phone key is kept as
// "+55" and its digits. An e-mail must be plain ASCII: the payload counts
// its lengths in bytes.
function pixKey(raw, choice = '') {
  const s = String(raw ?? '').trim();
  if (!s) return { error: PIX_KEY_TEXTS.empty };
  if (/^[^@\s]+@[^@\s]+\.[^@\s]+$/.test(s)) {
    // eslint-disable-next-line no-control-regex
    if (!/^[\x21-\x7e]+$/.test(s)) return { error: PIX_KEY_TEXTS.invalid };
    return s.length <= 77 ? { key: s.toLowerCase(), kind: 'email' } : { error: PIX_KEY_TEXTS.emailLong };
  }
  if (/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(s)) {
    return { key: s.toLowerCase(), kind: 'aleatoria' };
  }
  const phone = s.replace(/[\s()-]/g, '');
  if (/^\+55\d{10,11}$/.test(phone)) return { key: phone, kind: 'telefone' };
  // Parentheses around the area code only ever write a phone number.
  if (/^\d+$/.test(phone) && /[()]/.test(s)) {
    const d = pixPhoneDigits(phone);
    return d ? { key: '+55' + d, kind: 'telefone' } : { error: PIX_KEY_TEXTS.invalid };
  }
  const d = s.replace(/[.\-/\s]/g, '');
  if (/^\d{11}$/.test(d)) return pixElevenDigits(s, d, choice);
  if (/^\d{14}$/.test(d)) return cnpjValid(d) ? { key: d, kind: 'cnpj' } : { error: PIX_KEY_TEXTS.cnpj };
  if (/^\d+$/.test(d) && !/[./]/.test(s) && pixPhoneDigits(d)) return { key: '+55' + pixPhoneDigits(d), kind: 'telefone' };
  return { error: PIX_KEY_TEXTS.invalid };
}

// Text in the BR Code character set: no accents, upper case, only A-Z, 0-9
// and single blanks, at most "max" characters.
function pixText(text, max) {
  return String(text ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toUpperCase()
    .replace(/[^A-Z0-9 ]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim()
    .slice(0, max)
    .trim();
}

// CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF) as four upper-case
// hexadecimal digits; each character enters as its low 8 bits.
function crc16(text) {
  let crc = 0xffff;
  const s = String(text);
  for (let i = 0; i < s.length; i++) {
    crc ^= (s.charCodeAt(i) & 0xff) << 8;
    for (let b = 0; b < 8; b++) crc = crc & 0x8000 ? ((crc << 1) ^ 0x1021) & 0xffff : (crc << 1) & 0xffff;
  }
  return crc.toString(16).toUpperCase().padStart(4, '0');
}

// One tag-length-value field.
function pixField(id, value) {
  return id + String(value.length).padStart(2, '0') + value;
}

// Centavos as reais with a point and two decimals ("12.50").
function pixAmountText(cents) {
  return `${Math.floor(cents / 100)}.${String(cents % 100).padStart(2, '0')}`;
}

// The payload for {key, name, city} and an amount in centavos (0 or
// missing: the payer types it). Throws an Error with the refusal text. The
// settings store a phone key with "+55", so eleven stored digits are the CPF
// the shop chose.
function pixPayload(cfg, cents) {
  const k = pixKey(cfg && cfg.key, 'cpf');
  if (k.error) throw new Error(k.error);
  const amount = Math.round(Number(cents)) || 0;
  if (amount > PIX_MAX_CENTS) throw new Error('Valor alto demais para o Pix.');
  let out = pixField('00', '01')
    + pixField('26', pixField('00', 'br.gov.bcb.pix') + pixField('01', k.key))
    + pixField('52', '0000')
    + pixField('53', '986');
  if (amount > 0) out += pixField('54', pixAmountText(amount));
  out += pixField('58', 'BR')
    + pixField('59', pixText(cfg.name, 25) || 'LOJA')
    + pixField('60', pixText(cfg.city, 15) || 'BRASIL')
    + pixField('62', pixField('05', '***'))
    + '6304';
  return out + crc16(out);
}
