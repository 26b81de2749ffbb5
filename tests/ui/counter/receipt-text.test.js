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
