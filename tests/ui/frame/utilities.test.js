// Money parsing and formatting, masks, document numbers and escaping.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const cpf = require('@fnando/cpf/commonjs');
const cnpj = require('@fnando/cnpj/commonjs');
const { loadTested } = require('../load.js');

const ctx = loadTested(['ui/app/frame/money.js', 'ui/app/frame/masks.js']);

test('parseMoney reads pt-BR and plain amounts into integer centavos', () => {
  const cases = [
    ['1.500', 150000], ['1.234.567', 123456700], ['12.5', 1250], ['4.50', 450],
    ['1.234,56', 123456], ['R$ 4,50', 450], ['-5,50', -550], ['abc', 0], ['', 0],
    [null, 0], [undefined, 0], ['0,1', 10], ['1,005', 101], ['1,004', 100], ['0.29', 29],
    ['1.15', 115], ['4,35', 435], [' 12 ', 1200], ['1.50', 150], ['12.345', 1234500],
    ['1234.5', 123450], ['-1.500', -150000], [7, 700], [19.99, 1999], ['R$ 1.234.567,89', 123456789],
    ['9.999.999.999.999.999.999', 0],
  ];
  for (const [input, want] of cases) {
    const got = ctx.parseMoney(input);
    assert.equal(got, want, `parseMoney(${JSON.stringify(input)})`);
    assert.ok(Number.isInteger(got), `integer for ${JSON.stringify(input)}`);
  }
});

test('centsMask treats typed digits as centavos', () => {
  const cases = [
    ['', ''], ['abc', ''], ['000', '0,00'], ['0001', '0,01'], ['1', '0,01'], ['150', '1,50'],
    ['1000000', '10.000,00'], ['123456789012', '123.456.789,01'], ['1.234,56', '1.234,56'],
    ['R$ 0,05', '0,05'],
  ];
  for (const [input, want] of cases) assert.equal(ctx.centsMask(input), want, `centsMask(${input})`);
});

test('inputMoney and brl format centavos', () => {
  assert.equal(ctx.inputMoney(123456), '1234,56');
  assert.equal(ctx.inputMoney(5), '0,05');
  assert.equal(ctx.inputMoney(-550), '-5,50');
  assert.equal(ctx.inputMoney(0), '0,00');
  assert.equal(ctx.brl(123456).replace(/\s/g, ' '), 'R$ 1.234,56');
  assert.equal(ctx.brl(-550).replace(/\s/g, ' '), '-R$ 5,50');
});

test('esc leaves markup inert', () => {
  assert.equal(ctx.esc('<img src=x onerror="alert(1)">'), '&lt;img src=x onerror=&quot;alert(1)&quot;&gt;');
  assert.equal(ctx.esc("a&b 'c'"), 'a&amp;b &#39;c&#39;');
  assert.equal(ctx.esc(null), '');
  assert.equal(ctx.esc(undefined), '');
  assert.equal(ctx.esc(0), '0');
});

test('norm folds accents and case', () => {
  assert.equal(ctx.norm('Ação CAFÉ Ñandú'), 'acao cafe nandu');
  assert.equal(ctx.norm(null), '');
});

// Units of bottles opened into doses add up in binary fractions.
test('fmtNum writes a pt-BR number with at most two decimals, never float noise', () => {
  const cases = [
    [[199.50000000000034], '199,5'], [[0.1 + 0.2], '0,3'], [[1234567.891], '1.234.567,89'], [[3], '3'],
    [[-2.5], '-2,5'], [[NaN], '0'], [[undefined], '0'], [['12'], '12'], [[1.5, 2, 2], '1,50'], [[2 / 3, 2, 2], '0,67'],
    [[1 / 3, 4], '0,3333'],
  ];
  for (const [args, want] of cases) assert.equal(ctx.fmtNum(...args), want, String(args));
});

test('fmtDate writes date, comma, time', () => {
  const ms = new Date(2026, 11, 14, 9, 5).getTime();
  assert.equal(ctx.fmtDate(ms), '14/12/2026, 09:05');
});

test('uid is base-36 time plus four characters', () => {
  const a = ctx.uid();
  assert.match(a, /^[0-9a-z]+$/);
  assert.equal(a.length, Date.now().toString(36).length + 4);
  assert.notEqual(a, ctx.uid());
});

test('maskPhone and maskDoc follow the typed digits', () => {
  const phones = [
    ['', ''], ['1', '(1'], ['11', '(11'], ['119', '(11) 9'], ['1199998888', '(11) 9999-8888'],
    ['11987654321', '(11) 98765-4321'], ['(11) 9999-8', '(11) 9999-8'],
  ];
  for (const [input, want] of phones) assert.equal(ctx.maskPhone(input), want, `maskPhone(${input})`);
  const docs = [
    ['123', '123'], ['1234', '123.4'], ['1234567', '123.456.7'], ['12345678901', '123.456.789-01'],
    ['123456789012', '12.345.678/9012'], ['12345678901234', '12.345.678/9012-34'],
    ['123456789012345', '12.345.678/9012-34'],
  ];
  for (const [input, want] of docs) assert.equal(ctx.maskDoc(input), want, `maskDoc(${input})`);
});

test('phoneValid and docValid accept blanks and complete numbers', () => {
  for (const ok of ['', '   ', '(11) 9999-8888', '11987654321', '5511987654321']) assert.ok(ctx.phoneValid(ok), ok);
  for (const bad of ['(11) 9999', '55119876543210']) assert.ok(!ctx.phoneValid(bad), bad);
  for (const ok of ['', '529.982.247-25', '11.222.333/0001-81']) assert.ok(ctx.docValid(ok), ok);
  for (const bad of ['529.982.247-24', '111.111.111-11', '123']) assert.ok(!ctx.docValid(bad), bad);
});

test('a phone with the country code or a trunk zero is masked as DDD + number, a longer one is never cut', () => {
  const cases = [
    // [typed, masked, what is wrong with it]
    ['+55 11 98765-4321', '(11) 98765-4321', ''],
    ['55 11 9876-5432', '(11) 9876-5432', ''],
    ['0 11 98765-4321', '(11) 98765-4321', ''],
    ['011 3333-4444', '(11) 3333-4444', ''],
    ['00 55 11 98765 4321', '(11) 98765-4321', ''],
    ['(55) 99876-5432', '(55) 99876-5432', ''],
    ['(11) 3333-4444', '(11) 3333-4444', ''],
    ['11 98765-43210', '119876543210', 'Telefone com números demais: digite só DDD + número.'],
    ['+55 11 98765-43210', '55119876543210', 'Telefone com números demais: digite só DDD + número.'],
    ['1198765432199', '1198765432199', 'Telefone com números demais: digite só DDD + número.'],
    ['98765-4321', '(98) 7654-321', 'Telefone incompleto: digite DDD + número.'],
    ['', '', ''],
  ];
  for (const [typed, masked, problem] of cases) {
    assert.equal(ctx.maskPhone(typed), masked, `maskPhone(${typed})`);
    assert.equal(ctx.maskPhone(masked), masked, `maskPhone keeps ${masked}`);
    assert.equal(ctx.phoneProblem(typed), problem, `phoneProblem(${typed})`);
  }
});

test('cpfValid and cnpjValid agree with an independent validator', () => {
  const cpfs = ['52998224725', '11144477735', '12345678909', '00000000191', '11111111111', '00000000000',
    '52998224724', '12345678900', '1234567890', '123456789012', '98765432100'];
  for (let i = 0; i < 200; i++) cpfs.push(cpf.generate());
  for (let i = 0; i < 200; i++) cpfs.push(String(Math.floor(Math.random() * 1e11)).padStart(11, '0'));
  for (const n of cpfs) assert.equal(ctx.cpfValid(n), cpf.isValid(n), `cpf ${n}`);

  const cnpjs = ['11222333000181', '11444777000161', '00000000000191', '00000000000000', '11111111111111',
    '11222333000180', '1122233300018', '112223330001811', '60701190000104'];
  // The validator's generator makes the newer letter-and-digit CNPJs; this
  // shop's numbers are digits only, so the valid ones are built from random
  // digits with the validator's own check-digit function.
  for (let i = 0; i < 200; i++) {
    const base = Array.from({ length: 12 }, () => Math.floor(Math.random() * 10));
    base.push(cnpj.verifierDigit(base));
    base.push(cnpj.verifierDigit(base));
    cnpjs.push(base.join(''));
  }
  for (let i = 0; i < 200; i++) cnpjs.push(String(Math.floor(Math.random() * 1e14)).padStart(14, '0'));
  for (const n of cnpjs) assert.equal(ctx.cnpjValid(n), cnpj.isValid(n), `cnpj ${n}`);
  assert.equal(ctx.cpfValid('11111111111'), false);
  assert.equal(ctx.cnpjValid('00000000000000'), false);
});

test('parseIntSafe keeps positive integer prefixes only', () => {
  const cases = [['0', 0], ['-3', 0], ['abc', 0], ['12abc', 12], [' 7 ', 7], [3.9, 3], [null, 0], ['1e3', 1]];
  for (const [input, want] of cases) assert.equal(ctx.parseIntSafe(input), want, `parseIntSafe(${input})`);
});

// Whether "s" holds half of a surrogate pair on its own.
const loneHalf = (s) => /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(s);

test('cutText and textLength count whole characters, so a cut never halves an emoji', () => {
  const x119 = 'x'.repeat(119);
  const cases = [
    // [text, cap, cut text]
    [x119 + '😀', 120, x119 + '😀'],
    [x119 + '😀y', 120, x119 + '😀'],
    [x119 + 'y😀', 120, x119 + 'y'],
    ['😀😀😀', 2, '😀😀'],
    ['😀', 0, ''],
    ['açaí 🍺', 5, 'açaí '],
    ['', 3, ''],
    [null, 3, ''],
    ['abc', 5, 'abc'],
  ];
  for (const [text, cap, want] of cases) {
    const got = ctx.cutText(text, cap);
    assert.equal(got, want, `cutText(${JSON.stringify(text)}, ${cap})`);
    assert.equal(loneHalf(got), false, `no half emoji from ${JSON.stringify(text)}`);
    assert.ok(ctx.textLength(got) <= cap, `within ${cap}: ${JSON.stringify(text)}`);
  }
  const lengths = [['', 0], ['abc', 3], ['😀', 1], [x119 + '😀', 120], ['a\ud83d', 2], ['👍🏽', 2]];
  for (const [text, want] of lengths) assert.equal(ctx.textLength(text), want, JSON.stringify(text));
});
