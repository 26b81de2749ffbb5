// The day's summary for the owner's chat, with and without the cost act,
// and on a day without sales.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDash, emptyDoc, at, NOW, plainText } = require('../dash-load.js');

function shopDoc() {
  const doc = emptyDoc();
  doc.products = [{ id: 'p1', name: 'Cerveja', stock: 1, minStock: 6 }, { id: 'p2', name: 'Gelo', stock: 0 },
    { id: 'p3', name: 'Vinho', stock: 40, minStock: 2 }];
  doc.payables = [{ id: 'b', amount: 12000, due: '2026-12-14', paidAt: null }];
  const line = (productId, name, qty, price, cost) => ({ productId, name, qty, price, cost });
  doc.sales = [
    { id: 'y', at: at(13, 10), total: 5000, payments: [] },
    { id: 'a', number: 1, at: at(14, 9), total: 6000, discount: 0, change: 0, payments: [{ method: 'pix', amount: 6000 }],
      items: [line('p1', 'Cerveja', 4, 500, 250), line('p3', 'Vinho', 1, 4000, 2000)] },
    { id: 'b', number: 2, at: at(14, 10), total: 2000, discount: 0, change: 500, payments: [{ method: 'dinheiro', amount: 2500 }],
      items: [line('p2', 'Gelo', 2, 1000, 400)] },
    { id: 'c', number: 3, at: at(14, 11), total: 900, canceled: true, canceledAt: at(14, 12), payments: [] },
  ];
  return doc;
}

test('DayWhatsAppText: the full summary for a manager with the cost act', () => {
  const doc = shopDoc();
  const d = loadDash(doc, { id: 'g', role: 'gerente' });
  const f = d.dashFigures(doc, NOW);
  assert.equal(plainText(d.dayWhatsAppText(f, d.db.settings.storeName, true, d.methodName)), [
    '*Adega do Teste* — resumo de 14/12/2026', '',
    'Vendas: 2 · Faturamento: R$ 80,00', 'Ticket médio: R$ 40,00', 'Lucro bruto: R$ 42,00 (53%)',
    'Sobre ontem (até a mesma hora): +60%', '',
    '*Como pagaram*', 'PIX: R$ 60,00', 'Dinheiro: R$ 20,00', '',
    '*Mais vendidos*', '4 x Cerveja', '2 x Gelo', '1 x Vinho', '',
    'Vendas canceladas: 1 · R$ 9,00', 'Contas que vencem hoje: 1 · R$ 120,00', 'Estoque baixo: 2 item(ns) — Cerveja, Gelo',
  ].join('\n'));
  // Without the cost act there is no profit line.
  assert.ok(!d.dayWhatsAppText(f, '', false, d.methodName).includes('Lucro bruto'));
  assert.ok(d.dayWhatsAppText(f, '', false, d.methodName).startsWith('*Loja* — resumo de 14/12/2026'));
});

test('DayWhatsAppText: no sales, and more than five low products named only by count', () => {
  const doc = emptyDoc();
  doc.products = ['A', 'B', 'C', 'D', 'E', 'F'].map((name) => ({ id: name, name, stock: 0 }));
  const d = loadDash(doc);
  const f = d.dashFigures(doc, at(14, 5, 59));
  assert.equal(plainText(d.dayWhatsAppText(f, 'Bar', true, d.methodName)),
    '*Bar* — resumo de 13/12/2026\n\nAinda não houve vendas.\n\nEstoque baixo: 6 item(ns)');
  doc.products.pop();
  assert.ok(d.dayWhatsAppText(d.dashFigures(doc, NOW), 'Bar', true, d.methodName).endsWith('5 item(ns) — A, B, C, D, E'));
});
