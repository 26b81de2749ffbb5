// The postal-code field: when it asks the host, and what it does with the answer.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadClients } = require('../clients-load.js');

function fakeEl(value = '') {
  const classes = new Set();
  return {
    value,
    isConnected: true,
    textContent: '',
    classList: { toggle: (c, on) => (on ? classes.add(c) : classes.delete(c)), contains: (c) => classes.has(c) },
  };
}

// Resolves once "ctx" has asked the host "n" times.
async function asked(ctx, n) {
  while (ctx.rec.chats.length < n) await new Promise((r) => setImmediate(r));
}

const ADDRESS = { street: 'Avenida Paulista', district: 'Bela Vista', city: 'São Paulo', uf: 'SP' };

test('cepAuto asks once per complete code and hands the answer on', async () => {
  const C = loadClients({ host: async () => ADDRESS });
  const field = fakeEl();
  const hint = fakeEl();
  const found = [];
  const onFound = (r, say) => {
    found.push(JSON.parse(JSON.stringify(r)));
    say('Endereço preenchido.');
  };
  const steps = [
    ['0131010', '01310-10', 0],
    ['01310100', '01310-100', 1],
    ['01310-100', '01310-100', 1],
    ['0131010', '01310-10', 1],
    ['01310100', '01310-100', 2],
  ];
  for (const [typed, shown, asked] of steps) {
    field.value = typed;
    await C.cepAuto(field, hint, onFound);
    assert.equal(field.value, shown, typed);
    assert.equal(C.rec.chats.length, asked, typed);
  }
  assert.deepEqual({ ...C.rec.chats[0][1] }, { cep: '01310100' });
  assert.deepEqual(found, [ADDRESS, ADDRESS]);
  assert.equal(hint.textContent, 'Endereço preenchido.');
});

test('cepAuto drops an answer for a code changed meanwhile and shows failures', async () => {
  let release;
  const slow = loadClients({ host: () => new Promise((res) => { release = () => res(ADDRESS); }) });
  const field = fakeEl('01310100');
  const hint = fakeEl();
  const found = [];
  const pending = slow.cepAuto(field, hint, (r) => found.push(r));
  await asked(slow, 1);
  assert.equal(hint.textContent, 'Buscando o CEP…');
  field.value = '01310-10';
  release();
  await pending;
  assert.deepEqual(found, []);

  // The form was closed before the answer came: nothing is filled, no hint written.
  const closed = fakeEl('04538133');
  const closedHint = fakeEl();
  const gone = slow.cepAuto(closed, closedHint, (r) => found.push(r));
  await asked(slow, 2);
  closed.isConnected = false;
  release();
  await gone;
  assert.deepEqual(found, []);
  assert.equal(closedHint.textContent, 'Buscando o CEP…');

  const failing = loadClients({ host: () => Promise.reject('CEP não encontrado.') });
  const f2 = fakeEl('99999999');
  const h2 = fakeEl();
  await failing.cepAuto(f2, h2, () => assert.fail('no answer expected'));
  assert.equal(h2.textContent, 'CEP não encontrado.');
  assert.equal(h2.classList.contains('err'), true);
  assert.equal(f2.classList.contains('bad'), true);
  await failing.cepAuto(f2, h2, () => {});
  assert.equal(failing.rec.chats.length, 2, 'a failed code is asked again');
});

test('cepAuto looks up a code read at a reader\'s pace only once the keys pause, and a read put back not at all', async () => {
  // Keys 8 ms apart, as a barcode reader types them.
  let at = 0;
  const C = loadClients({ host: async () => ADDRESS, keyAt: () => (at += 8) });
  const field = fakeEl();
  const hint = fakeEl();
  const found = [];
  const typing = [];
  for (const d of '78912345') {
    field.value += d;
    typing.push(C.cepAuto(field, hint, (r) => found.push(r)));
  }
  await new Promise((r) => setTimeout(r, 5));
  assert.equal(C.rec.chats.length, 0, 'nothing asked while the keys come');
  // The read's Enter gives the field its text back before the keys pause.
  field.value = '';
  typing.push(C.cepAuto(field, hint, () => assert.fail('no answer expected')));
  await Promise.all(typing);
  assert.deepEqual([C.rec.chats.length, found.length, hint.textContent], [0, 0, '']);
  // The same digits left in the field are asked once the keys pause.
  for (const d of '01310100') {
    field.value += d;
    typing.push(C.cepAuto(field, hint, (r) => found.push(r)));
  }
  await Promise.all(typing);
  assert.deepEqual([C.rec.chats.length, found.length], [1, 1]);
});

test('cepRemember keeps a stored code from being looked up again', async () => {
  const C = loadClients({ host: async () => ADDRESS });
  const field = fakeEl('01310-100');
  C.cepRemember(field);
  await C.cepAuto(field, fakeEl(), () => assert.fail('no look-up expected'));
  assert.equal(C.rec.chats.length, 0);
});
