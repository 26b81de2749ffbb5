// The client form's cleaning and checks ahead of the masked fields.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadClients } = require('../clients-load.js');

const C = loadClients();
const plain = (v) => JSON.parse(JSON.stringify(v));

test('cleanClient trims the texts and keeps the postal-code digits', () => {
  const v = C.cleanClient({ name: '  Ana Lima ', phone: ' (11) 99999-8888 ', doc: ' 529.982.247-25 ', birth: '1990-05-01',
    cep: ' 01310-100 ', address: ' Rua A, 10 ', district: ' Centro ', city: ' São Paulo/SP ' });
  assert.deepEqual(plain(v), { name: 'Ana Lima', phone: '(11) 99999-8888', doc: '529.982.247-25', address: 'Rua A, 10',
    district: 'Centro', city: 'São Paulo/SP', birth: '1990-05-01', cep: '01310100' });
  assert.deepEqual(plain(C.cleanClient({})), { name: '', phone: '', doc: '', address: '', district: '', city: '',
    birth: '', cep: '' });
});

test('clientProblem: the name first, then the postal code', () => {
  const cases = [
    [{ name: '', cep: '' }, { field: 'c_name', msg: 'Informe o nome.' }],
    [{ name: '', cep: '123' }, { field: 'c_name', msg: 'Informe o nome.' }],
    [{ name: 'Ana', cep: '0131010' }, { field: 'c_cep', msg: 'CEP incompleto: são 8 números (ou deixe vazio).' }],
    [{ name: 'Ana', cep: '013101000' }, { field: 'c_cep', msg: 'CEP incompleto: são 8 números (ou deixe vazio).' }],
    [{ name: 'Ana', cep: '' }, null],
    [{ name: 'Ana', cep: '01310100' }, null],
  ];
  for (const [v, want] of cases) assert.deepEqual(plain(C.clientProblem(v)), want, JSON.stringify(v));
});

test('maskCep writes at most 8 digits with the dash', () => {
  const cases = [['01310100', '01310-100'], ['', ''], [undefined, ''], ['01310', '01310'], ['013101', '01310-1'],
    ['013101009', '01310-100'], ['01.310 100', '01310-100']];
  for (const [cep, shown] of cases) assert.equal(C.maskCep(cep), shown, String(cep));
});
