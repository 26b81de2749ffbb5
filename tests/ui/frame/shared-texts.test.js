// The texts shared across history records: every record reads and sends as
// it came, the repeated texts are kept once, each record's own are not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const { SharedTexts } = loadTested(['ui/app/frame/shared-texts.js']);

function sale(i) {
  return {
    id: 's' + i, number: i + 1, at: 1700000000000 + i, sessionId: 'cs' + (i % 3), userId: 'u1', clientId: '',
    status: i % 2 ? 'cancelada' : 'ok', note: 'troco separado ' + i,
    items: [{ productId: 'p' + (i % 4), name: 'Cerveja Lata ' + (i % 4), qty: 1, price: 500 },
      { productId: 'p9', name: 'Gelo', qty: 2, price: 800, tags: ['gelado', 'gelado', 'x'] }],
    payments: [{ method: i % 2 ? 'pix' : 'dinheiro', amount: 2100 }],
    delivery: i % 2 ? null : { courier: 'Beto', address: { street: 'Rua das Flores', city: 'Campinas' } },
  };
}

function move(i) {
  return { id: 'm' + i, productId: 'p' + (i % 4), qty: -1, type: 'venda', at: 1700000000000 + i, saleId: 's' + i };
}

test('every record reads as it came, whatever it holds', () => {
  const long = 'x'.repeat(300);
  const cases = [
    ['sales with items, payments and a delivery', Array.from({ length: 40 }, (_, i) => sale(i))],
    ['stock moves', Array.from({ length: 40 }, (_, i) => move(i))],
    ['odd members and entries', [null, 'solta', 7, { a: long, b: [[['fundo', 'fundo']]], c: true, d: 0.5 },
      { a: long, b: [], e: {}, f: 'ação', g: 'ação' }, [], { id: '', saleId: 's1', at: 'ontem' }]],
  ];
  const texts = new SharedTexts();
  for (const [tag, recs] of cases) {
    const before = JSON.stringify(recs);
    texts.shareIn(recs);
    assert.equal(JSON.stringify(recs), before, tag);
    texts.shareIn(recs);
    assert.equal(JSON.stringify(recs), before, `${tag}, shared again`);
  }
});

test('the repeated texts are kept once; ids, notes and long texts are not', () => {
  const texts = new SharedTexts();
  texts.shareIn(Array.from({ length: 30 }, (_, i) => sale(i)).concat(Array.from({ length: 30 }, (_, i) => move(i))));
  for (const t of ['cs0', 'cs2', 'u1', 'p3', 'p9', 'Cerveja Lata 1', 'Gelo', 'gelado', 'pix', 'dinheiro', 'venda',
    'cancelada', 'Beto', 'Rua das Flores']) {
    assert.equal(texts.texts.get(t), t, `"${t}" kept`);
  }
  for (const t of ['s3', 'm3', 'troco separado 3', '', 'x']) assert.equal(texts.texts.has(t), false, `"${t}" not kept`);
  // Past the bound the texts kept are still used, no new one is kept.
  const bounded = new SharedTexts(2);
  bounded.shareIn([{ a: 'um', b: 'dois', c: 'três' }, { a: 'um', c: 'três' }]);
  assert.deepEqual([...bounded.texts.keys()], ['um', 'dois']);
});
