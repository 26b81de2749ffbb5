// Payment methods, the sale helpers of the reports, and unit prices with
// wholesale, promotions, bundles and their windows.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadEngines, plain } = require('../engines-stubs.js');

const E = loadEngines();

function withSettings(settings, extra = {}) {
  E.db = { products: [], sales: [], sessions: [], receipts: [], users: [], settings, ...extra };
}

// Local date-times; 2026-12-18 is a Friday.
const at = (day, hm) => new Date(`2026-12-${day}T${hm}:00`);

test('PayMethods: no setting gives the four built-ins', () => {
  withSettings({});
  assert.deepEqual(plain(E.payMethods()), [
    { id: 'dinheiro', name: 'Dinheiro', kind: 'dinheiro', builtin: true, enabled: true, fee: 0, days: 0 },
    { id: 'pix', name: 'PIX', kind: 'outro', builtin: true, enabled: true, fee: 0, days: 0 },
    { id: 'debito', name: 'Débito', kind: 'debito', builtin: true, enabled: true, fee: 0, days: 1 },
    { id: 'credito', name: 'Crédito', kind: 'credito', builtin: true, enabled: true, fee: 0, days: 30 },
  ]);
});

test('PayMethods: stored entries are normalised', () => {
  withSettings({
    paymentMethods: [
      null,
      { id: '' },
      { id: 'credito', name: ' Cartão <b>"Visa"</b> ', enabled: false, fee: '2.99', days: '' },
      { id: 'dinheiro', name: '', enabled: false, fee: 5 },
      { id: 'pix', kind: 'credito', days: null },
      { id: 'mA', name: '<>&', kind: 'dinheiro', fee: 101, days: 366 },
      { id: 'mB', name: 'x'.repeat(40), kind: 'debito', fee: -1, days: 2.5 },
      { id: 'mC', name: 'Vale', kind: 'credito', days: 0, fee: 'abc' },
      { id: 'mA', name: 'Repetido' },
    ],
  });
  const got = plain(E.payMethods());
  assert.deepEqual(got.map((m) => m.id), ['credito', 'dinheiro', 'pix', 'mA', 'mB', 'mC', 'debito']);
  const byId = Object.fromEntries(got.map((m) => [m.id, m]));
  assert.deepEqual(byId.credito, { id: 'credito', name: 'Cartão bVisa/b', builtin: true, kind: 'credito', enabled: false, fee: 2.99, days: 30 });
  assert.deepEqual(byId.dinheiro, { id: 'dinheiro', name: 'Dinheiro', builtin: true, kind: 'dinheiro', enabled: true, fee: 5, days: 0 });
  assert.equal(byId.pix.kind, 'outro');
  assert.deepEqual([byId.mA.name, byId.mA.kind, byId.mA.fee, byId.mA.days], ['mA', 'outro', 0, 0]);
  assert.deepEqual([byId.mB.name.length, byId.mB.fee, byId.mB.days], [30, 0, 1]);
  assert.deepEqual([byId.mC.days, byId.mC.fee, byId.mC.builtin], [0, 0, false]);
  assert.equal(E.defaultDays('outro'), 0);
});

test('MethodName and methodKind fall back to the labels, then the id', () => {
  withSettings({ paymentMethods: [{ id: 'mX', name: 'Vale-refeição', kind: 'debito' }] });
  const cases = [['mX', 'Vale-refeição', 'debito'], ['troca', 'Crédito de troca', 'outro'],
    ['fiado', 'Fiado', 'outro'], ['dinheiro', 'Dinheiro', 'dinheiro'], ['sumiu', 'sumiu', 'outro'],
    ['toString', 'toString', 'outro']];
  for (const [id, name, kind] of cases) {
    assert.equal(E.methodName(id), name, id);
    assert.equal(E.methodKind(id), kind, id);
  }
});

test('MethodUsed: sales and legacy receipts', () => {
  withSettings({}, {
    sales: [{ payments: [{ method: 'pix', amount: 10 }] }, {}],
    receipts: [{ method: 'mOld', amount: 5 }],
  });
  assert.equal(E.methodUsed('pix'), true);
  assert.equal(E.methodUsed('mOld'), true);
  assert.equal(E.methodUsed('debito'), false);
});

test('SaleCommission: service charge and delivery fee earn nothing', () => {
  withSettings({}, {
    users: [{ id: 'u1', commissionPct: 5 }, { id: 'u2', commissionPct: 150 }],
    sessions: [{ id: 's1', openedBy: 'u1' }],
  });
  const cases = [
    [{ total: 10000, service: 1000, fee: 500, commissionPct: 5, userId: 'u9' }, 425],
    [{ total: -2000, ret: { of: 'x' }, commissionPct: 5 }, -100],
    [{ total: 10000, userId: 'u1' }, 500],
    [{ total: 10000, sessionId: 's1' }, 500],
    [{ total: 10000, userId: 'u2' }, 0],
    [{ total: 300, fee: 500, commissionPct: 5 }, 0],
    [{ total: 3000, commissionPct: 1.15 }, 35],
    [{ total: 0, ret: {}, commissionPct: 5 }, 0],
  ];
  for (const [sale, want] of cases) assert.equal(E.saleCommission(sale), want, JSON.stringify(sale));
  assert.ok(Object.is(E.saleCommission({ total: 0, ret: {}, commissionPct: 5 }), 0));
  assert.equal(E.saleSellerId({ sessionId: 'none' }), '');
  assert.equal(E.saleNet({ total: 5000 }), 5000);
  assert.equal(E.isRet({ ret: { of: 'a' } }), true);
});

test('PromoWindowOpen: times across midnight, weekdays and dates', () => {
  const night = { from: '22:00', to: '02:00', days: [5] };
  const cases = [
    [night, at(18, '23:00'), true, 'sexta 23h'],
    [night, at(19, '01:00'), true, 'sábado 1h conta como sexta'],
    [night, at(18, '01:00'), false, 'sexta 1h conta como quinta'],
    [night, at(19, '03:00'), false, 'sábado 3h fora do horário'],
    [night, at(18, '22:00'), true, 'início incluído'],
    [night, at(19, '02:00'), false, 'fim excluído'],
    [{ ...night, dateTo: '2026-12-18' }, at(19, '01:00'), true, 'data do dia de referência'],
    [{ ...night, dateFrom: '2026-12-19' }, at(19, '01:00'), false, 'antes da data inicial'],
    [{ from: '10:00', to: '10:00' }, at(18, '03:00'), true, 'horários iguais: dia todo'],
    [{ from: '9:00', to: '' }, at(18, '03:00'), true, 'um horário só: dia todo'],
    [{ from: '09:00', to: '18:00' }, at(18, '18:00'), false, 'janela no mesmo dia'],
    [{ from: '09:00', to: '18:00' }, at(18, '09:00'), true, 'janela no mesmo dia, início'],
    [{ days: [] }, at(20, '12:00'), true, 'lista vazia: todos os dias'],
    [{ days: [1, 2] }, at(20, '12:00'), false, 'domingo fora'],
    [{ dateFrom: '2026-12-01', dateTo: '2026-12-31' }, at(31, '23:59'), true, 'último dia'],
  ];
  for (const [pr, now, want, label] of cases) assert.equal(E.promoWindowOpen(pr, now), want, label);
});

test('UnitPrice: precedence of wholesale, product and category promotions', () => {
  const day = at(18, '12:00');
  const cat = (pct, extra = {}) => ({ id: `c${pct}`, category: 'Cerveja', pct, ...extra });
  const beer = { id: 'b', price: 1000, category: ' cerveja ', wholesalePrice: 850, wholesaleMin: 12 };
  const cases = [
    // [label, product, qty, categoryPromos, unit price, isPromo, isWholesale]
    ['varejo', { price: 1000 }, 1, [], 1000, false, false],
    ['atacado a partir de 12', beer, 12, [], 850, false, true],
    ['abaixo do mínimo', beer, 11, [], 1000, false, false],
    ['atacado sem preço', { ...beer, wholesalePrice: 0 }, 12, [], 1000, false, false],
    ['categoria 10% vem do varejo, atacado menor ganha', beer, 12, [cat(10)], 850, false, true],
    ['categoria 20% menor que o atacado', beer, 12, [cat(20)], 800, true, false],
    ['maior porcentagem entre as da categoria', beer, 1, [cat(15), cat(20)], 800, true, false],
    ['categoria desligada', beer, 1, [cat(20, { active: false })], 1000, false, false],
    ['categoria fora do intervalo', beer, 1, [cat(100), cat(0)], 1000, false, false],
    ['categoria fora da janela', beer, 1, [cat(20, { days: [0] })], 1000, false, false],
    ['promoção de preço', { price: 1000, promo: { kind: 'price', price: 700 } }, 1, [], 700, true, false],
    ['promoção igual ao preço não vale', { price: 1000, promo: { price: 1000 } }, 1, [], 1000, false, false],
    ['promoção acima do preço não vale', { price: 1000, promo: { price: 1200 } }, 1, [], 1000, false, false],
    ['promoção desligada', { price: 1000, promo: { price: 700, active: false } }, 1, [], 1000, false, false],
    ['promoção menor que o atacado', { ...beer, promo: { price: 800 } }, 12, [], 800, true, false],
    ['atacado menor que a promoção', { ...beer, promo: { price: 900 } }, 12, [], 850, false, true],
    ['promoção e categoria: o menor', { ...beer, promo: { price: 850 } }, 1, [cat(20)], 800, true, false],
    ['leve-pague não muda o preço', { ...beer, promo: { kind: 'bundle', take: 3, pay: 2 } }, 1, [cat(10)], 900, true, false],
    ['categoria que arredonda a zero é ignorada', { price: 1, category: 'Cerveja' }, 1, [cat(99)], 1, false, false],
    ['arredondamento da categoria', { price: 999, category: 'Cerveja' }, 1, [cat(15)], 849, true, false],
    ['sem categoria', { price: 1000, category: '' }, 1, [{ category: '', pct: 50 }], 1000, false, false],
    ['acentos não se igualam', { price: 1000, category: 'Cachaça' }, 1, [{ category: 'cachaca', pct: 50 }], 1000, false, false],
  ];
  for (const [label, p, qty, promos, price, promo, wholesale] of cases) {
    withSettings({ categoryPromos: promos });
    assert.equal(E.unitPrice(p, qty, day), price, label);
    assert.equal(E.isPromo(p, qty, day), promo, `${label}: isPromo`);
    assert.equal(E.isWholesale(p, qty, day), wholesale, `${label}: isWholesale`);
  }
  withSettings({ categoryPromos: [cat(20, { id: 'a' }), cat(20, { id: 'b' })] });
  assert.equal(E.categoryPromoFor(beer, day).id, 'a', 'empate: a primeira');
  assert.equal(E.categoryPromoPrice({ price: 1000 }, day), null);
});

test('BundleFree: free units only while the bundle applies', () => {
  const day = at(18, '12:00');
  const p = (promo) => ({ price: 500, promo: { kind: 'bundle', ...promo } });
  const cases = [
    [p({ take: 3, pay: 2 }), 7, 2], [p({ take: 3, pay: 2 }), 2, 0], [p({ take: 3, pay: 2 }), 6, 2],
    [p({ take: 4, pay: 1 }), 9, 6], [p({ take: 3, pay: 3 }), 9, 0], [p({ take: 100, pay: 2 }), 200, 0],
    [p({ take: 3, pay: 0 }), 9, 0], [p({ take: 3, pay: 2, active: false }), 9, 0],
    [p({ take: 3, pay: 2, days: [6] }), 9, 0], [{ price: 500, promo: { price: 400 } }, 9, 0], [{ price: 500 }, 9, 0],
  ];
  for (const [prod, qty, free] of cases) assert.equal(E.bundleFree(prod, qty, day), free, JSON.stringify([prod.promo, qty]));
});

test('PromoLabel: weekdays, times and dates', () => {
  const cases = [
    [{}, 'todos os dias'],
    [{ days: [0, 1, 2, 3, 4, 5, 6] }, 'todos os dias'],
    [{ days: [5, 6], from: '18:00', to: '23:00' }, 'Sex, Sáb · 18:00–23:00'],
    [{ from: '18:00', to: '' }, 'todos os dias'],
    [{ dateFrom: '2026-12-01', dateTo: '2026-12-31' }, 'todos os dias · de 01/12/2026 até 31/12/2026'],
    [{ dateTo: '2026-12-31' }, 'todos os dias · até 31/12/2026'],
  ];
  for (const [pr, want] of cases) assert.equal(E.promoLabel(pr), want);
  assert.equal(E.PROMO_DAYS.length, 7);
});
