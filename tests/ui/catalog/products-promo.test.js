// The product promotion as typed in the form: when it exists, its refusals
// and the record it becomes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadProducts } = require('../products-load.js');

const C = loadProducts();
const plain = (v) => JSON.parse(JSON.stringify(v));
const RETAIL = 1000;
const BLANK = { kind: 'price', active: true, price: '', take: '', pay: '', from: '', to: '', dateFrom: '', dateTo: '',
  days: [] };
const promo = (changes) => plain(C.prodPromoFromForm({ ...BLANK, ...changes }, RETAIL));

test('a promotion without content is none', () => {
  const cases = [
    {},
    { kind: 'price', price: '0,00', take: '3', pay: '2' },
    { kind: 'bundle', take: '', pay: '', price: '5,00' },
    { kind: 'bundle', take: '0', pay: '0', from: '10:00' },
  ];
  for (const c of cases) assert.deepEqual(promo(c), { promo: null }, JSON.stringify(c));
});

test('the refusals, in order, without a field', () => {
  const cases = [
    [{ kind: 'bundle', take: '1', pay: '1' }, 'Informe quantas unidades o cliente leva (de 2 a 99).'],
    [{ kind: 'bundle', take: '100', pay: '2' }, 'Informe quantas unidades o cliente leva (de 2 a 99).'],
    [{ kind: 'bundle', take: '', pay: '2' }, 'Informe quantas unidades o cliente leva (de 2 a 99).'],
    [{ kind: 'bundle', take: '3', pay: '3' }, 'O "pague" deve ser pelo menos 1 e menor que o "leve".'],
    [{ kind: 'bundle', take: '3', pay: '' }, 'O "pague" deve ser pelo menos 1 e menor que o "leve".'],
    [{ kind: 'bundle', take: '3', pay: '4' }, 'O "pague" deve ser pelo menos 1 e menor que o "leve".'],
    [{ price: '10,00' }, 'O preço promocional deve ser menor que o preço de varejo.'],
    [{ price: '12,00', from: '10:00' }, 'O preço promocional deve ser menor que o preço de varejo.'],
    [{ price: '8,00', from: '18:00' }, 'Informe o horário inicial e o final da promoção (ou deixe os dois vazios).'],
    [{ price: '8,00', to: '18:00' }, 'Informe o horário inicial e o final da promoção (ou deixe os dois vazios).'],
    [{ price: '8,00', from: '18:00', to: '18:00' }, 'O horário inicial e o final da promoção não podem ser iguais.'],
    [{ price: '8,00', dateFrom: '2026-12-20', dateTo: '2026-12-19' }, 'A data final da promoção é anterior à inicial.'],
  ];
  for (const [changes, error] of cases) assert.deepEqual(promo(changes), { error }, JSON.stringify(changes));
});

test('a bundle of leve 3 pague 2 is stored with its window', () => {
  assert.deepEqual(promo({ kind: 'bundle', take: '3', pay: '2', price: '5,00', active: false, days: [5, 0, 5],
    from: '22:00', to: '02:00', dateFrom: '2026-12-01', dateTo: '' }), { promo: {
    kind: 'bundle', active: false, take: 3, pay: 2, days: [0, 5], from: '22:00', to: '02:00', dateFrom: '2026-12-01',
    dateTo: '' } });
});

test('a price promotion keeps only its price', () => {
  assert.deepEqual(promo({ price: '7,90', take: '3', pay: '2', dateFrom: '2026-12-01', dateTo: '2026-12-01' }), {
    promo: { kind: 'price', active: true, price: 790, days: [], from: '', to: '', dateFrom: '2026-12-01',
      dateTo: '2026-12-01' } });
  assert.equal(promo({ kind: 'qualquer', price: '7,90' }).promo.kind, 'price');
});

test('prodPromoHasContent decides the badge', () => {
  const cases = [[null, false], [{ kind: 'bundle', take: 3, pay: 2 }, true], [{ kind: 'bundle', take: 0, price: 5 }, false],
    [{ kind: 'price', price: 500 }, true], [{ price: 0 }, false], [{}, false]];
  for (const [pr, want] of cases) assert.equal(C.prodPromoHasContent(pr), want, JSON.stringify(pr));
});
