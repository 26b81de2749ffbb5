// The product form's plain fields: what is read from the typed texts and
// every refusal with its text and the field it marks.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadProducts } = require('../products-load.js');

const C = loadProducts();
const plain = (v) => JSON.parse(JSON.stringify(v));
const YEAR = 2026;

// A form that passes every check; each case changes some fields.
const OK = {
  name: ' Cerveja Lata ', barcode: ' 789 ', category: ' Cerveja ', brand: ' Ambev ', cost: '2,70', price: '4,50',
  wholesalePrice: '3,80', wholesaleMin: '12', packSize: '12', minStock: '24', lot: ' L1 ', expiry: '2027-01-31',
  stock: '96',
};

function problem(changes, isNew = true) {
  const raw = { ...OK, ...changes };
  return plain(C.productFieldProblem(raw, C.readProductFields(raw, 0), isNew, YEAR));
}

test('readProductFields trims the texts and reads money and counts', () => {
  assert.deepEqual(plain(C.readProductFields(OK, 0)), {
    name: 'Cerveja Lata', barcode: '789', category: 'Cerveja', brand: 'Ambev', cost: 270, price: 450,
    wholesalePrice: 380, wholesaleMin: 12, packSize: 12, stock: 96, minStock: 24, lot: 'L1', expiry: '2027-01-31',
  });
  const blank = plain(C.readProductFields({ name: 'X', price: '1,00', cost: '', wholesalePrice: '', wholesaleMin: '',
    packSize: '', minStock: '', stock: '' }, 0));
  assert.deepEqual([blank.cost, blank.wholesalePrice, blank.wholesaleMin, blank.packSize, blank.minStock, blank.stock],
    [0, 0, 0, 1, 0, 0]);
});

test('a hidden cost field keeps the product its cost', () => {
  const { cost, ...rest } = OK;
  assert.equal(cost, '2,70');
  assert.equal(C.readProductFields(rest, 555).cost, 555);
  assert.equal(C.readProductFields(rest, undefined).cost, 0);
  assert.equal(C.readProductFields({ ...OK, cost: '' }, 555).cost, 0);
});

test('accepted forms have no problem', () => {
  const cases = [
    {},
    { wholesalePrice: '', wholesaleMin: '' },
    { wholesalePrice: '', wholesaleMin: '5' },
    { packSize: '', minStock: '', stock: '', expiry: '' },
    { wholesaleMin: '9999', packSize: '999', minStock: '99999', stock: '999999' },
    { minStock: '0', stock: '0', wholesaleMin: '0', wholesalePrice: '' },
    { price: '999.999,99', cost: '999.999,99', wholesalePrice: '' },
    { expiry: '2000-01-01' },
    { expiry: '2046-12-31' },
  ];
  for (const c of cases) assert.equal(problem(c), null, JSON.stringify(c));
});

test('each refusal names its field and says why', () => {
  const cases = [
    [{ name: '   ' }, 'name', 'Informe o nome.'],
    [{ name: '', price: '' }, 'name', 'Informe o nome.'],
    [{ price: '' }, 'price', 'Informe o preço de varejo.'],
    [{ price: '0,00' }, 'price', 'Informe o preço de varejo.'],
    [{ price: '1.000.000,00' }, 'price', 'Valor alto demais. Confira os zeros.'],
    [{ cost: '1.000.000,00' }, 'cost', 'Valor alto demais. Confira os zeros.'],
    [{ price: '1.000.000,00', cost: '1.000.000,00' }, 'price', 'Valor alto demais. Confira os zeros.'],
    [{ wholesalePrice: '4,50' }, 'wholesalePrice', 'O preço de atacado deve ser menor que o de varejo.'],
    [{ wholesalePrice: '5,00' }, 'wholesalePrice', 'O preço de atacado deve ser menor que o de varejo.'],
    [{ wholesaleMin: '' }, 'wholesaleMin', 'Informe a partir de quantas unidades vale o atacado.'],
    [{ wholesaleMin: '0' }, 'wholesaleMin', 'Informe a partir de quantas unidades vale o atacado.'],
    [{ wholesaleMin: 'doze' }, 'wholesaleMin', 'Informe a partir de quantas unidades vale o atacado.'],
    [{ wholesaleMin: '2.5' }, 'wholesaleMin', 'Atacado a partir de: use um número inteiro de 0 a 9.999.'],
    [{ wholesaleMin: '10000' }, 'wholesaleMin', 'Atacado a partir de: use um número inteiro de 0 a 9.999.'],
    [{ wholesalePrice: '', wholesaleMin: '-1' }, 'wholesaleMin',
      'Atacado a partir de: use um número inteiro de 0 a 9.999.'],
    [{ packSize: '0' }, 'packSize', 'Unidades por caixa: use um número inteiro de 1 a 999.'],
    [{ packSize: '1000' }, 'packSize', 'Unidades por caixa: use um número inteiro de 1 a 999.'],
    [{ packSize: '6 un' }, 'packSize', 'Unidades por caixa: use um número inteiro de 1 a 999.'],
    [{ minStock: '-1' }, 'minStock', 'Estoque mínimo: use um número inteiro de 0 a 99.999.'],
    [{ minStock: '100000' }, 'minStock', 'Estoque mínimo: use um número inteiro de 0 a 99.999.'],
    [{ minStock: '1,5' }, 'minStock', 'Estoque mínimo: use um número inteiro de 0 a 99.999.'],
    [{ stock: '1000000' }, 'stock', 'Estoque inicial: use um número inteiro de 0 a 999.999.'],
    [{ stock: '-5' }, 'stock', 'Estoque inicial: use um número inteiro de 0 a 999.999.'],
    [{ expiry: '1999-12-31' }, 'expiry', 'Validade com ano estranho. Confira a data.'],
    [{ expiry: '2047-01-01' }, 'expiry', 'Validade com ano estranho. Confira a data.'],
    [{ expiry: '+020260-01-01' }, 'expiry', 'Validade com ano estranho. Confira a data.'],
  ];
  for (const [changes, field, msg] of cases) {
    assert.deepEqual(problem(changes), { field, msg }, JSON.stringify(changes));
  }
});

test('the initial stock is only checked for a new product', () => {
  assert.equal(problem({ stock: 'muito' }, false), null);
  assert.equal(problem({ stock: 'muito' }, true).field, 'stock');
});
