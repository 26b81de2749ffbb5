// Receiving: one purchase line into stock, the typed receipt with its bill, and applying a reviewed invoice.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReceive, plain } = require('../receive-load.js');

let barcodes = 0;
const R = loadReceive({ genBarcode: () => `20000000000${++barcodes}` });

const moveOf = (m) => [m.productId, m.qty, m.type, m.cost, m.note, m.supplierId];
const isoIn = (now, days) => {
  const d = new Date(now);
  return R.isoDay(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days));
};

test('one purchase line: stock, weighted average, lot, move and value', () => {
  const cases = [
    // [label, product, qty, cost, lot, note, stock, cost after, lastCost, move cost, move note, value]
    ['negative stock with a cost', { stock: -5, cost: 250 }, 10, 300, '', '', 10, 300, 300, 300, '', 3000],
    ['negative stock without a cost', { stock: -5, cost: 250 }, 10, 0, '', '', 5, 250, undefined, 250, '', 2500],
    ['average', { stock: 10, cost: 200 }, 10, 300, 'L1', '', 20, 250, 300, 300, 'Lote L1', 3000],
    ['given note wins', { stock: 0, cost: 0 }, 4, 125, 'L2', 'NF-e 9 · lote L2', 4, 125, 125, 125, 'NF-e 9 · lote L2', 500],
  ];
  for (const [label, base, qty, cost, lot, note, stock, avg, last, mCost, mNote, value] of cases) {
    const doc = R.use({ products: [{ id: 'p', name: 'Cerveja', lot: 'OLD', expiry: '', ...base }] });
    const p = doc.products[0];
    assert.equal(R.receiveRow(doc, p, qty, cost, lot, '2027-01-31', 'f1', note), value, `${label}: valor`);
    assert.equal(p.stock, stock, `${label}: estoque`);
    assert.equal(p.cost, avg, `${label}: custo`);
    assert.equal(p.lastCost, last, `${label}: último custo`);
    assert.equal(p.lot, lot || 'OLD', `${label}: lote`);
    assert.equal(p.expiry, '2027-01-31', `${label}: validade`);
    assert.deepEqual(doc.stockMoves.map(moveOf), [['p', qty, 'entrada', mCost, mNote, 'f1']], label);
    assert.equal(doc.payables.length, 0, label);
  }
});

test('the typed receipt: lines kept, total and its bill', () => {
  const doc = R.use({ products: [{ id: 'a', name: 'A', stock: 0, cost: 100 }, { id: 'b', name: 'B', stock: 2, cost: 500 }] });
  const rows = [
    { productId: 'a', qty: '3', cost: 200, lot: '', exp: '' },
    { productId: 'b', qty: '2', cost: 0, lot: 'LB', exp: '' },
    { productId: '', qty: '5', cost: 100, lot: '', exp: '' },
    { productId: 'a', qty: '0', cost: 100, lot: '', exp: '' },
    { productId: 'gone', qty: '1', cost: 100, lot: '', exp: '' },
  ];
  assert.equal(R.receiveTotal(rows), 600, 'total on screen counts rows with product, quantity and cost');
  const lines = R.receiveLines(rows);
  assert.deepEqual(plain(lines.map((l) => [l.p.id, l.qty, l.cost])), [['a', 3, 200], ['b', 2, 0]]);
  const audit = R.applyReceive(doc, lines, { supplierId: 'f1', bill: true, due: '2027-01-05' });
  assert.equal(audit.replace(/\u00a0/g, ' '), 'Recebimento de compra: 2 item(ns), R$ 16,00');
  assert.deepEqual(plain(doc.payables.map(({ id, ...b }) => b)),
    [{ supplierId: 'f1', description: 'Compra (recebimento) — 2 item(ns)', amount: 1600, due: '2027-01-05', paidAt: null }]);
  assert.deepEqual([doc.products[0].stock, doc.products[1].stock], [3, 4]);

  const one = R.use({ products: [{ id: 'a', name: 'A', stock: 0, cost: 100 }] });
  R.applyReceive(one, R.receiveLines([{ productId: 'a', qty: '1', cost: 0 }]), { supplierId: '', bill: false, due: '' });
  assert.equal(R.db.payables.length, 0, 'without "Sim" no bill');
  R.applyReceive(one, R.receiveLines([{ productId: 'a', qty: '1', cost: 0 }]), { supplierId: '', bill: true, due: '' });
  assert.equal(R.db.payables[0].due, R.isoDay(new Date()), 'an emptied due date falls today');
});

test('reviewed lines are refused with the first problem', () => {
  const ok = { choice: 'a', qty: '2', cost: 100, price: 0 };
  const cases = [
    [[ok, { ...ok, choice: '' }], 'Escolha um produto (ou "Criar produto novo") em todos os itens.'],
    [[ok, { ...ok, qty: '0' }], 'Há item com quantidade zero: corrija ou escolha outro produto.'],
    [[{ ...ok, qty: 'x' }], 'Há item com quantidade zero: corrija ou escolha outro produto.'],
    [[{ ...ok, choice: 'new', price: 0 }], 'Informe o preço de venda dos produtos novos.'],
    [[ok, { ...ok, choice: 'new', price: 900 }], null],
  ];
  for (const [lines, want] of cases) assert.equal(R.nfeLinesProblem(lines), want, JSON.stringify(lines));
});

const item = (over) => ({ cProd: 'C1', ean: '', name: 'Gin Nacional', uCom: 'UN', qCom: 1, uTrib: 'UN', qTrib: 1, qty: 1,
  fractional: false, cost: 0, vProd: 0, lot: '', exp: '', ...over });
const invoice = (over) => ({ chave: '3526', number: '123', serie: '1', emittedAt: '2026-12-10',
  supplier: { doc: '00000000000191', name: 'Dist. Sul', fantasia: '' }, items: [], total: 0, dups: [], ...over });

test('an invoice creates its supplier and new products, learns matches and records itself', () => {
  const doc = R.use({ products: [{ id: 'v', name: 'Vinho', stock: 1, cost: 1000, price: 3000 }] });
  const now = Date.now();
  const inv = invoice({
    total: 16000,
    items: [item({ cProd: 'V1', name: 'VINHO TINTO 750', cost: 1200, lot: 'L7', exp: '2028-01-01' }),
      item({ cProd: 'G1', ean: '7891000000014', eanOk: true, name: ' Gin Nacional ', cost: 2000 }),
      item({ cProd: 'T1', ean: '7891000000011', eanOk: false, name: 'Tônica', cost: 300 }), item({ cProd: 'X1', name: 'Sumiu' })],
  });
  const lines = [{ choice: 'v', qty: '10', cost: 1200 }, { choice: 'new', qty: '2', cost: 2000, price: 3500 },
    { choice: 'new', qty: '1', cost: 300, price: 500 }, { choice: 'deleted', qty: '1', cost: 100 }];
  const done = R.applyNfe(doc, inv, lines, false, now);
  assert.equal(done.toast, 'Nota importada: 3 item(ns), 2 produto(s) novo(s).');
  assert.equal(done.audit.replace(/\u00a0/g, ' '), 'Importou a NF-e 123 de Dist. Sul: 3 item(ns), 2 produto(s) novo(s), R$ 160,00');
  assert.equal(doc.suppliers.length, 1);
  const sup = doc.suppliers[0];
  assert.deepEqual(plain({ ...sup, id: 'x' }), { id: 'x', name: 'Dist. Sul', phone: '', doc: '00000000000191' });
  const [gin, tonica] = doc.products.slice(1);
  assert.deepEqual([gin.name, gin.barcode, gin.price, gin.stock, gin.cost], ['Gin Nacional', '7891000000014', 3500, 2, 2000]);
  assert.match(tonica.barcode, /^2000/, 'a code whose check digit is wrong is never stored: an internal one instead');
  assert.deepEqual([doc.products[0].stock, doc.products[0].cost, doc.products[0].lot], [11, 1182, 'L7']);
  assert.deepEqual(doc.stockMoves.map(moveOf), [
    ['v', 10, 'entrada', 1200, 'NF-e 123 · lote L7', sup.id], [gin.id, 2, 'entrada', 2000, 'NF-e 123', sup.id],
    [tonica.id, 1, 'entrada', 300, 'NF-e 123', sup.id]]);
  assert.deepEqual(plain(doc.nfeMap), { '00000000000191|V1': 'v', '00000000000191|G1': gin.id, '00000000000191|T1': tonica.id });
  assert.deepEqual(plain(doc.nfeImported), [{ chave: '3526', number: '123', supplierId: sup.id, total: 16000, at: now }]);
  assert.equal(doc.payables.length, 0, 'without the box no bill');
  assert.equal(R.nfePriorImport('3526').at, now);
  assert.equal(R.nfePriorImport(''), null, 'an empty key never counts as imported');

  // The next invoice of that supplier matches by what was learned and reuses the supplier.
  doc.suppliers[0].doc = '00.000.000/0001-91';
  const next = item({ cProd: 'G1', ean: '', name: 'GIN NAC. 1L' });
  assert.equal(R.matchNfeItem(next, '00000000000191'), gin);
  R.applyNfe(doc, invoice({ items: [next] }), [{ choice: gin.id, qty: '1', cost: 0 }], false, now);
  assert.equal(doc.suppliers.length, 1, 'the supplier is found by its document digits');
});

test('an invoice\'s supplier is found by its document digits in the register handed, not the page\'s', () => {
  R.use({ suppliers: [{ id: 'page', name: 'Da página', doc: '00000000000191' }] });
  const register = [{ id: 'n', name: 'Sem documento', doc: '' }, { id: 's', name: 'Sul', doc: '00.000.000/0001-91' }];
  const cases = [['00000000000191', 's'], ['', null], ['11111111000111', null]];
  for (const [digits, want] of cases) assert.equal(R.nfeSupplierOf(register, digits)?.id ?? null, want, digits);
  assert.equal(R.nfeSupplierOf(undefined, '00000000000191'), null, 'a document without a register');
});

test('an invoice without a document adds a supplier each time and learns nothing', () => {
  const doc = R.use({ products: [{ id: 'a', name: 'A', stock: 0, cost: 0 }] });
  const inv = invoice({ supplier: { doc: '', name: '', fantasia: 'Fantasia' }, items: [item({})] });
  R.applyNfe(doc, inv, [{ choice: 'a', qty: '1', cost: 100 }], false);
  R.applyNfe(doc, inv, [{ choice: 'a', qty: '1', cost: 100 }], false);
  assert.deepEqual(doc.suppliers.map((s) => s.name), ['Fantasia', 'Fantasia']);
  assert.equal(doc.nfeMap, undefined);
});

test('bills of an import: one per installment, else one of the total in 7 days', () => {
  const now = new Date(2026, 11, 15, 10).getTime();
  const bills = (over, lines) => {
    const doc = R.use({ products: [{ id: 'a', name: 'A', stock: 0, cost: 0 }], suppliers: [{ id: 's', name: 'Sul', doc: '00000000000191' }] });
    R.applyNfe(doc, invoice({ items: [item({})], ...over }), lines || [{ choice: 'a', qty: '3', cost: 250 }], true, now);
    return plain(doc.payables.map(({ id, paidAt, ...b }) => ({ ...b, paid: paidAt })));
  };
  const dups = [{ n: '001', due: '2027-01-10', amount: 5000 }, { n: '002', due: '2027-02-10', amount: 5000 },
    { n: '', due: '10/03/2027', amount: 5000 }];
  assert.deepEqual(bills({ total: 15000, dups }), [
    { supplierId: 's', description: 'NF-e 123/1 — parcela 001/3', amount: 5000, due: '2027-01-10', paid: null },
    { supplierId: 's', description: 'NF-e 123/1 — parcela 002/3', amount: 5000, due: '2027-02-10', paid: null },
    { supplierId: 's', description: 'NF-e 123/1 — parcela 3/3', amount: 5000, due: isoIn(now, 7), paid: null }]);
  assert.deepEqual(bills({ total: 15000, serie: '' }),
    [{ supplierId: 's', description: 'NF-e 123', amount: 15000, due: '2026-12-22', paid: null }]);
  assert.deepEqual(bills({ total: 0 }).map((b) => b.amount), [750], 'no total: the sum of the lines');
  assert.deepEqual(bills({ total: 0 }, [{ choice: 'a', qty: '3', cost: 0 }]), [], 'nothing to pay: no bill');
});
