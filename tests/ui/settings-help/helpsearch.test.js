// The help search: terms, synonyms, plurals, ranking passes and snippets.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadTested } = require('../load.js');

const { HelpSearch: S } = loadTested(['ui/helpsearch.js']);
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

// Questions a shop owner types, typos included, against the real guides.
test('realistic questions put the right guide first', () => {
  const { HelpSearch, HELP_GUIDES } = loadTested(['ui/helpsearch.js', 'ui/ajuda.js']);
  const index = HelpSearch.build(HELP_GUIDES);
  const cases = [
    ['pix nao aparece', 'formas-de-pagamento'],
    ['gaveta nao abre', 'impressora-e-cupom'],
    ['sangira', 'caixa-do-dia'],
    ['bakup', 'backup-e-computador-novo'],
    ['como faço sangria', 'caixa-do-dia'],
    ['suprimento', 'caixa-do-dia'],
    ['backup', 'backup-e-computador-novo'],
    ['senha', 'operadores-pin-permissoes'],
    ['esqueci o pin', 'solucao-de-problemas'],
    ['impressora nao imprime', 'solucao-de-problemas'],
    ['promoção', 'promocoes-e-combos'],
    ['cadastrar produto', 'cadastrar-produtos'],
    ['nota fiscal xml', 'entrada-de-estoque-e-compras'],
    ['fechar o caixa', 'caixa-do-dia'],
    ['leitor de codigo de barras', 'solucao-de-problemas'],
    ['dose', 'dose-de-bebida'],
    ['mesa', 'vendas-alem-do-basico'],
    ['devolver um item', 'vendas-alem-do-basico'],
    ['trocar produto', 'vendas-alem-do-basico'],
    ['atualizar', 'atualizacao'],
    ['curva abc', 'como-ler-relatorios'],
    ['etiqueta', 'reajuste-e-etiquetas'],
    ['reajuste de preço', 'reajuste-e-etiquetas'],
    ['inventario', 'inventario-perdas-validade'],
    ['validade', 'inventario-perdas-validade'],
    ['fluxo de caixa', 'contas-e-resultado'],
    ['forma de pagamento', 'formas-de-pagamento'],
    ['taxa do cartão', 'formas-de-pagamento'],
    ['backup na nuvem', 'backup-na-nuvem'],
    ['computador novo', 'backup-e-computador-novo'],
    ['atalhos', 'atalhos-do-teclado'],
    ['entrega', 'vendas-alem-do-basico'],
    ['comanda', 'vendas-alem-do-basico'],
    ['relatorio', 'como-ler-relatorios'],
    ['declaração do mei', 'declaracao-mei'],
    ['categoria', 'categorias-e-marcas'],
    ['fornecedor', 'fornecedores'],
    ['aniversariante', 'clientes'],
    ['planilha', 'cadastrar-produtos'],
    ['movimentação de estoque', 'movimentacoes-de-estoque'],
    ['diagnostico', 'solucao-de-problemas'],
    ['glossario', 'glossario'],
    ['leve 3 pague 2', 'promocoes-e-combos'],
    ['primeiro acesso', 'primeiros-passos'],
  ];
  for (const [q, want] of cases) {
    const found = HelpSearch.search(index, q);
    assert.strictEqual(found.length ? found[0].id : null, want, q);
  }
  assert.strictEqual(HelpSearch.search(index, 'pix nao aparece')[0].sections[0].label, 'QR Code do Pix');
});

test('a word of five letters or more is read through one typo; a shorter one is not', () => {
  const index = S.build([...GUIDES, { id: 'backup', title: 'Backup', summary: '', keywords: '', blocks: [] }]);
  const cases = [
    ['sangira', 'caixa'],    // two letters swapped
    ['bakup', 'backup'],     // one left out
    ['backupp', 'backup'],   // one too many
    ['sangrya', 'caixa'],    // one changed
    ['gavet', 'caixa'],      // a word of the guides that begins so is no typo
  ];
  for (const [q, want] of cases) assert.strictEqual(S.search(index, q)[0]?.id, want, q);
  assert.strictEqual(S.search(index, 'pixx').length, 0, 'four letters: no guess');
  assert.strictEqual(S.search(index, 'sgnaria').length, 0, 'two edits away');
});

test('a section whose heading holds the word comes before one that only mentions it', () => {
  const index = S.build([{ id: 'g', title: 'G', summary: '', keywords: '', blocks: [
    { h: 'Outro assunto', p: 'troco troco troco troco, e o troco de novo' },
    { h: 'Troco', p: 'Conte.' },
  ] }]);
  assert.deepStrictEqual(Array.from(S.search(index, 'troco')[0].sections, (x) => x.label), ['Troco', 'Outro assunto']);
});

test('a typo is marked as the word it was read as', () => {
  assert.deepStrictEqual(plainJson(S.highlightWords('sangira', INDEX)), ['retirada', 'sangria', 'caixa']);
  assert.deepStrictEqual(plainJson(S.highlightWords('sangira')), ['sangira']);
});
