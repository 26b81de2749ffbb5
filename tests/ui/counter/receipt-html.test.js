// The receipt markup of sales, returns, exchanges and cancellations.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReceipts, plainText, rows } = require('../receipt-load.js');

const AT = new Date(2026, 11, 14, 21, 5).getTime();

function sale(over = {}) {
  return {
    id: 's1', number: 7, at: AT, items: [{ productId: 'p1', name: 'Cerveja Lata', cost: 400, qty: 2, price: 799 }],
    subtotal: 1598, discount: 0, fee: 0, service: 0, servicePct: 0, total: 1598,
    payments: [{ method: 'dinheiro', amount: 2000, installments: 1, feePct: 0 }], change: 402,
    delivery: null, clientId: '', userId: 'u1', commissionPct: 0, ...over,
  };
}

test('receipt head: store, padded number, date, table and exchange source', () => {
  const ctx = loadReceipts();
  const cases = [
    [sale(), 'Venda nº 0007'],
    [sale({ number: 12345 }), 'Venda nº 12345'],
    [sale({ number: 8, exch: { of: 's0', ofNumber: 4 } }), 'Venda nº 0008 · TROCA da venda nº 0004'],
    [sale({ number: 9, ret: { of: 's0', ofNumber: 42, lines: [] } }), 'DEVOLUÇÃO nº 0009 (venda nº 0042)'],
  ];
  for (const [s, head] of cases) {
    const html = ctx.receiptHtml(s);
    assert.ok(html.startsWith(`<style>${ctx.RECEIPT_CSS}</style><div class="rc">`));
    assert.ok(html.includes(`<div class="meta">${head}<br>${ctx.fmtDate(AT)}</div>`), head);
    assert.ok(html.includes('<div class="store">Adega Teste</div>'));
  }
  assert.ok(ctx.receiptHtml(sale({ table: 3 })).includes('<div class="meta">Mesa 3</div>'));
  assert.ok(!ctx.receiptHtml(sale()).includes('Mesa'));
});

test('receipt lines and totals of a sale with every charge', () => {
  const ctx = loadReceipts({ clients: [{ id: 'c1', name: 'Joana' }] });
  const s = sale({
    items: [{ name: 'Cerveja Lata', qty: 3, price: 500 }, { name: 'Cerveja Lata', qty: 1, price: 0, free: true }],
    subtotal: 1500, discount: 150, fee: 500, service: 135, servicePct: 10, total: 1985, change: 15,
    payments: [{ method: 'credito', amount: 1000, installments: 3, feePct: 3.5 }, { method: 'dinheiro', amount: 1000 }],
    clientId: 'c1', delivery: { address: 'Rua A, 10 - Centro', status: 'pendente', zone: 'Centro', deliverer: 'Zé', cod: true },
  });
  const html = ctx.receiptHtml(s);
  assert.ok(html.includes('<div class="item">Cerveja Lata (grátis)<div class="row">'));
  assert.deepEqual(rows(html), [
    ['3 x R$ 5,00', 'R$ 15,00'],
    ['1 x R$ 0,00', 'R$ 0,00'],
    ['Subtotal', 'R$ 15,00'],
    ['Desconto', '- R$ 1,50'],
    ['Taxa de entrega', 'R$ 5,00'],
    ['Taxa de serviço (10%)', 'R$ 1,35'],
    ['Crédito 3x (taxa 3,5%)', 'R$ 10,00'],
    ['Dinheiro', 'R$ 10,00'],
    ['Troco', 'R$ 0,15'],
    ['Cliente', 'Joana'],
    ['Entrega', 'Rua A, 10 - Centro\nEntregador: Zé\nPagamento na entrega'],
  ]);
  assert.match(plainText(html), /TOTAL R\$ 19,85/);
  assert.match(plainText(html), /Obrigado pela preferência\.\nBeba com moderação\.$/);
});

test('a plain sale has no optional rows and no stamp', () => {
  const ctx = loadReceipts();
  const html = ctx.receiptHtml(sale({ change: 0, payments: [{ method: 'pix', amount: 1598, installments: 1 }] }));
  assert.deepEqual(rows(html).map((r) => r[0]), ['2 x R$ 7,99', 'Subtotal', 'PIX']);
  assert.ok(!html.includes('class="stamp"'));
});

test('a return shows its lines, the unrefunded discount share and the return foot', () => {
  const ctx = loadReceipts();
  // 1 × R$ 10,00 returned from a sale with 10 % off: R$ 9,00 back.
  const ret = sale({
    number: 9, items: [{ name: 'Vinho', qty: -1, price: 1000 }], subtotal: -900, total: -900, change: 0,
    payments: [{ method: 'dinheiro', amount: -900 }], ret: { of: 's0', ofNumber: 8, lines: [{ i: 0, qty: 1 }] },
  });
  const html = ctx.receiptHtml(ret);
  assert.deepEqual(rows(html), [
    ['-1 x R$ 10,00', '-R$ 10,00'],
    ['Subtotal', '-R$ 10,00'],
    ['Desconto proporcional', '+R$ 1,00'],
    ['Dinheiro', '-R$ 9,00'],
  ]);
  assert.match(plainText(html), /TOTAL -R\$ 9,00/);
  assert.match(plainText(html), /Devolução registrada\.$/);
  // Without a discount share there is no such row.
  const whole = { ...ret, subtotal: -1000, total: -1000 };
  assert.ok(!ctx.receiptHtml(whole).includes('Desconto proporcional'));
});

test('an exchange sale shows the credit used and the cash handed back', () => {
  const ctx = loadReceipts();
  const html = ctx.receiptHtml(sale({
    exch: { of: 's0', ofNumber: 4, back: 3000 }, total: 5000, subtotal: 5000, change: 0,
    items: [{ name: 'Whisky', qty: 1, price: 5000 }], payments: [{ method: 'troca', amount: 5000 }],
  }));
  assert.deepEqual(rows(html).slice(2), [['Crédito de troca', 'R$ 50,00'], ['Devolvido em dinheiro', 'R$ 30,00']]);
});

test('a canceled sale carries the stamp; a deleted client is left out', () => {
  const ctx = loadReceipts({ clients: [] });
  const html = ctx.receiptHtml(sale({ canceled: true, clientId: 'gone' }));
  assert.ok(html.includes('<br><span class="stamp">CANCELADA</span></div>'));
  assert.ok(!rows(html).some((r) => r[0] === 'Cliente'));
});

test('every text from the data is escaped', () => {
  const ctx = loadReceipts({
    settings: { storeName: '<img src=x onerror=alert(1)>' }, clients: [{ id: 'c1', name: 'Ana "<b>"' }],
  });
  const html = ctx.receiptHtml(sale({
    clientId: 'c1', table: '<i>', items: [{ name: 'A & B <script>', qty: 1, price: 100 }],
    delivery: { address: '<u>Rua</u>', zone: "D'Ouro", deliverer: '<s>', cod: false },
  }));
  const body = html.replace(/<style>[\s\S]*?<\/style>/, '');
  assert.ok(!/<(img|script|b|i|u|s)[\s>]/.test(body), body);
  for (const t of ['&lt;img src=x onerror=alert(1)&gt;', 'A &amp; B &lt;script&gt;', 'Ana &quot;&lt;b&gt;&quot;',
    '&lt;u&gt;Rua&lt;/u&gt; · D&#39;Ouro', 'Entregador: &lt;s&gt;', 'Mesa &lt;i&gt;']) {
    assert.ok(body.includes(t), t);
  }
});

test('the fonts sheet is addressed absolutely, against the page', () => {
  const { loadTested } = require('../load.js');
  // Names on paths these tests never take.
  const UNREACHED = [
    'esc', 'isRet', 'pad4', 'fmtDate', 'brl', 'retGross', 'retDiscount', 'pctText', 'methodName',
    'deliveryZoneShown', 'findClient', 'db',
  ];
  const ctx = loadTested(['ui/app/counter/receipt-html.js'], { location: { href: 'pdv://localhost/index.html' }, URL },
    { unreached: UNREACHED });
  assert.equal(ctx.FONTS_CSS_URL, 'pdv://localhost/fonts/fonts.css');
});
