// Codes a barcode reader types into the sales screen's fields: the keys'
// pace tells a read from a person's typing, and each field refuses what is
// no figure of its own.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load.js');

const R = loadScripts(['ui/app/frame/money.js', 'ui/app/frame/format.js', 'ui/app/counter/payment-math.js',
  'ui/app/counter/reader-keys.js']);

// Keys "keys" (each [key, ms]) then Enter at "enterAt" into a fresh run.
function read(keys, enterAt, minDigits) {
  const run = R.readerKeys();
  for (const [k, at] of keys) run.key(k, at);
  return run.enter(enterAt, minDigits);
}

// "text" typed one key every "gap" ms from 1000, then Enter "gap" ms later.
function paced(text, gap) {
  const keys = [...text].map((k, i) => [k, 1000 + i * gap]);
  return [keys, 1000 + text.length * gap];
}

test('ReaderKeys: a reader\'s keys make a code, a person\'s do not', () => {
  const cases = [
    // [keys and Enter, code]
    [paced('7891234567895', 5), '7891234567895'],
    [paced('12345670', 3), '12345670'],
    [paced('4521', 8), '4521'],
    [paced('34', 6), '34'],
    [paced('7891234567895', 120), ''],
    [paced('4', 5), ''],
    [paced('45a1', 5), ''],
    // A person's "3", then a reader's "4521": only the reader's keys.
    [[[['3', 0], ['4', 900], ['5', 905], ['2', 910], ['1', 915]], 920], '4521'],
    // A pause before Enter: a person pressed it.
    [[[['4', 0], ['5', 5], ['2', 10], ['1', 15]], 300], ''],
    // A pause inside the code: two people's keys, not one read.
    [[[['4', 0], ['5', 5], ['2', 200], ['1', 205]], 210], '21'],
  ];
  for (const [[keys, enterAt], want] of cases) {
    assert.equal(read(keys, enterAt), want, JSON.stringify(keys));
  }
});

test('ReaderKeys: the amount field asks for a full code; every Enter ends the run', () => {
  const [keys, at] = paced('4521', 5);
  assert.equal(read(keys, at, 8), '');
  const [full, fullAt] = paced('78912345', 5);
  assert.equal(read(full, fullAt, 8), '78912345');
  const run = R.readerKeys();
  for (const [k, t] of keys) run.key(k, t);
  assert.equal(run.enter(at), '4521');
  assert.equal(run.enter(at + 1), '', 'a second Enter reads nothing');
  assert.equal(run.key('7', at + 2), true, 'the next digit starts a new run');
});

test('CartFieldVerdict: what each field refuses and what it reads as a product', () => {
  const cases = [
    // [field, text, code typed by a reader, subtotal, verdict]
    ['discount', '7891234567895', '7891234567895', 5000, { read: '7891234567895' }],
    ['discount', '789123456789', '7891234567895', 5000, { read: '7891234567895' }],
    ['discount', '12345670', '', 5000, { read: '12345670' }],
    ['discount', '10%', '', 5000, { ok: true }],
    ['discount', '5,00', '', 5000, { ok: true }],
    ['discount', '', '', 5000, { ok: true }],
    ['discount', 'abc', '', 5000, { refuse: 'Desconto inválido: abc. Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).' }],
    ['discount', '60,00', '', 5000, { refuse: `Desconto maior que o subtotal (${R.brl(5000)}): 60,00.` }],
    ['discount', '150%', '', 5000, { refuse: 'Desconto acima de 100%: 150%.' }],
    ['qty', '34521', '4521', 5000, { read: '4521' }],
    ['qty', '7891234567895', '', 5000, { read: '7891234567895' }],
    ['qty', '34', '', 5000, { ok: true }],
    ['qty', '', '', 5000, { ok: true }],
    ['client', 'Ana — (11) 9999-88887891234567895', '7891234567895', 5000, { read: '7891234567895' }],
    // A phone typed by a person is as long as a code and still a client's.
    ['client', '11999998888', '', 5000, { ok: true }],
    ['client', 'Ana', '', 5000, { ok: true }],
  ];
  for (const [field, text, code, subtotal, want] of cases) {
    const tag = `${field} ${text} ${code}`;
    assert.deepEqual({ ...R.cartFieldVerdict(field, text, code, subtotal) }, want, tag);
  }
});

test('DiscountProblem: the discounts a shop gives pass', () => {
  const accepted = ['', '0', '5', '5,5', '5,50', '5.50', '1.000', '1.000,00', 'R$ 10,00', '10%', '10 %', '2,5%',
    '100%', '0%'];
  for (const text of accepted) assert.equal(R.discountProblem(text, 200000), null, text);
  // Before the first line there is no subtotal to compare a sum with.
  assert.equal(R.discountProblem('50,00', 0), null);
});

test('DiscountProblem: what is no discount is refused with the reason', () => {
  const rejected = [
    ['5,00 reais', 'Desconto inválido: 5,00 reais. Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).'],
    ['-5', 'Desconto inválido: -5. Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).'],
    ['dez%', 'Desconto inválido: dez%. Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).'],
    ['%', 'Desconto inválido: %. Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).'],
    ['100,5%', 'Desconto acima de 100%: 100,5%.'],
    ['2000,01', `Desconto maior que o subtotal (${R.brl(200000)}): 2000,01.`],
  ];
  for (const [text, want] of rejected) assert.equal(R.discountProblem(text, 200000), want, text);
});

test('ReadRefusalText: each field says what it kept', () => {
  assert.equal(R.readRefusalText('qty', '4521', 3),
    'Quantidade inválida: 4521 parece um código de barras. A linha continua com 3.');
  assert.equal(R.readRefusalText('discount', '12345670', 0),
    'Desconto inválido: 12345670 parece um código de barras. O desconto não mudou.');
  assert.equal(R.readRefusalText('client', '12345670', 0),
    'Cliente: 12345670 parece um código de barras. O cliente da venda não mudou.');
});
