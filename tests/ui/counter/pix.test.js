// Pix payment code: key normalisation, text rules, CRC and the payload,
// with every payload checked by the pix-utils parser (fields and CRC).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { parsePix, hasError } = require('pix-utils');
const { loadTested } = require('../load.js');
const { cpfValid, cnpjValid, plain } = require('../engines-stubs.js');

const pix = loadTested(['ui/pix.js'], { cpfValid, cnpjValid });

const INVALID = 'Chave Pix inválida. Use CPF, CNPJ, e-mail, chave aleatória ou telefone com +55.';
const CPF_HINT = 'Esse número não é um CPF válido. Se for o seu telefone, digite com +55 e o DDD, '
  + 'por exemplo +5511999998888.';

// Splits a TLV text into {id: value}, checking each length.
function fields(text) {
  const out = {};
  for (let i = 0; i < text.length;) {
    const id = text.slice(i, i + 2);
    const len = Number(text.slice(i + 2, i + 4));
    out[id] = text.slice(i + 4, i + 4 + len);
    assert.equal(out[id].length, len, `campo ${id}`);
    i += 4 + len;
  }
  return out;
}

function checkedByPixUtils(payload) {
  const parsed = parsePix(payload);
  assert.ok(!hasError(parsed), `pix-utils recusou ${payload}: ${parsed.message}`);
  return parsed;
}

test('Crc16: CCITT-FALSE check value and leading zeros', () => {
  assert.equal(pix.crc16('123456789'), '29B1');
  assert.equal(pix.crc16(''), 'FFFF');
  for (let i = 0; i < 2000; i++) assert.match(pix.crc16(`x${i}`), /^[0-9A-F]{4}$/);
});

test('PixKey: accepted keys and their normal form', () => {
  const long = `${'a'.repeat(70)}@ab.com`;
  const cases = [
    ['  Fulano.Silva@Exemplo.COM.br ', 'fulano.silva@exemplo.com.br', 'email'],
    [long, long, 'email'],
    ['123E4567-E89B-12D3-A456-426614174000', '123e4567-e89b-12d3-a456-426614174000', 'aleatoria'],
    ['+55 (11) 99999-8888', '+5511999998888', 'telefone'],
    ['+55 11 3333-4444', '+551133334444', 'telefone'],
    ['529.982.247-25', '52998224725', 'cpf'],
    ['52998224725', '52998224725', 'cpf'],
    // A mobile typed as people write it, without the country code.
    ['(11) 98765-4321', '+5511987654321', 'telefone'],
    ['(11)98765-4321', '+5511987654321', 'telefone'],
    ['11 98765-4321', '+5511987654321', 'telefone'],
    ['11987654321', '+5511987654321', 'telefone'],
    ['11999998888', '+5511999998888', 'telefone'],
    ['(11) 3333-4444', '+551133334444', 'telefone'],
    ['55 11 98765-4321', '+5511987654321', 'telefone'],
    // A CPF written with its dots and hyphen is a CPF even when its digits
    // could be a mobile number.
    ['119.876.500-34', '11987650034', 'cpf'],
    ['11.222.333/0001-81', '11222333000181', 'cnpj'],
  ];
  for (const [raw, key, kind] of cases) assert.deepEqual(plain(pix.pixKey(raw)), { key, kind }, raw);
  assert.equal(long.length, 77);
});

test('PixKey: refused keys and their texts', () => {
  const cases = [
    ['', 'Informe a chave Pix.'],
    ['   ', 'Informe a chave Pix.'],
    [`${'a'.repeat(71)}@ab.com`, 'E-mail longo demais.'],
    ['529.982.247-24', CPF_HINT],
    ['12345678900', CPF_HINT],
    ['(11) 9999', INVALID],
    ['(00) 98765-4321', INVALID],
    ['111.111.111-11', CPF_HINT],
    ['11.222.333/0001-82', 'CNPJ inválido. Confira os números.'],
    ['00000000000000', 'CNPJ inválido. Confira os números.'],
    ['+55 11 9999', INVALID],
    ['chave qualquer', INVALID],
    // An e-mail outside ASCII would make the payload's lengths and CRC count
    // characters instead of bytes.
    ['joão@exemplo.com', INVALID],
    ['caixa@açaí.com.br', INVALID],
  ];
  for (const [raw, error] of cases) assert.deepEqual(plain(pix.pixKey(raw)), { error }, raw);
});

// About one in a hundred mobile numbers also passes the CPF check: those
// are never taken as either without the shop saying which.
test('PixKey: eleven digits that are both a CPF and a mobile are asked', () => {
  const cases = ['11 98765-0034', '11987650034', '11-98765-0034'];
  for (const raw of cases) {
    assert.deepEqual(plain(pix.pixKey(raw)), { ask: { cpf: '11987650034', telefone: '+5511987650034' } }, raw);
    assert.deepEqual(plain(pix.pixKey(raw, 'cpf')), { key: '11987650034', kind: 'cpf' }, raw);
    assert.deepEqual(plain(pix.pixKey(raw, 'telefone')), { key: '+5511987650034', kind: 'telefone' }, raw);
  }
  // With parentheses or "+55" it is a phone; with the CPF's dots a CPF.
  assert.deepEqual(plain(pix.pixKey('(11) 98765-0034')), { key: '+5511987650034', kind: 'telefone' });
  assert.deepEqual(plain(pix.pixKey('+55 11 98765-0034')), { key: '+5511987650034', kind: 'telefone' });
  assert.deepEqual(plain(pix.pixKey('119.876.500-34')), { key: '11987650034', kind: 'cpf' });
});

// The stored form says what the shop chose: "+55..." is the phone, eleven
// digits the CPF; the payload carries exactly that key.
test('PixPayload: the stored key is the key read back from the payload', () => {
  const stored = ['11987650034', '+5511987650034', '52998224725', '11222333000181', 'loja@exemplo.com',
    '123e4567-e89b-12d3-a456-426614174000'];
  for (const key of stored) {
    const payload = pix.pixPayload({ key, name: 'Adega', city: 'Sao Paulo' }, 1250);
    assert.equal(fields(fields(payload)['26'])['01'], key, key);
    assert.equal(checkedByPixUtils(payload).pixKey, key, key);
  }
});

test('PixText: accents, symbols, blanks and the length cap', () => {
  const cases = [
    ['Empório Açaí & Cia', 25, 'EMPORIO ACAI CIA'],
    ['  são   joão\tdel-rei ', 15, 'SAO JOAO DEL RE'],
    ['Rio de Janeiro Capital', 15, 'RIO DE JANEIRO'],
    ['!!!', 25, ''],
    [null, 25, ''],
  ];
  for (const [text, max, want] of cases) assert.equal(pix.pixText(text, max), want, String(text));
});

test('PixPayload: fields in order, amounts, defaults, and pix-utils agrees', () => {
  const cfg = { key: 'loja@exemplo.com', name: 'Empório Açaí & Cia', city: 'São Paulo' };
  const p0 = pix.pixPayload(cfg, 0);
  assert.equal(p0, '00020126380014br.gov.bcb.pix0116loja@exemplo.com5204000053039865802BR'
    + `5916EMPORIO ACAI CIA6009SAO PAULO62070503***6304${pix.crc16(p0.slice(0, -4))}`);
  assert.equal(fields(p0)['54'], undefined);
  assert.equal(checkedByPixUtils(p0).merchantName, 'EMPORIO ACAI CIA');

  const amounts = [[1, '0.01'], [1250, '12.50'], [100, '1.00'], [99999999999, '999999999.99'], [12.4, '0.12'], ['350', '3.50']];
  for (const [cents, text] of amounts) {
    const p = pix.pixPayload(cfg, cents);
    assert.equal(fields(p)['54'], text, String(cents));
    assert.equal(checkedByPixUtils(p).transactionAmount, Number(text));
  }
  assert.match(pix.pixPayload(cfg, 1), /54040\.01/);
  for (const bad of [undefined, null, 'abc', -500]) assert.equal(fields(pix.pixPayload(cfg, bad))['54'], undefined);
  assert.throws(() => pix.pixPayload(cfg, 100000000000), { message: 'Valor alto demais para o Pix.' });

  const blank = fields(pix.pixPayload({ key: 'loja@exemplo.com', name: ' & ', city: '' }, 0));
  assert.equal(blank['59'], 'LOJA');
  assert.equal(blank['60'], 'BRASIL');
  assert.equal(fields(pix.pixPayload({ ...cfg, city: 'Santo Antônio do Descoberto' }, 0))['60'], 'SANTO ANTONIO D');
});

test('PixPayload: every key kind, the longest e-mail and a refused key', () => {
  const keys = ['fulano@exemplo.com.br', `${'a'.repeat(70)}@ab.com`, '123e4567-e89b-12d3-a456-426614174000',
    '+55 (21) 98888-7777', '529.982.247-25', '11.222.333/0001-81'];
  for (const key of keys) {
    const p = pix.pixPayload({ key, name: 'Bar do Zé', city: 'Niterói' }, 4590);
    const parsed = checkedByPixUtils(p);
    assert.equal(parsed.pixKey, pix.pixKey(key).key, key);
    assert.equal(fields(p)['63'], pix.crc16(p.slice(0, -4)));
  }
  const longest = fields(pix.pixPayload({ key: `${'a'.repeat(70)}@ab.com` }, 0));
  assert.equal(longest['26'].length, 99);
  assert.throws(() => pix.pixPayload({ key: '529.982.247-24' }, 100), { message: CPF_HINT });
  assert.throws(() => pix.pixPayload({ key: 'joão@exemplo.com' }, 100), { message: INVALID });
  assert.throws(() => pix.pixPayload({}, 100), { message: 'Informe a chave Pix.' });
});
