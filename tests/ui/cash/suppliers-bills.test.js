// Bills to pay: overdue and totals, list order and the paid-bill cut, the
// new bill, paying from the drawer or not, and the supplier register rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadSuppliers } = require('../suppliers-load.js');

const TODAY = '2026-12-15';
const bill = (id, due, amount, paidAt = null, extra = {}) =>
  ({ id, supplierId: '', description: id, amount, due, paidAt, ...extra });

test('BillOverdue: open and due before today; due today is not late', () => {
  const c = loadSuppliers();
  const cases = [
    [bill('a', '2026-12-14', 100), true],
    [bill('b', TODAY, 100), false],
    [bill('c', '2026-12-16', 100), false],
    [bill('d', '2026-12-01', 100, 5), false],
    [bill('e', '', 100), true],
  ];
  for (const [p, want] of cases) assert.equal(c.billOverdue(p, TODAY), want, p.id);
});

test('BillTotals: open sum, overdue count and sum', () => {
  const c = loadSuppliers();
  const list = [bill('a', '2026-12-14', 1000), bill('b', TODAY, 2000), bill('c', '2026-11-30', 500),
    bill('d', '2026-12-01', 9900, 123)];
  assert.deepEqual({ ...c.billTotals(list, TODAY) }, { open: 3500, overdue: 1500, overdueCount: 2 });
  assert.deepEqual({ ...c.billTotals([], TODAY) }, { open: 0, overdue: 0, overdueCount: 0 });
});

test('BillLists: open by due date, then the latest paid, cut at the screen limit', () => {
  const c = loadSuppliers();
  const paid = Array.from({ length: 25 }, (_, i) => bill(`p${i}`, '2026-01-01', 100, 1000 + i));
  const list = [bill('late', '2026-12-20', 1), ...paid, bill('soon', '2026-12-02', 1), bill('mid', '2026-12-10', 1)];
  const ten = c.billLists(list, c.BILLS_PAID_MAX_SUPPLIERS);
  assert.deepEqual(ten.open.map((p) => p.id), ['soon', 'mid', 'late']);
  assert.deepEqual(ten.paid.map((p) => p.id), ['p24', 'p23', 'p22', 'p21', 'p20', 'p19', 'p18', 'p17', 'p16', 'p15']);
  const twenty = c.billLists(list, c.BILLS_PAID_MAX_PAGAR);
  assert.equal(twenty.paid.length, 20);
  assert.equal(twenty.paid[19].id, 'p5');
});

test('NewPayable: description and a positive amount; an empty due date falls due today', () => {
  const c = loadSuppliers();
  const refused = 'Informe descrição e valor.';
  const bad = [{ description: '', amount: 100 }, { description: '  ', amount: 100 }, { description: 'x', amount: 0 },
    { description: 'x', amount: -5 }, { description: 'x', amount: NaN }];
  for (const raw of bad) assert.deepEqual({ ...c.newPayable('b1', raw, TODAY) }, { error: refused }, JSON.stringify(raw));
  assert.deepEqual({ ...c.newPayable('b1', { description: ' Aluguel ', supplierId: 's1', amount: 150000, due: '' }, TODAY) },
    { id: 'b1', supplierId: 's1', description: 'Aluguel', amount: 150000, due: TODAY, paidAt: null });
  assert.equal(c.newPayable('b2', { description: 'Luz', amount: 1, due: '2027-01-10' }, TODAY).due, '2027-01-10');
  assert.equal(c.newPayable('b3', { description: 'Luz', amount: 1 }, TODAY).supplierId, '');
});

test('PayBill: from the drawer a bleed of the open session, otherwise no move', () => {
  const c = loadSuppliers();
  const session = { id: 's1', opening: 10000, moves: [] };
  const p = bill('b1', TODAY, 4500, null, { description: 'Gelo' });
  const move = c.payBill(p, session, true, 'u1', 777);
  assert.deepEqual({ ...move }, { type: 'sangria', amount: 4500, note: 'Pagamento: Gelo', at: 777, by: 'u1' });
  assert.equal(session.moves.length, 1);
  assert.equal(p.paidAt, 777);

  const cases = [[session, false, 'other account'], [null, true, 'no session open'], [undefined, true, 'no session']];
  for (const [s, fromDrawer, why] of cases) {
    const q = bill('b2', TODAY, 100);
    assert.equal(c.payBill(q, s, fromDrawer, '', 9), null, why);
    assert.equal(q.paidAt, 9, why);
  }
  assert.equal(session.moves.length, 1);
  // A session stored without a moves list gets one; no operator gives an empty "by".
  const bare = { id: 's2', opening: 0 };
  c.payBill(bill('b3', TODAY, 300), bare, true, null, 1);
  assert.deepEqual(Array.from(bare.moves, (m) => [m.amount, m.by]), [[300, '']]);
});

test('Suppliers: the name is required, bills name their supplier, open bills keep it', () => {
  const suppliers = [{ id: 's1', name: 'Distribuidora Sol', phone: '', doc: '' }];
  const c = loadSuppliers();
  assert.deepEqual({ ...c.supplierValues({ name: '  ', phone: '(11) 99999-8888' }) }, { error: 'Informe o nome.' });
  assert.deepEqual({ ...c.supplierValues({ name: ' Gelo Bom ', phone: '(', doc: '12.345.678/0001-95' }) },
    { name: 'Gelo Bom', phone: '', doc: '12.345.678/0001-95' });
  assert.equal(c.findSupplier(suppliers, 's1').name, 'Distribuidora Sol');
  assert.equal(c.findSupplier(suppliers, ''), undefined);
  assert.equal(c.billSupplierName(suppliers, { supplierId: 's1' }), 'Distribuidora Sol');
  assert.equal(c.billSupplierName(suppliers, { supplierId: '' }), 'sem fornecedor');
  assert.equal(c.billSupplierName(suppliers, { supplierId: 'gone' }), 'sem fornecedor');
  const paidOnly = [bill('a', TODAY, 1, 5, { supplierId: 's1' })];
  assert.equal(c.supplierDeleteProblem('s1', paidOnly), null);
  assert.equal(c.supplierDeleteProblem('s1', [...paidOnly, bill('b', TODAY, 1, null, { supplierId: 's1' })]),
    'Fornecedor com contas em aberto.');
});

test('BillDueText: a date as DD/MM/YYYY, other text as it stands', () => {
  const c = loadSuppliers();
  assert.equal(c.billDueText('2026-03-09'), '09/03/2026');
  assert.equal(c.billDueText(''), '');
  assert.equal(c.billDueText('amanhã'), 'amanhã');
});
