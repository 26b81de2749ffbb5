// Rules of the sign-in and operators forms.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadTested } = require('../load.js');

const ctx = loadTested(['ui/app/access/sign-in-rules.js']);

test('PIN rule: trimmed, 6 to 12 ASCII digits, confirmation must match', () => {
  const cases = [
    ['123456', '123456', ''],
    ['123456789012', undefined, ''],
    ['12345', undefined, ctx.PIN_RULE_TEXT],
    ['1234567890123', undefined, ctx.PIN_RULE_TEXT],
    ['١٢٣٤٥٦', undefined, ctx.PIN_RULE_TEXT],
    ['12 3456', undefined, ctx.PIN_RULE_TEXT],
    ['123456', '123457', 'A confirmação do PIN não confere.'],
  ];
  for (const [pin, confirm, want] of cases) {
    assert.strictEqual(ctx.pinProblem(pin, confirm), want, `${pin}/${confirm}`);
  }
  assert.strictEqual(ctx.pinTrim('\u00a0 123456\u2003\n'), '123456');
});

test('first store name: blanks collapsed, example name refused in any case', () => {
  assert.strictEqual(ctx.cleanStoreName('  Adega   do\tZé  '), 'Adega do Zé');
  const cases = [
    ['', 'Informe o nome da loja.'],
    ['A', 'Informe o nome da loja.'],
    ['Minha Tarvo', 'Escolha o nome da sua loja, no lugar do nome de exemplo.'],
    ['MINHA TARVO', 'Escolha o nome da sua loja, no lugar do nome de exemplo.'],
    [ctx.cleanStoreName(' minha   tarvo '), 'Escolha o nome da sua loja, no lugar do nome de exemplo.'],
    ['Bar do Zé', ''],
  ];
  for (const [name, want] of cases) assert.strictEqual(ctx.storeNameProblem(name), want, name);
});

test('commission: decimal comma, empty is 0, 0 to 100, two decimals', () => {
  const ok = [['', 0], ['12,5', 12.5], [' 7 ', 7], ['0', 0], ['100', 100], ['3,333', 3.33], ['1.5', 1.5]];
  for (const [text, pct] of ok) assert.deepStrictEqual({ ...ctx.parseCommissionPct(text) }, { pct }, text);
  for (const text of ['101', '-1', 'abc', '1,2,3', 'Infinity']) {
    assert.strictEqual(ctx.parseCommissionPct(text).error,
      'A comissão deve ser um percentual de 0 a 100.', text);
  }
  assert.strictEqual(ctx.commissionField(12.5), '12,5');
  assert.strictEqual(ctx.commissionField(0), '');
});

test('first-run restore: what is refused before anything reaches the host', () => {
  const bad = 'Esse arquivo não é um backup válido do Quenvar.';
  const noUsers = 'Esse backup não tem nenhum operador: não daria para entrar depois de restaurar.';
  const cases = [
    ['não é json', bad],
    ['[]', bad],
    ['null', bad],
    ['{"products":[],"users":[{"id":"a"}]}', bad],
    ['{"products":[],"sales":{},"users":[{"id":"a"}]}', bad],
    ['{"products":[],"sales":[]}', noUsers],
    ['{"products":[],"sales":[],"users":[]}', noUsers],
  ];
  for (const [text, want] of cases) assert.strictEqual(ctx.restoreCandidate(text).error, want, text);
  const good = ctx.restoreCandidate('{"products":[{},{}],"sales":[{}],"users":[{"id":"a"}],' +
    '"settings":{"storeName":"Bar do Zé"}}');
  assert.strictEqual(ctx.restoreQuestion(good.doc),
    'Restaurar a loja "Bar do Zé" com 2 produto(s), 1 venda(s) e 1 operador(es)?');
  const unnamed = ctx.restoreCandidate('{"products":[],"sales":[],"users":[{"id":"a"}]}');
  assert.strictEqual(ctx.restoreQuestion(unnamed.doc),
    'Restaurar a loja "sem nome" com 0 produto(s), 0 venda(s) e 1 operador(es)?');
});
