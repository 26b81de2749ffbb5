// The ready chat messages and the chat link call.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadClients } = require('../clients-load.js');

test('crmMessage uses the first name and the store name', () => {
  const cases = [
    ['birthday', { storeName: 'Adega do Zé' }, '  Maria da Silva',
      'Parabéns, Maria! 🎉 Toda a equipe da Adega do Zé deseja um dia muito especial para você.'],
    ['birthday', {}, 'Ana', 'Parabéns, Ana! 🎉 Toda a equipe da nossa loja deseja um dia muito especial para você.'],
    ['lost', { storeName: '  ' }, 'Beto Souza',
      'Olá, Beto! Aqui é da nossa loja. Faz um tempinho que você não passa por aqui e sentimos sua falta. ' +
      'Quando puder, apareça para conferir as novidades!'],
    ['lost', { storeName: 'Empório' }, 'Caio',
      'Olá, Caio! Aqui é da Empório. Faz um tempinho que você não passa por aqui e sentimos sua falta. ' +
      'Quando puder, apareça para conferir as novidades!'],
  ];
  for (const [kind, settings, name, text] of cases) {
    const C = loadClients({ settings });
    assert.equal(C.crmMessage(kind, { name }), text);
  }
});

test('waPhoneOk wants 10 to 13 digits', () => {
  const C = loadClients();
  const cases = [['(11) 99999-8888', true], ['(11) 9999-8888', true], ['+55 11 99999-8888', true],
    ['9999-8888', false], ['', false], [undefined, false], ['55 11 99999-8888 0', false]];
  for (const [phone, ok] of cases) assert.equal(C.waPhoneOk(phone), ok, String(phone));
});

test('openWhatsApp sends the command and shows a refusal', async () => {
  const ok = loadClients({ host: async () => null });
  assert.equal(await ok.openWhatsApp('(11) 99999-8888', 'Oi'), true);
  assert.deepEqual(JSON.parse(JSON.stringify(ok.rec.chats)),
    [['open_customer_chat', { phone: '(11) 99999-8888', text: 'Oi' }]]);
  assert.deepEqual(ok.rec.toasts, []);

  const refused = loadClients({ host: () => Promise.reject('Não foi possível abrir o navegador: falhou') });
  assert.equal(await refused.openWhatsApp('(11) 99999-8888', 'Oi'), false);
  assert.deepEqual(refused.rec.toasts, [['Não foi possível abrir o navegador: falhou', true]]);

  const browser = loadClients();
  assert.equal(await browser.openWhatsApp('(11) 99999-8888', 'Oi'), false);
  assert.equal(browser.rec.toasts.length, 1);
});
