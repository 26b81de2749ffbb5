// Promotions by category: the checks of a new one and its stored record.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCatalog, plain } = require('../catalog-load.js');

test('a new category promotion is checked in order', () => {
  const C = loadCatalog();
  const ok = { category: 'Cerveja', pct: '10', from: '', to: '', dateFrom: '', dateTo: '' };
  const cases = [
    [{}, ''],
    [{ category: '' }, 'Escolha a categoria.'],
    [{ pct: '' }, 'Desconto: informe de 1 a 99%.'],
    [{ pct: '0' }, 'Desconto: informe de 1 a 99%.'],
    [{ pct: '100' }, 'Desconto: informe de 1 a 99%.'],
    [{ pct: '99' }, ''],
    [{ from: '18:00' }, 'Informe o horário inicial e o final, ou deixe os dois vazios.'],
    [{ to: '18:00' }, 'Informe o horário inicial e o final, ou deixe os dois vazios.'],
    [{ from: '18:00', to: '18:00' }, ''],
    [{ dateFrom: '2026-12-20', dateTo: '2026-12-19' }, 'A data final vem antes da inicial.'],
    [{ dateFrom: '2026-12-20', dateTo: '2026-12-20' }, ''],
    [{ dateTo: '2026-01-01' }, ''],
  ];
  for (const [change, want] of cases) {
    assert.equal(C.categoryPromoProblem({ ...ok, ...change }), want, JSON.stringify(change));
  }
});

test('the stored record prices the category through the pricing rules', () => {
  const C = loadCatalog();
  const cp = C.categoryPromoRecord({ category: 'Cerveja', pct: '20', from: '18:00', to: '22:00', dateFrom: '', dateTo: '' },
    [5, 6]);
  assert.match(cp.id, /^[0-9a-z]+$/);
  assert.deepEqual({ ...plain(cp), id: '' }, { id: '', category: 'Cerveja', pct: 20, active: true, days: [5, 6],
    from: '18:00', to: '22:00', dateFrom: '', dateTo: '' });
  assert.deepEqual(plain(C.categoryPromosOf({})), []);
  const settings = {};
  C.categoryPromoList(settings).push(cp);
  C.db.settings = settings;
  const p = { category: ' cerveja ', price: 1000 };
  assert.equal(C.unitPrice(p, 1, new Date(2026, 11, 18, 19).getTime()), 800, 'Friday 19:00');
  assert.equal(C.unitPrice(p, 1, new Date(2026, 11, 17, 19).getTime()), 1000, 'Thursday');
});
