// The sales screen's own fields: each refuses what is no figure of its
// own, and a number as long as a code goes to the sale.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const R = loadTested(['ui/app/counter/cart-field-rules.js'], {}, { unreached: ['pctText'] });

test('CartFieldVerdict: what each field refuses and what it reads as a product', () => {
  const cases = [
    // [field, text, subtotal, verdict]
    ['discount', '12345670', 5000, { read: '12345670' }],
    ['discount', '10%', 5000, { ok: true }],
    ['discount', '5,00', 5000, { ok: true }],
    ['discount', '', 5000, { ok: true }],
    ['discount', 'abc', 5000, { refuse: 'Desconto inválido: abc. Use um valor (ex.: 5,00) ou uma porcentagem (ex.: 10%).' }],
    ['discount', '60,00', 5000, { refuse: `Desconto maior que o subtotal (${R.brl(5000)}): 60,00.` }],
    ['discount', '150%', 5000, { refuse: 'Desconto acima de 100%: 150%.' }],
    ['qty', '7891234567895', 5000, { read: '7891234567895' }],
    ['qty', '34', 5000, { ok: true }],
    ['qty', '', 5000, { ok: true }],
    // A phone typed by a person is as long as a code and still a client's.
    ['client', '11999998888', 5000, { ok: true }],
    ['client', 'Ana', 5000, { ok: true }],
  ];
  for (const [field, text, subtotal, want] of cases) {
    assert.deepEqual({ ...R.cartFieldVerdict(field, text, subtotal) }, want, `${field} ${text}`);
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
