// The help search: terms, synonyms, plurals, ranking passes and snippets.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadScripts } = require('../load.js');

const { HelpSearch: S } = loadScripts(['ui/helpsearch.js']);
const plainJson = (v) => JSON.parse(JSON.stringify(v));

const GUIDES = [
  { id: 'caixa', title: 'Caixa do dia', summary: 'Abrir, sangria e fechar.', keywords: 'gaveta troco',
    blocks: [{ h: 'Abrir o caixa', ol: ['Informe o <b>troco</b> inicial.'] }, { tip: 'Faça a retirada no fim do dia.' }] },
  { id: 'promo', title: 'Promoções e combos', summary: 'Preço por dia e horário.', keywords: 'leve pague',
    blocks: [{ h: 'Preço promocional', p: 'A promoção vale no horário escolhido.' },
      { h: 'Ler o QR', p: 'Use o qr code do banco.' }] },
  { id: 'pix', title: 'Formas de pagamento', summary: 'Pix, cartão e dinheiro.', keywords: 'pix qr',
    blocks: [{ h: 'QR Code do Pix', ol: ['Mostre o qr code ao cliente.'] }, { warn: 'Confira a chave.' }] },
];
const INDEX = S.build(GUIDES);
const ids = (q) => Array.from(S.search(INDEX, q), (r) => r.id);

test('terms: stop words, plurals, synonyms in order, hyphens kept', () => {
  const cases = [
    ['promoções', [{ w: 'promocao', alts: ['oferta', 'desconto', 'leve'] }]],
    ['como faço sangria', [{ w: 'sangria', alts: ['caixa', 'retirada'] }]],
    ['como', [{ w: 'como', alts: [] }]],
    ['nf-e', [{ w: 'nf-e', alts: [] }]],
    ['qr code', [{ w: 'qr', alts: ['pix', 'qrcode', 'qr code'] }, { w: 'code', alts: [] }]],
    ['cervejas pães', [{ w: 'cerveja', alts: [] }, { w: 'paes', alts: [] }]],
    ['', []],
  ];
  for (const [q, want] of cases) assert.deepStrictEqual(plainJson(S.terms(q)), want, q);
});

test('accents and case never matter', () => {
  assert.deepStrictEqual(ids('CAIXA'), ids('caixa'));
  assert.deepStrictEqual(ids('cáixa'), ids('caixa'));
  assert.strictEqual(ids('caixa')[0], 'caixa');
});

test('a plural in the title is no title hit for its singular', () => {
  const [promo] = S.search(INDEX, 'promoções').filter((r) => r.id === 'promo');
  // "promocoes" does not hold "promocao": no 30 for the title; "leve" in the keywords hits at 0.4.
  const section = promo.sections.find((s) => s.label === 'Preço promocional');
  assert.ok(section);
  assert.ok(promo.score < 30, String(promo.score));
});

test('every word first, then any word at a share of the score', () => {
  assert.deepStrictEqual(ids('qr code'), ['pix', 'promo']);
  const both = S.search(INDEX, 'qr code');
  assert.strictEqual(both[0].sections[0].label, 'QR Code do Pix');
  assert.deepStrictEqual(ids('xyzzy'), []);
  const one = S.search(INDEX, 'xyzzy gaveta');
  assert.deepStrictEqual(Array.from(one, (r) => r.id), ['caixa']);
  const full = S.search(INDEX, 'gaveta')[0].score;
  assert.strictEqual(one[0].score, full / 2);
});

test('synonyms hit at 0.4 and labels for warnings and tips', () => {
  const r = S.search(INDEX, 'sangria');
  assert.strictEqual(r[0].id, 'caixa');
  assert.ok(r[0].sections.some((s) => s.label === 'Dica'));
  assert.strictEqual(S.build(GUIDES)[2].blocks[1].label, 'Atenção');
  assert.strictEqual(S.build(GUIDES)[0].blocks[0].text, 'Informe o troco inicial.');
});

test('snippets are cut around the first word with ellipses', () => {
  const long = 'x'.repeat(100) + ' sangria ' + 'y'.repeat(200);
  const [r] = S.search(S.build([{ id: 'a', title: 'A', summary: '', keywords: '', blocks: [{ p: long }] }]), 'sangria');
  const snip = r.sections[0].snippet;
  assert.ok(snip.startsWith('…') && snip.endsWith('…'), snip);
  assert.ok(snip.includes('sangria'));
  assert.strictEqual(snip.length, 1 + 150 + 1);
});

test('highlight words: term words and synonyms, longest first, no repeats', () => {
  assert.deepStrictEqual(plainJson(S.highlightWords('promoções')), ['promocao', 'desconto', 'oferta', 'leve']);
  assert.deepStrictEqual(plainJson(S.highlightWords('a')), []);
});
