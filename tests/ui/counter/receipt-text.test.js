// The chat text of receipts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadReceipts } = require('../receipt-load.js');

const AT = new Date(2026, 11, 14, 21, 5).getTime();
const nb = (s) => s.replace(/\u00a0/g, ' ');

test('receipt text of sales and returns', () => {
  const ctx = loadReceipts();
  const when = ctx.fmtDate(AT);
  const cases = [
    {
      name: 'a sale with every charge, canceled (the text carries no mark of it)',
      sale: {
        number: 7, at: AT, canceled: true,
        items: [{ name: 'Cerveja', qty: 3, price: 500, cost: 321 }, { name: 'Cerveja', qty: 1, price: 0, free: true }],
        subtotal: 1500, discount: 150, fee: 500, service: 135, servicePct: 10, total: 1985, change: 15,
        payments: [{ method: 'credito', amount: 1000, installments: 3, feePct: 3.5 }, { method: 'dinheiro', amount: 1000 }],
      },
      want: ['*Adega Teste*', 'Venda nº 0007', when, '', '3 x Cerveja: R$ 15,00', '1 x Cerveja (grátis): R$ 0,00', '',
        'Desconto: -R$ 1,50', 'Taxa de entrega: R$ 5,00', 'Taxa de serviço: R$ 1,35', '*Total: R$ 19,85*',
        'Crédito: R$ 10,00', 'Dinheiro: R$ 10,00', 'Troco: R$ 0,15', '', 'Obrigado pela preferência!'],
    },
    {
      name: 'a return with its discount share',
      sale: {
        number: 9, at: AT, items: [{ name: 'Vinho', qty: -1, price: 1000 }], subtotal: -900, discount: 0, fee: 0,
        service: 0, total: -900, change: 0, payments: [{ method: 'dinheiro', amount: -900 }], ret: { ofNumber: 8 },
      },
      want: ['*Adega Teste*', 'Devolução nº 0009 (venda nº 0008)', when, '', '1 x Vinho: -R$ 10,00', '',
        'Desconto proporcional: +R$ 1,00', '*Total: -R$ 9,00*', 'Dinheiro: -R$ 9,00', '', 'Devolução registrada.'],
    },
    {
      name: 'an exchange sale handing cash back',
      sale: {
        number: 12345, at: AT, items: [{ name: 'Whisky', qty: 1, price: 5000 }], subtotal: 5000, discount: 0,
        fee: 0, service: 0, total: 5000, change: 0, payments: [{ method: 'troca', amount: 5000 }],
        exch: { ofNumber: 4, back: 3000 },
      },
      want: ['*Adega Teste*', 'Venda nº 12345', when, '', '1 x Whisky: R$ 50,00', '', '*Total: R$ 50,00*',
        'Crédito de troca: R$ 50,00', 'Devolvido em dinheiro: R$ 30,00', '', 'Obrigado pela preferência!'],
    },
  ];
  for (const c of cases) assert.deepEqual(nb(ctx.receiptText(c.sale)).split('\n'), c.want, c.name);
});

test('a shop without a name signs as "Loja"', () => {
  for (const storeName of ['', '   ', undefined]) {
    const ctx = loadReceipts({ settings: { storeName } });
    const t = ctx.receiptText({ number: 1, at: AT, items: [], total: 0, payments: [] });
    assert.equal(t.split('\n')[0], '*Loja*');
  }
});

test('a receipt too long for the chat keeps its head, totals, payments and closing, and shortens the items', () => {
  const ctx = loadReceipts();
  const items = (n) => Array.from({ length: n }, (_, i) => ({ name: `Cerveja Long Neck Puro Malte ${i + 1}`, qty: 2, price: 799 }));
  const sale = (n) => ({ number: 42, at: AT, items: items(n), subtotal: n * 1598, discount: 100, fee: 700, service: 0,
    total: n * 1598 + 600, change: 400, payments: [{ method: 'pix', amount: 1000 }, { method: 'dinheiro', amount: n * 1598 }] });
  const lineOf = (it) => `${it.qty} x ${it.name}: ${nb(ctx.brl(it.qty * it.price))}`;
  for (const n of [1, 20, 31, 60, 400]) {
    const text = nb(ctx.receiptText(sale(n)));
    const lines = text.split('\n');
    const tail = lines.slice(lines.indexOf('Desconto: -R$ 1,00') - 1);
    assert.deepEqual(lines.slice(0, 4), ['*Adega Teste*', 'Venda nº 0042', ctx.fmtDate(AT), ''], `${n}: head`);
    assert.deepEqual(tail.slice(-5), [nb(`PIX: ${ctx.brl(1000)}`), nb(`Dinheiro: ${ctx.brl(n * 1598)}`),
      'Troco: R$ 4,00', '', 'Obrigado pela preferência!'], `${n}: payments and closing`);
    assert.ok(tail.includes(nb(`*Total: ${ctx.brl(n * 1598 + 600)}*`)), `${n}: total`);
    assert.ok(text.length <= 1500, `${n}: ${text.length} characters`);
    const shown = lines.slice(4, lines.length - tail.length);
    const full = items(n).map(lineOf);
    if (shown.length === n) {
      assert.deepEqual(shown, full, `${n}: every item`);
      continue;
    }
    const k = shown.length - 1;
    assert.deepEqual(shown.slice(0, k), full.slice(0, k), `${n}: the first items in order`);
    assert.equal(shown[k], `… e mais ${n - k} itens`, `${n}: the count of the rest`);
    const oneMore = text.length + full[k].length + 1 + String(n - k - 1).length - String(n - k).length;
    assert.ok(oneMore > 1500, `${n}: as many items as fit`);
  }
});
