// Opening the payment and finishing a cart into a numbered sale: the record
// and its lines, stock moves, the exchange's return, audit, save, the
// receipt, the drawer pulse and the cart left for the next sale.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('vm');
const { loadPay, emptyDoc } = require('../pay-load.js');
const { plain } = require('../pos-load.js');

const NOW = 1765800000000;
const METHODS = {
  dinheiro: { id: 'dinheiro', kind: 'dinheiro', fee: 0, days: 0 },
  pix: { id: 'pix', kind: 'outro', fee: 0, days: 0 },
  credito: { id: 'credito', kind: 'credito', fee: 0, days: 30 },
};

function shop(products, extra = {}) {
  const doc = emptyDoc();
  doc.products = products;
  doc.counters = { sale: 41, barcode: 0 };
  doc.users = [{ id: 'u1', name: 'Ana', role: 'admin', commissionPct: 2 }];
  Object.assign(doc, extra);
  const P = loadPay(doc);
  vm.runInContext(`Date.now = () => ${NOW};`, P);
  return P;
}

// The dialog state for the cart as it stands: "listed" payments and
// "pending" centavos in the field of method "m".
function state(P, m, pending, listed = [], typed = {}) {
  const calc = P.cartCalc(P.cart, P.db.settings, P.currentUser);
  const credit = P.cartCredit(calc.total);
  return {
    calc, credit, payments: [...P.initialPayments(credit), ...listed], m: METHODS[m], pending,
    installmentsRaw: typed.inst || '1', feeRaw: typed.fee || '',
  };
}

// Lets the host's answer to the flush arrive.
const answered = () => new Promise((resolve) => setImmediate(resolve));

const beer = () => ({ id: 'b', name: 'Cerveja', price: 1000, cost: 600, stock: 20 });

test('PaymentBlock: the checks before the dialog opens, in order', () => {
  const cases = [
    // [cart changes, doc changes, result]
    [{ items: [] }, {}, { msg: '' }],
    [{ discountRaw: '10%' }, { user: 'operador' }, { msg: 'Desconto acima do seu limite (5%).' }],
    [{ delivery: true, address: '  ' }, {}, { msg: 'Informe o endereço da entrega.' }],
    [{ delivery: true, address: 'Rua A, 1', dphone: '(11) 9999' }, {},
      { msg: 'WhatsApp do cliente incompleto: DDD + número (ou deixe vazio).' }],
    [{ delivery: true, address: 'Rua A, 1', dphone: '' }, {}, null],
    [{ delivery: false, address: '', dphone: '12' }, {}, null],
    [{}, { closed: true }, { msg: 'Abra o caixa para vender.' }],
    [{ exchange: { saleId: 'gone', number: 3, qty: {}, credit: 100 } }, {},
      { msg: 'A venda da troca não foi encontrada. Troca cancelada.', drop: true }],
    [{ exchange: { saleId: 'v1', number: 3, qty: {}, credit: 100 } }, {}, null],
  ];
  for (const [cartChanges, docChanges, want] of cases) {
    const P = shop([beer()], { sales: [{ id: 'v1', number: 3 }] });
    if (docChanges.user) P.currentUser = { id: 'op', role: docChanges.user };
    if (docChanges.closed) P.db.sessions[0].closedAt = 5;
    Object.assign(P.cart, { items: [{ id: 'b', qty: 2 }] }, cartChanges);
    assert.deepEqual(plain(P.paymentBlock(P.cartCalc(P.cart, P.db.settings, P.currentUser))), want, JSON.stringify(cartChanges));
  }
});

test('FinishSale: a cash sale with change becomes sale #42 with its stock move', async () => {
  const P = shop([beer()], { clients: [{ id: 'c1', name: 'Rita' }] });
  Object.assign(P.cart, { items: [{ id: 'b', qty: 3 }], clientId: 'c1', discountRaw: '5,00', nick: 'x' });
  const sale = P.finishSale(state(P, 'dinheiro', 5000));
  assert.deepEqual(plain(sale), {
    id: 'id1', number: 42, at: NOW, sessionId: 's1',
    items: [{ productId: 'b', name: 'Cerveja', cost: 600, qty: 3, price: 1000 }],
    subtotal: 3000, discount: 500, fee: 0, service: 0, servicePct: 0, total: 2500,
    payments: [{ method: 'dinheiro', amount: 5000, installments: 1, feePct: 0 }],
    change: 2500, delivery: null, clientId: 'c1', userId: 'u1', commissionPct: 2,
  });
  assert.deepEqual(Object.keys(sale), ['id', 'number', 'at', 'sessionId', 'items', 'subtotal', 'discount',
    'fee', 'service', 'servicePct', 'total', 'payments', 'change', 'delivery', 'clientId', 'userId', 'commissionPct']);
  assert.equal(P.db.sales.at(-1), sale);
  assert.equal(P.db.counters.sale, 42);
  assert.equal(P.db.products[0].stock, 17);
  assert.deepEqual(plain(P.db.stockMoves), [{ id: 'id2', productId: 'b', qty: -3, type: 'venda', cost: 600,
    note: 'Venda #42', at: NOW, saleId: 'id1' }]);
  assert.deepEqual(P.rec.audits, ['Venda #42 finalizada (R$\u00a025,00)']);
  assert.ok(P.rec.saves >= 1 && P.rec.flushes === 1);
  assert.deepEqual(P.rec.receipts, [], 'the receipt waits for the host');
  await answered();
  assert.deepEqual(P.rec.receipts, [[42, true]]);
  assert.deepEqual(plain(vm.runInContext('customerThanks', P)), { total: 2500, change: 2500, until: NOW + 9000 });
  assert.deepEqual(plain(P.cart), { ...plain(P.emptyCart()), clientId: 'c1' });
});

test('FinishSale: a bundle line is stored as paid and free units; stock takes all', () => {
  const P = shop([{ id: 'g', name: 'Gelo', price: 500, cost: 200, stock: 10,
    promo: { kind: 'bundle', take: 3, pay: 2 } }]);
  P.cart.items = [{ id: 'g', qty: 7 }];
  const sale = P.finishSale(state(P, 'pix', 2500));
  assert.deepEqual(plain(sale.items), [
    { productId: 'g', name: 'Gelo', cost: 200, listPrice: 500, qty: 5, price: 500, promo: true },
    { productId: 'g', name: 'Gelo', cost: 200, listPrice: 500, qty: 2, price: 0, promo: true, free: true },
  ]);
  assert.equal(sale.subtotal, 2500);
  assert.equal(sale.items.reduce((t, l) => t + l.qty * l.price, 0), sale.subtotal);
  assert.equal(P.db.products[0].stock, 3);
  assert.deepEqual(plain(P.db.stockMoves.map((m) => m.qty)), [-7]);
});

test('FinishSale: a split card and cash sale keeps instalments, fee and settlement days', () => {
  const P = shop([beer()]);
  P.cart.items = [{ id: 'b', qty: 10 }];
  const listed = [{ method: 'dinheiro', amount: 2000, installments: 1, feePct: 0 }];
  const sale = P.finishSale(state(P, 'credito', 9000, listed, { inst: '6', fee: '3,5' }));
  assert.deepEqual(plain(sale.payments), [
    { method: 'dinheiro', amount: 2000, installments: 1, feePct: 0 },
    { method: 'credito', amount: 9000, installments: 6, feePct: 3.5, days: 30 },
  ]);
  assert.equal(sale.change, 1000);
});

test('FinishSale: a kit takes its components out, one move each', () => {
  const P = shop([
    { id: 'w', name: 'Whisky', price: 9000, cost: 5000, stock: 4 },
    { id: 'e', name: 'Energético', price: 900, cost: 400, stock: 12 },
    { id: 'k', name: 'Combo', price: 12000, isKit: true, kit: [{ id: 'w', qty: 1 }, { id: 'e', qty: 4 }] },
  ]);
  P.cart.items = [{ id: 'k', qty: 2 }];
  const sale = P.finishSale(state(P, 'dinheiro', 24000));
  assert.equal(sale.items[0].cost, 6600);
  assert.deepEqual(P.db.products.map((p) => p.stock), [2, 4, undefined]);
  assert.deepEqual(plain(P.db.stockMoves.map((m) => [m.productId, m.qty, m.note])),
    [['w', -2, 'Venda #42'], ['e', -8, 'Venda #42']]);
});

test('FinishSale: refused when the payment does not cover the total, and nothing changes', () => {
  const cases = [['dinheiro', 999], ['pix', 1500]];
  for (const [m, pending] of cases) {
    const P = shop([beer()]);
    P.cart.items = [{ id: 'b', qty: 1 }];
    assert.equal(P.finishSale(state(P, m, pending)), null, m);
    assert.deepEqual(P.rec.toasts, [['Valor insuficiente para concluir.', true]], m);
    assert.deepEqual([P.db.sales.length, P.db.counters.sale, P.db.products[0].stock, P.cart.items.length],
      [0, 41, 20, 1], m);
  }
});

test('NextSaleNumber: the counter goes first; a counter behind the stored sales never repeats one', () => {
  const cases = [
    // [counters, stored numbers, next]
    [{ sale: 41 }, [40, 41], 42],
    [{ sale: 0 }, [], 1],
    [{ barcode: 3 }, [], 1],
    [{ sale: 'x' }, [7], 8],
    [{ sale: 2 }, [9, 5], 10],
    [null, [], 1],
  ];
  for (const [counters, numbers, next] of cases) {
    const P = shop([], { counters, sales: numbers.map((number) => ({ id: `v${number}`, number })) });
    assert.equal(P.nextSaleNumber(), next, JSON.stringify([counters, numbers]));
    assert.equal(P.db.counters.sale, next);
  }
});

test('FinishSale: an exchange records the return first and pays with the credit', () => {
  const source = { id: 'v7', number: 7, items: [{ productId: 'b', qty: 8, price: 1000 }] };
  const cases = [
    // [credit, new units, return payments, sale payments, exch, pending cash]
    [8000, 5, [{ method: 'troca', amount: -5000 }, { method: 'dinheiro', amount: -3000 }],
      [{ method: 'troca', amount: 5000 }], { of: 'v7', ofNumber: 7, back: 3000 }, 0],
    [3000, 5, [{ method: 'troca', amount: -3000 }],
      [{ method: 'troca', amount: 3000 }, { method: 'dinheiro', amount: 2000, installments: 1, feePct: 0 }],
      { of: 'v7', ofNumber: 7 }, 2000],
  ];
  for (const [credit, units, retPayments, payments, exch, pending] of cases) {
    const P = shop([beer()], { sales: [source] });
    P.fns.registerReturn = (sale, qty, o) => {
      P.db.counters.sale += 1;
      P.db.sales.push({ id: 'r1', number: P.db.counters.sale, ret: { of: sale.id } });
      return true;
    };
    P.cart.items = [{ id: 'b', qty: units }];
    P.cart.exchange = { saleId: 'v7', number: 7, qty: { 0: 8 }, toStock: true, reason: 'defeito', credit };
    const sale = P.finishSale(state(P, 'dinheiro', pending));
    const tag = `credit ${credit}`;
    const [name, src, qty, opts] = P.rec.named[0];
    assert.deepEqual([name, src.id, plain(qty)], ['registerReturn', 'v7', { 0: 8 }], tag);
    assert.deepEqual(plain(opts), { reason: 'Troca: defeito', toStock: true, amount: credit, payments: retPayments,
      exchange: true, silent: true }, tag);
    assert.equal(sale.number, 43, tag);
    assert.equal(sale.total, 5000, tag);
    assert.deepEqual(plain(sale.payments), payments, tag);
    assert.deepEqual(plain(sale.exch), exch, tag);
    assert.equal(sale.change, 0, tag);
    assert.deepEqual(P.rec.audits, [`Venda #43 finalizada (R$\u00a050,00) · troca da venda #7, crédito ${
      credit === 8000 ? 'R$\u00a080,00' : 'R$\u00a030,00'}`], tag);
    assert.equal(P.cart.exchange, null, tag);
  }
});

test('FinishSale: a refused exchange return stops the sale', () => {
  const P = shop([beer()], { sales: [{ id: 'v7', number: 7 }] });
  P.fns.registerReturn = () => false;
  P.cart.items = [{ id: 'b', qty: 1 }];
  P.cart.exchange = { saleId: 'v7', number: 7, qty: { 0: 1 }, toStock: true, reason: 'x', credit: 1000 };
  assert.equal(P.finishSale(state(P, 'dinheiro', 0)), null);
  assert.deepEqual([P.db.sales.length, P.db.counters.sale, P.db.products[0].stock], [1, 41, 20]);
  assert.notEqual(P.cart.exchange, null);
});

test('FinishSale: the drawer opens after cash only when asked and a printer is set', async () => {
  const cases = [
    // [settings, method, pulses]
    [{ drawerAuto: true, thermalPrinter: 'EPSON' }, 'dinheiro', ['auto']],
    [{ drawerAuto: true, thermalPrinter: '' }, 'dinheiro', []],
    [{ drawerAuto: false, thermalPrinter: 'EPSON' }, 'dinheiro', []],
    [{ drawerAuto: true, thermalPrinter: 'EPSON' }, 'pix', []],
    [{ thermalPrinter: 'EPSON' }, 'dinheiro', []],
    // Cash the courier collects at the door never reaches the counter's
    // drawer; a delivery paid in cash at the counter does.
    [{ drawerAuto: true, thermalPrinter: 'EPSON' }, 'dinheiro', [], { delivery: true, address: 'Rua A, 1', cod: true }],
    [{ drawerAuto: true, thermalPrinter: 'EPSON' }, 'dinheiro', ['auto'], { delivery: true, address: 'Rua A, 1' }],
  ];
  for (const [settings, m, pulses, cart = {}] of cases) {
    const P = shop([beer()], { settings });
    Object.assign(P.cart, cart);
    P.cart.items = [{ id: 'b', qty: 1 }];
    P.finishSale(state(P, m, 1000));
    await answered();
    assert.deepEqual(P.rec.drawer, pulses, JSON.stringify([settings, m]));
  }
});

test('FinishSale: a delivery and a table', async () => {
  const P = shop([beer()]);
  Object.assign(P.cart, { items: [{ id: 'b', qty: 1 }], delivery: true, address: ' Rua A, 10 ', feeRaw: '7,00',
    cod: true, table: 4 });
  const sale = P.finishSale(state(P, 'dinheiro', 2000));
  assert.deepEqual(plain(sale.delivery), { address: 'Rua A, 10', status: 'pendente', cod: true });
  assert.deepEqual([sale.fee, sale.total, sale.change, sale.table], [700, 1700, 300, 4]);
  await answered();
  assert.deepEqual(P.rec.receipts, [[42, true]]);
  assert.deepEqual([P.cart.delivery, P.cart.address, P.cart.cod, P.cart.table], [false, '', false, 0]);

  const Q = shop([beer()]);
  Q.fns.deliveryAddress = () => 'Rua B, 2 - Centro';
  Q.fns.deliveryExtras = () => ({ zoneId: 'z1', zone: 'Centro', phone: '11999998888' });
  Object.assign(Q.cart, { items: [{ id: 'b', qty: 1 }], delivery: true, address: 'Rua B, 2' });
  assert.deepEqual(plain(Q.finishSale(state(Q, 'pix', 1000)).delivery),
    { address: 'Rua B, 2 - Centro', status: 'pendente', zoneId: 'z1', zone: 'Centro', phone: '11999998888' });
});

// The save bridge's answer to a refused sale: the stored document, without
// the sale, comes back in place of the page's, and the send is false.
function refusedSave(P) {
  const stored = JSON.parse(JSON.stringify(P.db));
  stored.sales = stored.sales.slice(0, -1);
  stored.counters.sale -= 1;
  return Promise.resolve().then(() => {
    P.db = Object.assign(P.db, stored);
    return false;
  });
}

test('FinishSale: a refused sale shows no receipt and gives the cart back; an unstored one says so', async () => {
  const refused = shop([beer()]);
  refused.flushSave = () => refusedSave(refused);
  refused.cart.items = [{ id: 'b', qty: 2 }];
  refused.cart.discountRaw = '3,00';
  refused.finishSale(state(refused, 'dinheiro', 2000));
  assert.equal(refused.cart.items.length, 0);
  await answered();
  assert.deepEqual(refused.rec.receipts, []);
  assert.deepEqual([plain(refused.cart.items), refused.cart.discountRaw], [[{ id: 'b', qty: 2 }], '3,00']);
  assert.deepEqual(refused.rec.drawer, []);
  assert.deepEqual(refused.rec.places, ['A venda voltou para o carrinho para ser corrigida.']);
  assert.deepEqual(refused.rec.audits.slice(1), [], 'the number is given again: no gap to note');

  const failed = shop([beer()], { settings: { drawerAuto: true, thermalPrinter: 'EPSON' } });
  failed.flushSave = () => Promise.resolve(false);
  vm.runInContext("var lastSaveOutcome = 'failed';", failed);
  let marked = 0;
  failed.markSaleUnstored = () => { marked++; };
  failed.cart.items = [{ id: 'b', qty: 1 }];
  failed.finishSale(state(failed, 'dinheiro', 1000));
  await answered();
  assert.deepEqual(failed.rec.receipts, [[42, true]]);
  assert.equal(marked, 1);
  assert.deepEqual(failed.rec.drawer, ['auto'], 'the money is in the drawer either way');
  assert.equal(failed.cart.items.length, 0);
});

// The host answering late for a sale, once the counter went on to the next
// one: its receipt would replace the next sale's dialog and read as if that
// one were concluded.
test('FinishSale: a late answer never replaces what the counter does next', async () => {
  const cases = [
    // [what the counter does when the answer comes, stored, toast]
    ['payment of the next sale open', true, ['Venda nº 0042 gravada (R$\u00a010,00). Comprovante em Última venda (F7).', false]],
    ['next sale rung up', true, ['Venda nº 0042 gravada (R$\u00a010,00). Comprovante em Última venda (F7).', false]],
    ['next product searched', false,
      ['Venda nº 0042 ainda NÃO gravada: o sistema tenta gravar de novo sozinho; não feche o programa.', true]],
  ];
  for (const [doing, stored, want] of cases) {
    const P = shop([beer()], { settings: { drawerAuto: true, thermalPrinter: 'EPSON' } });
    P.flushSave = () => Promise.resolve(stored);
    vm.runInContext(`var lastSaveOutcome = ${JSON.stringify(stored ? 'saved' : 'failed')};`, P);
    P.cart.items = [{ id: 'b', qty: 1 }];
    P.finishSale(state(P, 'dinheiro', 1000));
    if (doing.startsWith('payment')) P.modalOpen = () => true;
    else if (doing.startsWith('next sale')) P.cart.items = [{ id: 'b', qty: 2 }];
    else vm.runInContext("pdvQuery = 'cerv';", P);
    await answered();
    assert.deepEqual(P.rec.receipts, [], doing);
    assert.deepEqual(P.rec.toasts.at(-1), want, doing);
    assert.deepEqual(P.rec.drawer, ['auto'], `${doing}: the money is in the drawer`);
  }
});

test('FinishSale: a refusal that comes back over the next customer\'s cart leaves that cart alone', async () => {
  const P = shop([beer(), { id: 'g', name: 'Gelo', price: 1500, cost: 500, stock: 10 }]);
  P.flushSave = () => refusedSave(P);
  P.cart.items = [{ id: 'g', qty: 1 }];
  P.cart.discountRaw = '50%';
  P.finishSale(state(P, 'dinheiro', 750));
  // The next customer is rung up before the host answers.
  P.cart.items = [{ id: 'b', qty: 1 }];
  await answered();
  assert.deepEqual(plain(P.cart.items), [{ id: 'b', qty: 1 }], 'the next cart stays as it is');
  assert.equal(P.cart.discountRaw, '');
  assert.deepEqual(plain(P.db.heldSales.map((h) => [h.label, h.items, h.discountRaw])),
    [['Venda recusada', [{ id: 'g', qty: 1 }], '50%']]);
  assert.match(P.rec.places[0], /guardada como a comanda "Venda recusada"/);
  assert.deepEqual(P.rec.receipts, []);
});

test('FinishSale: a refused tab that was being served is held again under its own record, not twice', async () => {
  const P = shop([beer(), { id: 'g', name: 'Gelo', price: 1500, cost: 500, stock: 10 }]);
  P.db.heldSales = [{ id: 'tab1', at: 1, userId: '', label: 'Mesa 3', table: 3, items: [{ id: 'g', qty: 2 }],
    inService: true }];
  const before = JSON.parse(JSON.stringify(P.db));
  P.flushSave = () => Promise.resolve().then(() => {
    P.db = Object.assign(P.db, JSON.parse(JSON.stringify(before)));
    return false;
  });
  Object.assign(P.cart, { items: [{ id: 'g', qty: 2 }], heldId: 'tab1', table: 3 });
  P.finishSale(state(P, 'dinheiro', 3000));
  P.cart.items = [{ id: 'b', qty: 1 }];
  P.cart.heldId = '';
  P.cart.table = 0;
  await answered();
  assert.deepEqual(plain(P.db.heldSales.map((h) => [h.id, h.table, h.items, !!h.inService])),
    [['tab1', 3, [{ id: 'g', qty: 2 }], false]]);
});

test('FinishSale: a refused number that a later sale passed is noted as a gap in the audit log', async () => {
  const P = shop([beer()]);
  // The next sale took number 43 before the refusal of 42 arrived.
  P.flushSave = () => Promise.resolve().then(() => {
    P.db.sales = P.db.sales.filter((s) => s.number !== 42);
    P.db.sales.push({ id: 'later', number: 43 });
    return false;
  });
  P.cart.items = [{ id: 'b', qty: 1 }];
  P.finishSale(state(P, 'dinheiro', 1000));
  await answered();
  assert.equal(P.rec.audits.at(-1), 'Venda #42 recusada pelo banco de dados: o número #42 ficou sem venda');
});
