// Delivery address, zone matching, the sale's delivery extras, status steps,
// the customer notice and the zones and couriers dialog's checks.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDeliveries, plain } = require('../deliveries-load.js');

const ZONES = [
  { id: 'z1', name: 'Vila Nova', fee: 700 },
  { id: 'z2', name: 'Sem Taxa', fee: 0 },
  { id: 'z3', name: 'Centro', fee: 500 },
  { id: 'z4', name: 'Jardim São Paulo Norte', fee: 900 },
];

test('the address gets the district unless its words are already in it', () => {
  const D = loadDeliveries();
  const cases = [
    ['Rua A, 10', 'Centro', 'Rua A, 10 - Centro'],
    ['Rua A, 10, Centro', 'Centro', 'Rua A, 10, Centro'],
    ['  Rua A, 10  ', '', 'Rua A, 10'],
    ['Rua B, 5 - centro', 'Centro', 'Rua B, 5 - centro'],
    ['Av. Sé, 1', 'Sé', 'Av. Sé, 1'],
    ['Rua C, 2', 'Vila Nova', 'Rua C, 2 - Vila Nova'],
    ['Rua Nova, 3', 'Vila Nova', 'Rua Nova, 3 - Vila Nova'],
  ];
  for (const [address, district, want] of cases) {
    Object.assign(D.cart, { address, district });
    assert.equal(D.deliveryAddress(D.cart), want, `${address} + ${district}`);
  }
});

test('a district finds its zone by name or by words, never by a piece of a word', () => {
  const D = loadDeliveries({ deliveryZones: ZONES });
  const cases = [
    ['Vila Nova', 'z1'],
    ['vila nova', 'z1'],
    ['Vila Nova de Cima', 'z1'],
    ['Centro', 'z3'],
    ['Jardim São Paulo', 'z4'],
    ['Sé', null],
    ['Vila', 'z1'],
    ['', null],
    ['  -  ', null],
    ['Moema', null],
  ];
  for (const [district, want] of cases) {
    const z = D.zoneForDistrict(D.db, district);
    assert.equal(z ? z.id : null, want, district);
  }
  assert.equal(loadDeliveries().zoneForDistrict({}, 'Centro'), null, 'no zones at all');
});

test('the delivery extras carry only what is set, with names copied', () => {
  const D = loadDeliveries({ deliveryZones: ZONES, deliverers: [{ id: 'd1', name: 'Rafa' }] });
  assert.deepEqual(plain(D.deliveryExtras(D.db, D.cart)), {});
  Object.assign(D.cart, { zoneId: 'z3', delivererId: 'd1', dphone: ' (11) 98888-7777 ', cod: true });
  assert.deepEqual(plain(D.deliveryExtras(D.db, D.cart)),
    { zoneId: 'z3', zone: 'Centro', delivererId: 'd1', deliverer: 'Rafa', phone: '(11) 98888-7777', cod: true });
  Object.assign(D.cart, { zoneId: 'gone', delivererId: 'gone', dphone: '', cod: false });
  assert.deepEqual(plain(D.deliveryExtras(D.db, D.cart)), {}, 'a zone or courier removed since is left out');
});

test('a delivery moves pendente → em rota → entregue and no further', () => {
  const D = loadDeliveries({ deliverers: [{ id: 'd1', name: 'Rafa' }] });
  const d = { address: 'Rua A', status: 'pendente' };
  assert.equal(D.NEXT_STATUS.pendente.label, 'Saiu p/ entrega');
  assert.equal(D.advanceDelivery(d), true);
  assert.equal(d.status, 'em rota');
  assert.equal(D.NEXT_STATUS['em rota'].label, 'Marcar entregue');
  assert.equal(D.advanceDelivery(d), true);
  assert.equal(d.status, 'entregue');
  assert.equal(D.advanceDelivery(d), false);
  assert.equal(d.status, 'entregue');

  D.setDeliveryCourier(D.db, d, 'd1');
  assert.deepEqual(plain(d), { address: 'Rua A', status: 'entregue', delivererId: 'd1', deliverer: 'Rafa' });
  D.setDeliveryCourier(D.db, d, '');
  assert.deepEqual(plain(d), { address: 'Rua A', status: 'entregue' });
});

test('the deliveries list leaves out canceled sales and, when open only, delivered ones', () => {
  const sales = [
    { id: 'a', at: 1, delivery: { status: 'entregue' } },
    { id: 'b', at: 3, delivery: { status: 'pendente' } },
    { id: 'c', at: 2, delivery: { status: 'em rota' } },
    { id: 'd', at: 4, delivery: { status: 'pendente' }, canceled: true },
    { id: 'e', at: 5, delivery: null },
  ];
  const D = loadDeliveries({ sales });
  assert.deepEqual(D.deliverySales(D.db.sales, false).map((s) => s.id), ['b', 'c']);
  assert.deepEqual(D.deliverySales(D.db.sales, true).map((s) => s.id), ['b', 'c', 'a']);
});

test('today per courier counts the deliveries of the business day and sums their fees', () => {
  const at = (d, h, m = 0) => new Date(2026, 11, d, h, m).getTime();
  const sales = [
    { id: 'a', at: at(15, 14), fee: 500, delivery: { status: 'entregue', deliverer: 'Rafa' } },
    { id: 'b', at: at(15, 23), fee: 700, delivery: { status: 'pendente', deliverer: 'Rafa' } },
    { id: 'c', at: at(16, 0, 20), fee: 0, delivery: { status: 'pendente' } },
    { id: 'd', at: at(15, 5, 59), fee: 900, delivery: { status: 'pendente', deliverer: 'Rafa' } },
    { id: 'e', at: at(15, 14), fee: 900, delivery: { status: 'pendente', deliverer: 'Ana' }, canceled: true },
    { id: 'f', at: at(16, 6), fee: 300, delivery: { status: 'pendente', deliverer: 'Rafa' } },
  ];
  const D = loadDeliveries({ sales });
  // At 00:33 the night's deliveries still belong to the day that began at 06:00.
  for (const now of [at(16, 0, 33), at(15, 6), at(16, 5, 59)]) {
    assert.deepEqual(plain(D.todayByCourier(D.db.sales, D.bizDayStart(now))),
      [{ name: 'Rafa', count: 2, fees: 1200 }, { name: 'Sem entregador', count: 1, fees: 0 }], String(new Date(now)));
  }
  assert.deepEqual(plain(D.todayByCourier(D.db.sales, D.bizDayStart(at(16, 9)))), [{ name: 'Rafa', count: 1, fees: 300 }]);
});

test('the notice follows the status, with the first name and the courier', () => {
  const D = loadDeliveries({ clients: [{ id: 'c1', name: 'Maria da Silva', phone: '(11) 97777-6666' }] });
  const sale = { number: 12, total: 8000, clientId: 'c1', delivery: { status: 'pendente' } };
  assert.equal(D.deliveryMessage(sale, D.db.settings).replace(/\u00a0/g, ' '),
    'Olá, Maria! Recebemos seu pedido #12 na Adega Teste e já estamos separando. Total: R$ 80,00.');
  sale.delivery = { status: 'em rota', deliverer: 'Rafa' };
  assert.equal(D.deliveryMessage(sale, D.db.settings).replace(/\u00a0/g, ' '),
    'Olá, Maria! Seu pedido #12 da Adega Teste saiu para entrega com Rafa. Total: R$ 80,00. Já já chega aí!');
  sale.delivery = { status: 'em rota' };
  sale.clientId = '';
  assert.equal(D.deliveryMessage(sale, D.db.settings).replace(/\u00a0/g, ' '),
    'Olá! Seu pedido #12 da Adega Teste saiu para entrega. Total: R$ 80,00. Já já chega aí!');
  sale.delivery = { status: 'entregue' };
  assert.equal(D.deliveryMessage(sale, D.db.settings), 'Olá! Seu pedido #12 da Adega Teste foi entregue. Obrigado e bom proveito!');

  assert.equal(D.deliveryPhone({ clientId: 'c1', delivery: { phone: '' } }), '(11) 97777-6666');
  assert.equal(D.deliveryPhone({ clientId: 'c1', delivery: { phone: '11 95555-4444' } }), '11 95555-4444');
  assert.equal(D.deliveryPhone({ clientId: 'gone', delivery: {} }), '');
});

test('the zones and couriers dialog refuses repeats and high fees, keeps ids and skips blank rows', () => {
  const D = loadDeliveries();
  const ok = D.checkDeliverySetup(
    [{ id: 'z1', name: ' Centro ', fee: '5,00' }, { id: '', name: '', fee: '9,00' }, { id: '', name: 'Vila Nova', fee: '' }],
    [{ id: 'd1', name: 'Rafa' }, { id: '', name: '  ' }, { id: '', name: 'Beto' }]);
  assert.equal(ok.error, undefined);
  assert.deepEqual(plain(ok.zones[0]), { id: 'z1', name: 'Centro', fee: 500 });
  assert.equal(ok.zones[1].name, 'Vila Nova');
  assert.equal(ok.zones[1].fee, 0);
  assert.ok(ok.zones[1].id, 'a new zone gets an id');
  assert.deepEqual(plain(ok.deliverers.map((c) => c.name)), ['Rafa', 'Beto']);
  assert.equal(ok.deliverers[0].id, 'd1');

  const refused = [
    [[{ name: 'Sé', fee: '' }, { name: ' se ', fee: '' }], [], { error: 'Bairro repetido: se', list: 'zone', index: 1, field: 'name' }],
    [[{ name: 'Centro', fee: '999,99' }, { name: 'Longe', fee: '1.000,00' }], [],
      { error: 'Taxa alta demais para Longe. Confira os zeros.', list: 'zone', index: 1, field: 'fee' }],
    [[{ name: 'Longe', fee: '1.000,00' }, { name: 'longe', fee: '' }], [],
      { error: 'Taxa alta demais para Longe. Confira os zeros.', list: 'zone', index: 0, field: 'fee' }],
    [[], [{ name: 'João' }, { name: 'joao' }], { error: 'Entregador repetido: joao', list: 'courier', index: 1, field: 'name' }],
  ];
  for (const [zoneRows, courierRows, want] of refused) {
    assert.deepEqual(plain(D.checkDeliverySetup(zoneRows, courierRows)), want, want.error);
  }
  const long = D.checkDeliverySetup([{ name: 'x'.repeat(50), fee: '' }], []);
  assert.equal(long.zones[0].name.length, 40);
});
