// "Salvar ajustes": how each typed value is read and stored, and the checks that stop the save.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadSettings } = require('../settings-load.js');

const S = loadSettings();
const plain = (v) => JSON.parse(JSON.stringify(v));

// A complete form as a manager would send it: every field valid.
function form(over = {}) {
  return { name: 'Adega', pixKey: '', pixName: '', pixCity: '', neg: false, autob: true, blind: false, svcPct: '10',
    svcDef: false, tables: '0', goal: '', minMargin: '', printer: '', drawerAuto: false, drawerPin: '0', ...over };
}
function saved(over, isAdmin = false, start = {}) {
  const s = { ...start };
  const r = S.applyGeneralSettings(s, form(over), isAdmin);
  return { s: plain(s), r: plain(r) };
}

test('plain options are read with their fallbacks', () => {
  const cases = [
    // field values, key, stored value
    [{ name: '   ' }, 'storeName', 'Minha Tarvo'],
    [{ name: '  Bar do Zé ' }, 'storeName', 'Bar do Zé'],
    [{ svcPct: '0' }, 'servicePct', 10],
    [{ svcPct: '31' }, 'servicePct', 10],
    [{ svcPct: 'dez' }, 'servicePct', 10],
    [{ svcPct: '' }, 'servicePct', 10],
    [{ svcPct: '12,5' }, 'servicePct', 12.5],
    [{ svcPct: '30' }, 'servicePct', 30],
    [{ tables: '75' }, 'tablesCount', 60],
    [{ tables: '2.9' }, 'tablesCount', 2],
    [{ tables: '2,9' }, 'tablesCount', 2],
    [{ tables: '-3' }, 'tablesCount', 0],
    [{ tables: 'muitas' }, 'tablesCount', 0],
    [{ tables: '12' }, 'tablesCount', 12],
    [{ minMargin: '95' }, 'minMargin', ''],
    [{ minMargin: 'x' }, 'minMargin', ''],
    [{ minMargin: '' }, 'minMargin', ''],
    [{ minMargin: '0' }, 'minMargin', 0],
    [{ minMargin: '22,5' }, 'minMargin', 22.5],
    [{ goal: '1.500,00' }, 'dailyGoal', 150000],
    [{ goal: '0,00' }, 'dailyGoal', 0],
    [{ goal: '' }, 'dailyGoal', 0],
    [{ goal: '-5,00' }, 'dailyGoal', 0],
    [{ printer: 'EPSON TM-T20' }, 'thermalPrinter', 'EPSON TM-T20'],
    [{ printer: '' }, 'thermalPrinter', ''],
    [{ drawerPin: '1' }, 'drawerPin', 1],
    [{ drawerPin: '0' }, 'drawerPin', 0],
    [{ autob: false }, 'autoBackup', false],
    [{ neg: true }, 'allowNegativeStock', true],
    [{ blind: true }, 'blindClose', true],
    [{ svcDef: true }, 'serviceDefault', true],
    [{ drawerAuto: true }, 'drawerAuto', true],
  ];
  for (const [over, key, want] of cases) {
    const { s, r } = saved(over);
    assert.equal(r.error, '', JSON.stringify(over));
    assert.deepEqual(s[key], want, `${JSON.stringify(over)} -> ${key}`);
  }
});

test('a manager\'s form never touches the discount limits or the idle lock', () => {
  const start = { discountLimits: { gerente: 20, operador: 5 }, idleLockMinutes: 15 };
  const { s, r } = saved({ discG: '100', discO: '100', idle: '0' }, false, start);
  assert.deepEqual(s.discountLimits, { gerente: 20, operador: 5 });
  assert.equal(s.idleLockMinutes, 15);
  assert.equal(r.idleSet, false);
});

test('discount limits: out of range stops the save before anything is stored', () => {
  for (const [g, o] of [['101', '5'], ['20', '-1'], ['', '5'], ['vinte', '5'], ['20', 'Infinity']]) {
    const { s, r } = saved({ discG: g, discO: o, idle: '15', name: 'Nova' }, true, { storeName: 'Velha' });
    assert.equal(r.error, 'Limite de desconto: informe de 0 a 100.', `${g}/${o}`);
    assert.deepEqual(s, { storeName: 'Velha' }, `${g}/${o}`);
  }
  const { s } = saved({ discG: '12,5', discO: '0', idle: '15' }, true);
  assert.deepEqual(s.discountLimits, { gerente: 12.5, operador: 0 });
});

test('idle lock: whole minutes 0..240; a failure keeps the limits already set', () => {
  for (const idle of ['300', '-1', '2,5', '', 'x']) {
    const { s, r } = saved({ discG: '30', discO: '10', idle, name: 'Nova' }, true);
    assert.equal(r.error, 'Bloqueio por inatividade: informe de 0 a 240 minutos.', idle);
    assert.deepEqual(s, { discountLimits: { gerente: 30, operador: 10 } }, idle);
    assert.equal(r.idleSet, false, idle);
  }
  for (const [idle, want] of [['0', 0], ['240', 240], [' 30 ', 30]]) {
    const { s, r } = saved({ discG: '30', discO: '10', idle }, true);
    assert.equal(s.idleLockMinutes, want, idle);
    assert.equal(r.idleSet, true, idle);
  }
});

test('Pix: the key is normalised or its error stops the save; name and city in the Pix alphabet', () => {
  let { s, r } = saved({ pixKey: '  Loja@Exemplo.com ', pixName: 'Adega São João & Cia Ltda ME', pixCity: 'São José dos Campos' });
  assert.equal(r.error, '');
  assert.equal(s.pixKey, 'loja@exemplo.com');
  assert.equal(s.pixName, 'ADEGA SAO JOAO CIA LTDA M');
  assert.equal(s.pixCity, 'SAO JOSE DOS CA');
  ({ s } = saved({ pixKey: '+55 (11) 99999-8888' }));
  assert.equal(s.pixKey, '+5511999998888');
  ({ s } = saved({ pixKey: '   ' }, false, { pixKey: 'old@x.com' }));
  assert.equal(s.pixKey, '');
  ({ s, r } = saved({ pixKey: '123.456.789-00', name: 'Nova' }, false, { pixKey: 'old@x.com' }));
  assert.equal(r.error, 'Esse número não é um CPF válido. Se for o seu telefone, digite com +55 e o DDD, por exemplo +5511999998888.');
  assert.deepEqual(s, { pixKey: 'old@x.com' });
  ({ r } = saved({ pixKey: 'qualquer coisa' }));
  assert.equal(r.error, 'Chave Pix inválida. Use CPF, CNPJ, e-mail, chave aleatória ou telefone com +55.');
});

test('decimal fields take a comma; a blank field is no number', () => {
  assert.equal(S.settingsDecimal('12,5'), 12.5);
  assert.equal(S.settingsDecimal(' 7 '), 7);
  assert.ok(Number.isNaN(S.settingsDecimal('')));
  assert.ok(Number.isNaN(S.settingsDecimal('  ')));
  assert.equal(S.settingsNumberText(12.5), '12,5');
});

test('the margin placeholder follows the minimum-margin fallback', () => {
  const cases = [[{}, 15], [{ minMargin: '' }, 15], [{ minMargin: 'x' }, 15], [{ minMargin: -2 }, 15],
    [{ minMargin: 0 }, 0], [{ minMargin: 25 }, 25], [{ minMargin: 120 }, 90]];
  for (const [s, want] of cases) assert.equal(S.settingsMarginMin(s), want, JSON.stringify(s));
});
