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

// Normalises a Pix key as typed: {key, kind} or {error}. Kinds: "email",
// "aleatoria", "telefone", "cpf", "cnpj". An e-mail must be plain ASCII:
// the payload counts its lengths in bytes.
function pixKey(raw) {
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
  const d = s.replace(/[.\-/\s]/g, '');
  if (/^\d{11}$/.test(d)) return cpfValid(d) ? { key: d, kind: 'cpf' } : { error: PIX_KEY_TEXTS.cpf };
  if (/^\d{14}$/.test(d)) return cnpjValid(d) ? { key: d, kind: 'cnpj' } : { error: PIX_KEY_TEXTS.cnpj };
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
// missing: the payer types it). Throws an Error with the refusal text.
function pixPayload(cfg, cents) {
  const k = pixKey(cfg && cfg.key);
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
