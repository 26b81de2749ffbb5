// Purchase invoice items: numbers, barcodes, units and unit costs, the invoice's parts and catalogue matching.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReceive, plain } = require('../receive-load.js');

const R = loadReceive();

const raw = (over) => ({ cProd: 'A1', cEAN: '', cEANTrib: '', xProd: 'Cerveja Lata', uCom: 'UN', qCom: '1',
  uTrib: 'UN', qTrib: '1', vProd: '10.00', vDesc: '', nLote: '', dVal: '', ...over });

test('invoice numbers read the first comma as the point; money rounds to centavos', () => {
  const cases = [['10.50', 1050], ['10,5', 1050], ['1.005', 101], [' 7 ', 700], ['', 0], ['abc', 0], ['1,2,3', 0],
    ['0.125', 13], ['120', 12000]];
  for (const [text, cents] of cases) assert.equal(R.nfeCents(text), cents, text);
});

// 7891000000014 and 96385074 check; 7891000000011 and 7891000000012 do not.
test('the barcode: the first code with a right check digit, else the first code of 8 or more digits', () => {
  const cases = [
    [['SEM GTIN', '7891000000011'], '7891000000011'],
    [['00000000', '00000000'], ''],
    [['7891000000028', '7891000000011'], '7891000000028'],
    [['1234567', ''], ''],
    [['789.1000.00001-1', ''], '7891000000011'],
    [['', ''], ''],
    // A cEAN mistyped by the supplier: the valid taxed code is the one offered.
    [['7891000000012', '7891000000014'], '7891000000014'],
    [['7891000000011', '96385074'], '96385074'],
    [['7891000000014', '7891000000012'], '7891000000014'],
  ];
  for (const [codes, want] of cases) assert.equal(R.nfeBarcode(...codes), want, codes.join(','));
  const cases2 = [['7891000000014', true], ['7891000000012', false], ['96385074', true], ['036000291452', true],
    ['17891000000012', false], ['789100000001', false], ['123456789', false], ['', false]];
  for (const [code, ok] of cases2) assert.equal(R.gtinValid(code), ok, code);
  assert.equal(R.nfeItemFrom(raw({ cEAN: '7891000000012', cEANTrib: '7891000000014' })).eanOk, true);
  assert.equal(R.nfeItemFrom(raw({ cEAN: '7891000000012', cEANTrib: 'SEM GTIN' })).eanOk, false);
});

test('units, whole quantity and net unit cost of an item', () => {
  const cases = [
    // [label, raw, qty, fractional, cost]
    ['boxes taxed by the unit', { uCom: 'CX', qCom: '2', uTrib: 'UN', qTrib: '24', vProd: '120.00', vDesc: '12.00' }, 24, false, 450],
    ['same unit in another case', { uCom: 'un', qCom: '6', uTrib: 'UN', qTrib: '12', vProd: '30.00' }, 6, false, 500],
    ['no taxed quantity', { uCom: 'CX', qCom: '3', uTrib: 'UN', qTrib: '0', vProd: '30.00' }, 3, false, 1000],
    ['no taxed unit', { uCom: 'CX', qCom: '3', uTrib: '', qTrib: '36', vProd: '30.00' }, 3, false, 1000],
    ['fractional', { qCom: '2,5', qTrib: '2,5', vProd: '25.00' }, 3, true, 1000],
    ['unreadable quantity', { qCom: 'x', qTrib: 'x', vProd: '25.00' }, 0, false, 0],
    ['rounded cost', { qCom: '3', qTrib: '3', vProd: '10.00' }, 3, false, 333],
  ];
  for (const [label, over, qty, fractional, cost] of cases) {
    const it = R.nfeItemFrom(raw(over));
    assert.equal(it.qty, qty, `${label}: quantidade`);
    assert.equal(it.fractional, fractional, `${label}: fracionada`);
    assert.equal(it.cost, cost, `${label}: custo`);
  }
});

// What a unit cost the shop: the net price plus the freight, insurance and
// other charges the invoice apportions to the item and its IPI and ST.
test('the unit cost holds the item\'s freight, insurance, other charges, IPI and ICMS-ST', () => {
  const cases = [
    // [label, over, cost, charges]
    ['freight', { qCom: '10', qTrib: '10', vProd: '100.00', vFrete: '12.00' }, 1120, [['frete', 1200]]],
    ['every charge less the discount', { uCom: 'CX', qCom: '2', uTrib: 'UN', qTrib: '24', vProd: '120.00', vDesc: '12.00',
      vFrete: '6.00', vSeg: '1.20', vOutro: '0.60', vIPI: '5.40', vICMSST: '14.40', vFCPST: '0.72', vII: '' }, 568,
    [['frete', 600], ['seguro', 120], ['outras despesas', 60], ['IPI', 540], ['ICMS-ST', 1440], ['FCP-ST', 72]]],
    ['ST only', { qCom: '6', qTrib: '6', vProd: '51.36', vICMSST: '9.68' }, 1017, [['ICMS-ST', 968]]],
    ['decimal comma', { qCom: '1', qTrib: '1', vProd: '10,00', vIPI: '1,50' }, 1150, [['IPI', 150]]],
  ];
  for (const [label, over, cost, charges] of cases) {
    const it = R.nfeItemFrom(raw(over));
    assert.equal(it.cost, cost, label);
    assert.deepEqual(plain(it.charges).map((c) => [c.label, c.cents]), charges, label);
  }
});

test('an item keeps its texts, lot and expiry cut to a date', () => {
  const it = R.nfeItemFrom(raw({ cProd: ' 77 ', xProd: ' Gin ', cEAN: 'SEM GTIN', cEANTrib: '7891000000011',
    nLote: 'L5', dVal: '2027-06-30T00:00:00-03:00', vProd: '99.90' }));
  assert.deepEqual(plain(it), { cProd: '77', ean: '7891000000011', eanOk: false, charges: [], name: 'Gin', uCom: 'UN', qCom: 1, uTrib: 'UN', qTrib: 1,
    qty: 1, fractional: false, cost: 9990, vProd: 9990, lot: 'L5', exp: '2027-06-30' });
});

test('an expiry that is not a date is left empty', () => {
  for (const [dVal, want] of [['2027-06-30', '2027-06-30'], ['30/06/2027', ''], ['<b>x</b>', ''], ['', '']]) {
    assert.equal(R.nfeItemFrom(raw({ dVal })).exp, want, dVal);
  }
});

test('the invoice: key digits, emission date, supplier document, total and installments', () => {
  const inv = R.nfeInvoiceFrom({ id: 'NFe35261200000000000191550010000001231000001230', nNF: '123', serie: '1',
    dhEmi: '2026-12-10T09:30:00-03:00', CNPJ: '', CPF: '123.456.789-09', xNome: 'Dist. Sul', xFant: 'Sul',
    vNF: '150,00', items: [raw({})],
    dups: [{ nDup: '001', dVenc: '2027-01-10', vDup: '75.00' }, { nDup: '002', dVenc: '2027-02-10', vDup: '0.00' }] });
  assert.equal(inv.chave, '35261200000000000191550010000001231000001230');
  assert.equal(inv.emittedAt, '2026-12-10');
  assert.deepEqual(plain(inv.supplier), { doc: '12345678909', name: 'Dist. Sul', fantasia: 'Sul' });
  assert.equal(inv.total, 15000);
  assert.deepEqual(plain(inv.dups), [{ n: '001', due: '2027-01-10', amount: 7500 }]);
  assert.equal(R.nfeInvoiceFrom({ dEmi: '2026-12-10', items: [raw({})] }).emittedAt, '2026-12-10');
  assert.deepEqual(plain(R.nfeInvoiceFrom({ nNF: '1', items: [] })), { error: 'A nota não tem itens.' });
});

test('matching: learned code first, then barcode, then folded name; never a kit', () => {
  const doc = R.use({
    products: [
      { id: 'k', name: 'Cerveja Puro Malte', barcode: '7891000000011', isKit: true, kit: [{ id: 'a', qty: 2 }] },
      { id: 'a', name: 'Água Mineral 500ml', barcode: '7891000000028' },
      { id: 'b', name: 'cerveja puro-malte', barcode: '7891000000035' },
      { id: 'c', name: 'Vinho', barcode: '' },
      { id: 'u', name: 'Bourbon', barcode: '012345678905' },
      { id: 'x', name: 'Dígito errado', barcode: '0789100001115' },
    ],
    nfeMap: { '111|X9': 'c', '111|GONE': 'deleted' },
  });
  const item = (cProd, ean, name) => ({ cProd, ean, name });
  const cases = [
    ['learned even with another name and code', item('X9', '7891000000028', 'Outro'), '111', 'c'],
    ['learned of another supplier does not apply', item('X9', '', 'Nada'), '222', null],
    ['learned product deleted: barcode', item('GONE', '7891000000028', 'Nada'), '111', 'a'],
    ['barcode of a kit is skipped: folded name', item('', '7891000000011', 'CERVEJA  Puro Malte!'), '111', 'b'],
    ['accents folded', item('', '', 'AGUA MINERAL 500 ML'), '', null],
    ['accents folded, same words', item('', '', 'agua mineral 500ml'), '', 'a'],
    ['empty folded name', item('', '', ' -- '), '', null],
    ['the EAN-13 of a stored UPC-A', item('', '0012345678905', 'Outro'), '', 'u'],
    ['the GTIN-14 of a stored UPC-A', item('', '00012345678905', 'Outro'), '', 'u'],
    ['a wrong check digit keeps its zeros', item('', '789100001115', 'Outro'), '', null],
    ['another leading digit is another number', item('', '10012345678902', 'Outro'), '', null],
  ];
  for (const [label, it, docDigits, want] of cases) {
    const p = R.matchNfeItem(it, docDigits);
    assert.equal(p ? p.id : null, want, label);
  }
  assert.equal(doc.products.length, 6);
});
