// Saving the product form into the document: the order of the checks, the
// new product's record, an edit that keeps what the form does not handle,
// generated barcodes and the margin warning.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadProducts } = require('../products-load.js');

const plain = (v) => JSON.parse(JSON.stringify(v));
const YEAR = 2026;
const FIELDS = { name: 'Caipirinha', barcode: '', category: '', brand: '', cost: '', price: '12,00', wholesalePrice: '',
  wholesaleMin: '', packSize: '1', minStock: '0', lot: '', expiry: '', stock: '0' };
const NO_PROMO = { kind: 'price', active: true, price: '', take: '', pay: '', from: '', to: '', dateFrom: '', dateTo: '',
  days: [] };

// The form as read, with "changes" over a plain new product ("fields"
// merged field by field).
function input(changes = {}) {
  const { fields = {}, ...rest } = changes;
  return { kitOn: false, kitRows: [], promo: NO_PROMO, doseId: '', doseCount: '', ...rest, fields: { ...FIELDS, ...fields } };
}

// A catalogue with a product to edit; "alerts" records the margin checks.
function setup() {
  const alerts = [];
  const cachaca = { id: 'cach', name: 'Cachaça', barcode: '789001', category: 'Destilado', brand: 'X', cost: 1500,
    lastCost: 1400, price: 2500, wholesalePrice: 0, wholesaleMin: 0, packSize: 6, stock: 7, minStock: 2, lot: '',
    expiry: '', isKit: false, kit: [], promo: { kind: 'price', active: true, price: 2000, days: [] },
    dose: { productId: 'dose', count: 15 }, extra: 'kept' };
  const dose = { id: 'dose', name: 'Dose', cost: 100, price: 500, stock: 0 };
  const C = loadProducts({ products: [cachaca, dose], extra: {
    marginAlert: (p, cost, price) => {
      alerts.push([p ? p.id : null, cost, price]);
      return cost * 100 > price * 90 ? { margin: 0.05 } : null;
    },
  } });
  return { C, cachaca, dose, alerts };
}

test('a new product starts from the defaults, with its initial stock and no stock move', () => {
  const { C } = setup();
  const checked = C.checkProductForm(input({ fields: { stock: '5' } }), null, YEAR);
  assert.ok(checked.values, JSON.stringify(checked));
  const done = C.storeProductForm(null, checked.values, true);
  const { id, ...rest } = plain(done.product);
  assert.ok(id);
  assert.deepEqual(rest, { name: 'Caipirinha', barcode: '2000000000015', category: '', brand: '', cost: 0, price: 1200,
    wholesalePrice: 0, wholesaleMin: 0, packSize: 1, stock: 5, minStock: 0, lot: '', expiry: '', isKit: false, kit: [],
    promo: null, dose: null });
  assert.equal(done.generated, '2000000000015');
  assert.equal(C.db.counters.barcode, 1);
  assert.equal(C.db.products.length, 3);
  assert.deepEqual(plain(C.db.stockMoves), []);
});

test('an edit keeps the id, the stock and fields the form does not handle', () => {
  const { C, cachaca } = setup();
  const checked = C.checkProductForm(input({ fields: { name: 'Cachaça Ouro', barcode: '789001', cost: '16,00',
    price: '26,00', packSize: '', stock: '999' } }), cachaca, YEAR);
  const done = C.storeProductForm(cachaca, checked.values, true);
  assert.equal(done.product, cachaca);
  assert.equal(done.generated, '');
  assert.deepEqual([cachaca.id, cachaca.stock, cachaca.lastCost, cachaca.extra], ['cach', 7, 1400, 'kept']);
  assert.deepEqual([cachaca.name, cachaca.cost, cachaca.price, cachaca.packSize, cachaca.promo, cachaca.dose],
    ['Cachaça Ouro', 1600, 2600, 1, null, null]);
  assert.equal(C.db.counters.barcode, 0);
});

test('without the cost field the product keeps its previous cost', () => {
  const { C, cachaca, alerts } = setup();
  const { cost, ...fields } = { ...FIELDS, name: 'Cachaça', barcode: '789001', price: '30,00' };
  assert.equal(cost, '');
  const checked = C.checkProductForm({ ...input(), fields }, cachaca, YEAR);
  C.storeProductForm(cachaca, checked.values, false);
  assert.deepEqual([cachaca.cost, cachaca.price], [1500, 3000]);
  assert.deepEqual(alerts, [], 'no margin talk for someone who may not see costs');
});

test('a barcode another product holds is refused; its own is not', () => {
  const { C, cachaca, dose } = setup();
  dose.barcode = '555';
  assert.deepEqual(plain(C.checkProductForm(input({ fields: { barcode: ' 555 ' } }), cachaca, YEAR)),
    { error: { field: 'barcode', msg: 'Já existe produto com esse código de barras.' } });
  assert.deepEqual(plain(C.checkProductForm(input({ fields: { barcode: '789001' } }), null, YEAR)),
    { error: { field: 'barcode', msg: 'Já existe produto com esse código de barras.' } });
  assert.ok(C.checkProductForm(input({ fields: { barcode: '789001' } }), cachaca, YEAR).values);
  // The same standard number written another way is the same code; another leading digit is another number.
  dose.barcode = '012345678905';
  for (const [code, taken] of [['12345678905', true], ['00012345678905', true], ['1012345678905', false]]) {
    const r = C.checkProductForm(input({ fields: { barcode: code } }), cachaca, YEAR);
    assert.equal(!!r.error, taken, code);
  }
  assert.equal(C.db.counters.barcode, 0);
});

test('the checks run in order: fields, promotion, dose, barcode', () => {
  const { C, cachaca, dose } = setup();
  dose.barcode = '555';
  const badPromo = { ...NO_PROMO, kind: 'bundle', take: '3', pay: '3' };
  const all = { fields: { barcode: '555', minStock: 'x' }, promo: badPromo, doseId: 'dose', doseCount: '' };
  assert.equal(C.checkProductForm(input(all), cachaca, YEAR).error.field, 'minStock');
  assert.deepEqual(plain(C.checkProductForm(input({ ...all, fields: { barcode: '555' } }), cachaca, YEAR).error),
    { field: '', msg: 'O "pague" deve ser pelo menos 1 e menor que o "leve".' });
  assert.equal(C.checkProductForm(input({ ...all, fields: { barcode: '555' }, promo: NO_PROMO }), cachaca, YEAR)
    .error.field, 'doseCount');
  assert.equal(C.checkProductForm(input({ fields: { barcode: '555' } }), cachaca, YEAR).error.field, 'barcode');
  assert.equal(C.db.products.length, 2);
});

test('a kit keeps its lines and never a dose; unticked it keeps no lines', () => {
  const { C, cachaca } = setup();
  const rows = [{ id: 'cach', qty: '2' }, { id: '', qty: '1' }];
  const kit = C.checkProductForm(input({ kitOn: true, kitRows: rows, doseId: 'dose', doseCount: '' }), null, YEAR);
  assert.deepEqual(plain([kit.values.isKit, kit.values.kit, kit.values.dose]), [true, [{ id: 'cach', qty: 2 }], null]);
  const plainOne = C.checkProductForm(input({ kitRows: rows, doseId: 'dose', doseCount: '15' }), cachaca, YEAR);
  assert.deepEqual(plain([plainOne.values.isKit, plainOne.values.kit, plainOne.values.dose]),
    [false, [], { productId: 'dose', count: 15 }]);
});

test('the margin check runs for a product with a cost, against its previous cost', () => {
  const { C, cachaca, alerts } = setup();
  const edit = C.checkProductForm(input({ fields: { barcode: '789001', cost: '24,00', price: '25,00' } }), cachaca, YEAR);
  const costBefore = cachaca.cost;
  const done = C.storeProductForm(cachaca, edit.values, true);
  assert.deepEqual(alerts, [['cach', 2400, 2500]]);
  assert.equal(costBefore, 1500);
  assert.deepEqual(plain(done.alert), { margin: 0.05 });

  const fresh = C.checkProductForm(input({ fields: { cost: '1,00' } }), null, YEAR);
  assert.equal(C.storeProductForm(null, fresh.values, true).alert, null);
  assert.deepEqual(alerts[1], [null, 100, 1200]);

  const noCost = C.checkProductForm(input(), null, YEAR);
  C.storeProductForm(null, noCost.values, true);
  const kit = C.checkProductForm(input({ fields: { cost: '5,00' }, kitOn: true, kitRows: [{ id: 'cach', qty: '1' }] }),
    null, YEAR);
  C.storeProductForm(null, kit.values, true);
  assert.equal(alerts.length, 2);
});

test('without the cost right the margin is not checked', () => {
  const C = loadProducts();
  const checked = C.checkProductForm(input({ fields: { cost: '11,90' } }), null, YEAR);
  assert.equal(C.storeProductForm(null, checked.values, false).alert, null);
});

test('the sample catalogue: eight products, one lot due and one expired', () => {
  const C = loadProducts();
  const now = new Date(2026, 11, 15, 10, 0).getTime();
  const list = plain(C.prodDemoList(now));
  assert.equal(list.length, 8);
  assert.equal(new Set(list.map((p) => p.id)).size, 8);
  const row = (p) => [p.name, p.barcode, p.category, p.cost, p.price, p.wholesalePrice, p.wholesaleMin, p.packSize,
    p.stock, p.minStock];
  assert.deepEqual([list[0], list[1], list[6]].map(row), [
    ['Cerveja Lata 350ml', '7891000000011', 'Cerveja', 270, 450, 380, 12, 12, 96, 24],
    ['Cerveja Long Neck 355ml', '7891000000028', 'Cerveja', 340, 650, 520, 6, 24, 48, 12],
    ['Gelo 5kg', '7891000000073', 'Outros', 400, 1000, 0, 0, 1, 25, 5]]);
  assert.deepEqual(list.map((p) => [p.lot, p.expiry]).filter(([lot]) => lot), [['L2026A', '2027-01-04'],
    ['VX90', '2026-12-12']]);
  assert.deepEqual([list[0].lot, list[4].lot], ['L2026A', 'VX90']);
  assert.ok(list.every((p) => p.isKit === false && p.promo === null && p.dose === null && p.brand === ''));
});
