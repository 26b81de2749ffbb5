// The delivery slip on paper and on the thermal printer: who, where, what,
// and what the courier charges and takes as change.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDeliveries } = require('../deliveries-load.js');
const { plainText } = require('../receipt-load.js');

const CLIENT = { id: 'c1', name: 'Maria da Silva', phone: '(11) 97777-6666' };
const ITEMS = [
  { productId: 'p1', name: 'Cerveja IPA', qty: 3, price: 2000 },
  { productId: 'p1', name: 'Cerveja IPA', qty: 1, price: 0, free: true, promo: true },
  { productId: 'p2', name: 'Gelo 5kg', qty: 1, price: 2000 },
];

function sale(extra, delivery) {
  return { id: 's1', number: 7, at: new Date(2026, 11, 15, 19, 30).getTime(), items: ITEMS, subtotal: 8000,
    discount: 0, fee: 0, service: 0, total: 8000, clientId: 'c1', ...extra,
    delivery: { address: 'Rua A, 10 - Centro', status: 'em rota', zone: 'Centro', deliverer: 'Rafa', ...delivery } };
}
const nb = (t) => t.replace(/\u00a0/g, ' ');

test('a cash-on-delivery sale of 80 paid with 100 tells the courier to take 20 in change', () => {
  const D = loadDeliveries({ clients: [CLIENT] });
  const s = sale({ payments: [{ method: 'dinheiro', amount: 10000, installments: 1 }], change: 2000 }, { cod: true });
  const text = nb(plainText(D.romaneioHtml(s)));
  for (const part of ['ENTREGA nº 0007', 'Adega Teste', 'Cliente Maria da Silva', 'Telefone (11) 97777-6666',
    'Rua A, 10 - Centro', 'Entregador Rafa', '3 x Cerveja IPA', '1 x Cerveja IPA (grátis)', '1 x Gelo 5kg',
    'COBRAR R$ 80,00', 'Dinheiro: cliente paga com R$ 100,00', 'LEVAR TROCO DE R$ 20,00',
    'Confira os itens antes de sair.']) {
    assert.ok(text.includes(part), `${part} in: ${text}`);
  }
  assert.ok(!text.includes('JÁ PAGO'));

  const t = nb(D.escposRomaneio(s));
  assert.ok(t.startsWith('\x1b@\x1ba\x01\x1b!\x30ENTREGA 0007\n\x1b!\x00Adega Teste\n'), JSON.stringify(t.slice(0, 60)));
  assert.ok(t.includes('\x1ba\x00' + '-'.repeat(32) + '\nCliente: Maria da Silva\nTel: (11) 97777-6666\n' +
    '\x1bE\x01Rua A, 10 - Centro\x1bE\x00\nEntregador: Rafa\n' + '-'.repeat(32) + '\n'));
  // A zone the address does not name goes under it.
  const other = D.escposRomaneio(sale({}, { address: 'Rua B, 2', zone: 'Centro' }));
  assert.ok(other.includes('\x1bE\x01Rua B, 2\x1bE\x00\nCentro\n'));
  assert.ok(t.includes('3 x Cerveja IPA\n1 x Cerveja IPA (gratis)\n1 x Gelo 5kg\n'));
  const cobrar = 'COBRAR'.padEnd(32 - 'R$ 80,00'.length - 1) + ' R$ 80,00\n';
  const troco = 'LEVAR TROCO DE'.padEnd(32 - 'R$ 20,00'.length - 1) + ' R$ 20,00\n';
  assert.ok(t.includes('\x1bE\x01' + cobrar + '\x1bE\x00'), 'COBRAR row in bold');
  assert.ok(t.includes('Cliente paga com'.padEnd(32 - 'R$ 100,00'.length - 1) + ' R$ 100,00\n'));
  assert.ok(t.includes('\x1bE\x01' + troco + '\x1bE\x00'));
  assert.ok(t.endsWith('\n\n\n\x1dV\x00'));
  for (const line of t.replace('\x1dV\x00', '').split('\n').slice(0, -1)) {
    const visible = ['\x1b@', '\x1ba\x01', '\x1ba\x00', '\x1b!\x30', '\x1b!\x00', '\x1bE\x01', '\x1bE\x00']
      .reduce((l, code) => l.split(code).join(''), line);
    assert.ok(visible.length <= 32, line);
  }
});

test('exact cash, a split with a card, and a sale paid already', () => {
  const D = loadDeliveries({ clients: [] });
  const exact = sale({ clientId: '', payments: [{ method: 'dinheiro', amount: 8000 }], change: 0 },
    { cod: true, zone: undefined, deliverer: undefined });
  const text = nb(plainText(D.romaneioHtml(exact)));
  assert.ok(text.includes('Cliente Consumidor'));
  assert.ok(!text.includes('Telefone') && !text.includes('Entregador'));
  assert.ok(text.includes('Dinheiro: valor exato, sem troco'));
  assert.ok(!text.includes('LEVAR TROCO') && !text.includes('paga com'));
  assert.ok(D.escposRomaneio(exact).includes('Cliente: Consumidor\n\x1bE\x01Rua A, 10 - Centro\x1bE\x00\n---'));

  const split = sale({ payments: [{ method: 'credito', amount: 8000, installments: 3 }], change: 0 }, { cod: true });
  const st = nb(plainText(D.romaneioHtml(split)));
  assert.ok(st.includes('Crédito 3x R$ 80,00'), st);
  assert.ok(!st.includes('Dinheiro:'));
  assert.ok(nb(D.escposRomaneio(split)).includes('Crédito 3x'));

  const paid = sale({ payments: [{ method: 'pix', amount: 8000 }], change: 0 }, {});
  assert.ok(nb(plainText(D.romaneioHtml(paid))).includes('JÁ PAGO NÃO COBRAR'));
  assert.ok(D.escposRomaneio(paid).includes('\x1bE\x01JA PAGO - NAO COBRAR\n\x1bE\x00\n\n\n'));
});

test('the slip escapes what it shows', () => {
  const D = loadDeliveries({ clients: [{ id: 'c1', name: '<b>Eva</b>' }] });
  const html = D.romaneioHtml(sale({ payments: [] }, { address: '<img src=x onerror=alert(1)>' }));
  assert.ok(!html.includes('<img') && !html.includes('<b>Eva'));
});
