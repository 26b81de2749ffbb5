// The catalogue's indexes stay exact: after each change made the way the
// screens make it, every lookup, search and stock figure equals the one
// worked out from the rule over the whole catalogue.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('vm');
const { loadStock } = require('../stock-load.js');

function product(i, more = {}) {
  return { id: `p${i}`, name: `Produto ${['Cerveja', 'Água', 'Vinho', 'Licor'][i % 4]} ${i % 7}`, barcode: `789${i}`,
    category: ['Cervejas', 'Águas', 'Vinhos', ''][i % 4], brand: i % 3 ? 'Serra' : '', stock: i % 5, minStock: 2,
    cost: 100 + i, price: 500 + i, ...more };
}

function shop() {
  let seq = 0;
  const P = loadStock();
  P.uid = () => `m${++seq}`;
  const products = [];
  for (let i = 0; i < 40; i++) products.push(product(i));
  // A sign that sorts before the letters by name but after them as plain text.
  products.push({ id: 'til', name: 'Produto ~ Especial', barcode: '', stock: 9, minStock: 0 });
  products.push({ id: 'dose', name: 'Dose de Cachaça', barcode: '', stock: 0, minStock: 3 });
  products.push({ id: 'garrafa', name: 'Cachaça 1L', barcode: '7000', stock: 2, dose: { productId: 'dose', count: 20 } });
  products.push({ id: 'kit', name: 'Kit Churrasco', barcode: '8000', isKit: true,
    kit: [{ id: 'p1', qty: 2 }, { id: 'p2', qty: 1 }] });
  P.db = { products, stockMoves: [], sales: [], settings: {} };
  // The save bridge tells the indexes of every change.
  P.save = () => P.productsChanged();
  return P;
}

const norm = (v) => String(v ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
const collator = new Intl.Collator('pt-BR');
const byName = (a, b) => collator.compare(String(a.name ?? ''), String(b.name ?? ''));

// The search ranking, product by product over the whole catalogue.
function ruleScore(p, raw, t, tokens, digits) {
  const code = String(p.barcode ?? '');
  if (code !== '' && code === raw) return 1000;
  if (digits && code.startsWith(raw)) return 600;
  if (digits && code.includes(raw)) return 500;
  const name = norm(p.name);
  const hay = `${name} ${norm(p.category)} ${norm(p.brand)}`;
  if (!tokens.every((k) => hay.includes(k))) return 0;
  if (name.startsWith(t)) return 400;
  const words = name.split(/[\s\-/.,()]+/).filter(Boolean);
  if (tokens.every((k) => words.some((w) => w.startsWith(k)))) return 300;
  if (tokens.every((k) => name.includes(k))) return 200;
  return 100;
}

function ruleSearch(products, term) {
  const raw = String(term).trim();
  const t = norm(raw);
  if (!t) return products.slice().sort(byName);
  const tokens = t.split(/\s+/).filter(Boolean);
  const digits = /^\d+$/.test(raw);
  return products.map((p) => ({ p, s: ruleScore(p, raw, t, tokens, digits) })).filter((x) => x.s > 0)
    .sort((a, b) => b.s - a.s || byName(a.p, b.p)).map((x) => x.p);
}

function ruleBottle(products, p) {
  const kit = (b) => b.isKit === true && Array.isArray(b.kit) && b.kit.length > 0;
  return products.find((b) => b !== p && b.id !== p.id && !kit(b) && b.dose && b.dose.productId === p.id &&
    Number(b.dose.count) > 0) || null;
}

const TERMS = ['', 'cerveja', 'agua', 'produto 3', 'ce 1', '789', '7891', '78910', 'serra', 'cachaca', 'novo', '9999'];

function assertExact(P, label) {
  const products = P.db.products;
  const ids = (list) => Array.from(list, (p) => p.id);
  const codes = new Set(products.map((p) => String(p.barcode ?? '')).concat(['789', '7000', 'nada', '']));
  for (const p of products) {
    assert.equal(P.findProduct(p.id), products.find((x) => x.id === p.id), `${label}: findProduct ${p.id}`);
    const bottle = ruleBottle(products, p);
    assert.equal(P.bottleOfDose(p), bottle, `${label}: bottleOfDose ${p.id}`);
    const closed = bottle ? Math.max(0, Number(bottle.stock) || 0) * Number(bottle.dose.count) : 0;
    assert.equal(P.potentialDoses(p), closed, `${label}: potentialDoses ${p.id}`);
  }
  assert.equal(P.findProduct('gone'), undefined, `${label}: unknown id`);
  for (const code of codes) {
    const want = code === '' ? undefined : products.find((p) => String(p.barcode ?? '') === code);
    assert.equal(P.productByCode(code), want, `${label}: productByCode ${code}`);
  }
  for (const term of TERMS) {
    const want = ruleSearch(products, term);
    assert.deepEqual(ids(P.searchProducts(term)), ids(want), `${label}: searchProducts "${term}"`);
    const top = P.searchTop(term, 5);
    assert.deepEqual([top.count, ids(top.list)], [want.length, ids(want.slice(0, 5))], `${label}: searchTop "${term}"`);
  }
  const subset = products.filter((p, i) => i % 3 === 0);
  assert.deepEqual(ids(P.productsByName(subset)), ids(subset.slice().sort(byName)), `${label}: productsByName`);
  const low = products.filter((p) => {
    const b = ruleBottle(products, p);
    const closed = b ? Math.max(0, Number(b.stock) || 0) * Number(b.dose.count) : 0;
    return P.stockAvail(p) + closed <= (Number(p.minStock) || 0);
  });
  assert.deepEqual(ids(products.filter(P.isLowStock)), ids(low), `${label}: below the minimum`);
}

const CHANGES = [
  ['a sale takes stock', (P) => {
    P.applyStockDelta(P.findProduct('p3'), -2, { type: 'venda', note: 'Venda #1' });
    P.applyStockDelta(P.findProduct('kit'), -1, { type: 'venda', note: 'Venda #1' });
  }],
  ['a return puts stock back', (P) => P.applyStockDelta(P.findProduct('p3'), 1, { type: 'estorno', note: 'Devolução' })],
  ['import adds products at the end', (P) => P.db.products.push(product(100, { name: 'Água Tônica' }), product(101))],
  ['undoing an import puts other records in the same places', (P) => {
    const i = P.db.products.findIndex((p) => p.id === 'p100');
    P.db.products[i] = product(100, { name: 'Novo Nome', barcode: '55501' });
  }],
  ['a barcode edited in place', (P) => {
    P.findProduct('p5').barcode = '9999';
    P.findProduct('p6').barcode = '';
  }],
  ['two products given the same code: the first one keeps it', (P) => { P.findProduct('p9').barcode = '7891'; }],
  ['a product renamed', (P) => { P.findProduct('p7').name = 'Aguardente Novo'; }],
  ['a product deleted from the screen', (P) => { P.db.products = P.db.products.filter((p) => p.id !== 'p2'); }],
  ['one deleted and one added, the count unchanged', (P) => {
    P.db.products.splice(P.db.products.findIndex((p) => p.id === 'p4'), 1);
    P.db.products.push(product(200, { name: 'Cerveja Nova', barcode: '7894' }));
  }],
  ['a second package set up for the dose, and the first turned into a kit', (P) => {
    P.db.products.push({ id: 'caixa', name: 'Cachaça caixa', barcode: '', stock: 1, dose: { productId: 'dose', count: 12 } });
    const first = P.findProduct('garrafa');
    first.isKit = true;
    first.kit = [{ id: 'p1', qty: 1 }];
  }],
  ['a package opening into itself', (P) => { P.findProduct('caixa').dose = { productId: 'caixa', count: 2 }; }],
  ['a dose link moved in place', (P) => { P.findProduct('caixa').dose.productId = 'dose'; }],
  ['a dose count set to none in place', (P) => { P.findProduct('caixa').dose.count = 0; }],
  ['a kit emptied in place', (P) => { P.findProduct('garrafa').kit.length = 0; }],
  ['the document loaded again', (P) => { P.db = JSON.parse(JSON.stringify(P.db)); }],
];

test('CatalogueIndexes: every figure matches the whole-catalogue rule after each change', () => {
  const P = shop();
  assertExact(P, 'start');
  for (const [label, change] of CHANGES) {
    change(P);
    P.save();
    assertExact(P, label);
  }
});

test('CatalogueIndexes: a lookup never answers a product that left its place, even before the save', () => {
  const P = shop();
  assertExact(P, 'start');
  const cases = [
    ['product replaced by another record', (db) => { db.products[3] = product(300, { barcode: '7893' }); }],
    ['barcode taken away', (db) => { db.products[8].barcode = 'x8'; }],
  ];
  for (const [label, change] of cases) {
    change(P.db);
    assert.equal(P.findProduct('p3'), P.db.products.find((p) => p.id === 'p3'), `${label}: findProduct`);
    assert.equal(P.productByCode('7893'), P.db.products.find((p) => p.barcode === '7893'), `${label}: 7893`);
    assert.equal(P.productByCode('7898'), P.db.products.find((p) => p.barcode === '7898'), `${label}: 7898`);
  }
});

test('NewestMoves: the first ones of a stable sort, newest first', () => {
  const P = shop();
  const moves = [5, 9, 1, 9, 0, 'x', 7, 9, 3].map((at, i) => ({ id: `m${i}`, at }));
  const want = moves.slice().sort((a, b) => (Number(b.at) || 0) - (Number(a.at) || 0));
  for (const max of [0, 1, 3, 8, 9, 20, Infinity]) {
    assert.deepEqual(Array.from(P.newestMoves(moves, max), (m) => m.id), want.slice(0, max).map((m) => m.id), `max ${max}`);
  }
});

// A search whose text extends the one before narrows from what that one
// found; whatever happened to the catalogue in between, unsaved edits
// included, it must find what the rule finds.
const NARROWED = [
  ['letters, nothing changed', () => {}, 'ce', () => {}, 'cerv'],
  ['a blank and a second word', () => {}, 'produto', () => {}, 'produto c'],
  ['digits, nothing changed', () => {}, '78', () => {}, '7891'],
  ['a barcode that is the longer text, on a product the shorter one left out',
    (P) => { P.findProduct('p5').barcode = 'zq1'; }, 'zq', () => {}, 'zq1'],
  ['a product renamed into the finds without a save', () => {}, 'cerv',
    (P) => { P.findProduct('p2').name = 'Cerveja Escura'; }, 'cerve'],
  ['a product renamed out of the finds without a save', () => {}, 'cerv',
    (P) => { P.findProduct('p0').name = 'Água'; }, 'cerve'],
  ['a barcode edited in place to the longer code', () => {}, '789',
    (P) => { P.findProduct('p2').barcode = '5789'; P.findProduct('p3').barcode = '78930'; }, '7893'],
  ['a category edited in place', () => {}, 'vinh', (P) => { P.findProduct('p1').category = 'Vinhos'; }, 'vinho'],
  ['a product added at the end', () => {}, 'ce', (P) => P.db.products.push(product(90, { name: 'Cerveja Nova' })), 'cer'],
  ['a product deleted', () => {}, 'ag', (P) => { P.db.products = P.db.products.filter((p) => p.id !== 'p1'); }, 'agu'],
  ['one deleted and one added in place, the count unchanged', () => {}, 'produto', (P) => {
    P.db.products.splice(1, 1);
    P.db.products.push(product(91, { name: 'Produto Água 9' }));
  }, 'produto a'],
  // Equal names are ordered by their place in the catalogue.
  ['the catalogue reordered in place', () => {}, 'pro', (P) => { P.db.products.reverse(); }, 'prod'],
  ['the document loaded again', () => {}, 'vi', (P) => { P.db = JSON.parse(JSON.stringify(P.db)); }, 'vin'],
];

test('CatalogueIndexes: a search that extends the last one finds what the rule finds', () => {
  for (const [label, setup, first, change, second] of NARROWED) {
    const P = shop();
    setup(P);
    P.save();
    P.searchTop(first, 5);
    change(P);
    const want = ruleSearch(P.db.products, second).map((p) => p.id);
    const top = P.searchTop(second, 5);
    assert.deepEqual([top.count, Array.from(top.list, (p) => p.id)], [want.length, want.slice(0, 5)], `${label}: searchTop`);
    assert.deepEqual(Array.from(P.searchProducts(second), (p) => p.id), want, `${label}: searchProducts`);
  }
});

// The maps built over the catalogue, as the page holds them.
const builtIndexes = (P) => [vm.runInContext('productIndexCache', P), vm.runInContext('doseSourceCache', P)];

test('CatalogueIndexes: a save that changes no id, code or dose link keeps the indexes built', () => {
  const P = shop();
  const look = () => {
    P.productByCode('7893');
    P.bottleOfDose(P.findProduct('dose'));
  };
  look();
  const kept = [
    ['a sale takes stock', () => P.applyStockDelta(P.findProduct('p3'), -2, { type: 'venda', note: 'Venda #1' })],
    ['a price and a name edited', () => Object.assign(P.findProduct('p4'), { price: 999, name: 'Outro' })],
    ['a dose record replaced by an equal one', () => {
      const b = P.findProduct('garrafa');
      b.dose = { ...b.dose };
    }],
  ];
  for (const [label, change] of kept) {
    const before = builtIndexes(P);
    change();
    P.save();
    look();
    assert.deepEqual(builtIndexes(P).map((ix, i) => ix === before[i]), [true, true], label);
    assertExact(P, label);
  }
  const before = builtIndexes(P);
  P.findProduct('p5').barcode = '123';
  P.save();
  look();
  assert.notEqual(builtIndexes(P)[0], before[0], 'a code edited builds them again');
  assert.equal(P.productByCode('123'), P.findProduct('p5'));
});

// The code index made ahead of the reads, in slices between which the
// screens change the catalogue as they do: once the slices are done a
// read finds the index ready and builds nothing, and it answers as the
// rule does; a read before they are done builds it at once and they stop.
test('CatalogueIndexes: the code index made ahead in slices is exact, and a read then builds nothing', () => {
  const P = shop();
  for (let i = 0; i < 700; i++) P.db.products.push(product(1000 + i));
  const timers = [];
  let clock = 0;
  P.setTimeout = (fn) => timers.push(fn);
  // Each look at the clock takes 4 ms: a slice walks 256 products.
  P.performance = {
    now() {
      clock += 4;
      return clock;
    },
  };
  const slice = () => {
    const fn = timers.shift();
    if (fn) fn();
  };
  const allSlices = () => {
    for (let n = 0; timers.length > 0; n++) {
      assert.ok(n < 100, 'the slices end');
      slice();
    }
  };
  const ready = () => vm.runInContext('productIndexReady()', P);
  const built = () => vm.runInContext('productIndexCache', P);
  P.prepareProductIndex();
  slice();
  assert.equal(ready(), false, 'one slice does not walk the whole catalogue');
  allSlices();
  assert.equal(ready(), true, 'the catalogue as loaded');
  // Before each change, the slices are set walking: checking the index
  // after a save, or building it for a catalogue put in place of the old;
  // the change then comes between two slices. Last, a code edited in place
  // where either walk has been already.
  const walks = [['checking', () => {}], ['building', () => { P.db.products = P.db.products.slice(); }]];
  const edit = () => { P.findProduct('p6').barcode = `6${P.findProduct('p6').barcode}`; };
  const changes = [...CHANGES, ['a code edited where the slices have been', edit], ['the same code edited again', edit]];
  changes.forEach(([label, change], n) => {
    const [walk, setOff] = walks[n % 2];
    setOff();
    P.save();
    P.prepareProductIndex();
    slice();
    assert.equal(ready(), false, `${label}: the slices are ${walk}`);
    change(P);
    P.save();
    allSlices();
    P.prepareProductIndex();
    allSlices();
    assert.equal(ready(), true, `${label}: ready`);
    const before = built();
    for (const p of P.db.products) {
      const code = String(p.barcode ?? '');
      if (code !== '') assert.equal(P.productByCode(code), P.db.products.find((x) => String(x.barcode ?? '') === code), `${label}: ${code}`);
    }
    assert.equal(built(), before, `${label}: the reads built nothing`);
    assertExact(P, label);
  });
  P.findProduct('p5').barcode = '4521';
  P.save();
  P.prepareProductIndex();
  slice();
  assert.equal(P.productByCode('4521'), P.findProduct('p5'), 'a read before the slices are done');
  slice();
  assert.deepEqual([timers.length, ready()], [0, true], 'the slices stop once a read built the index');
});

// One number written as UPC-A, EAN-13, GTIN-14 or with the leading zeros a
// spreadsheet dropped finds the one product; no zero is taken off a code
// that is no standard number.
test('ProductByCode: the forms of one barcode number find the same product, never another', () => {
  const P = shop();
  P.db.products.push(
    { id: 'upc', name: 'Importada', barcode: '012345678905' },
    { id: 'ean0', name: 'Nacional', barcode: '0789100001116' },
    { id: 'gtin', name: 'Caixa', barcode: '00789100002229' },
    { id: 'case', name: 'Fardo', barcode: '17891000011116' },
    { id: 'short', name: 'Interno', barcode: '0123' },
    { id: 'ean8', name: 'Bala', barcode: '01234565' },
    { id: 'wrong', name: 'Digito errado', barcode: '0789100001115' },
    { id: 'twinA', name: 'Par A', barcode: '789100003332' },
    { id: 'twinB', name: 'Par B', barcode: '0789100003332' },
  );
  P.save();
  const found = [
    ['012345678905', 'upc'], ['0012345678905', 'upc'], ['00012345678905', 'upc'], ['12345678905', 'upc'],
    ['0789100001116', 'ean0'], ['789100001116', 'ean0'], ['00789100001116', 'ean0'],
    ['00789100002229', 'gtin'], ['0789100002229', 'gtin'], ['789100002229', 'gtin'],
    ['17891000011116', 'case'], ['0123', 'short'], ['01234565', 'ean8'], ['0789100001115', 'wrong'],
    // Each twin by its own form; a third form names both, so neither.
    ['789100003332', 'twinA'], ['0789100003332', 'twinB'],
  ];
  for (const [code, id] of found) assert.equal((P.productByCode(code) || {}).id, id, code);
  const none = [
    '00789100003332', '7891000011116', // a third twin form; the case without its leading 1
    '123', '00123', '1234565', '001234565', '00000001234565', // short codes and an EAN-8 keep their zeros
    '789100001115', '00789100001115', // a wrong check digit is no standard number
    '1012345678905', '000789100001116', // another leading digit; more than 14 digits
  ];
  for (const code of none) assert.equal(P.productByCode(code), undefined, code);
});
