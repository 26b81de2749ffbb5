// The payment dialog's Pix panel: what it says without a key or an amount,
// a refused key, and the code it shows and hands to the customer window.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const vm = require('vm');
const { loadTested } = require('../load.js');
const { plain } = require('../pos-load.js');

function panel(settings) {
  const ctx = loadTested(['ui/app/counter/payment-pix.js'], { toast: () => {}, navigator: {}, document: {} }, { unreached: ['db', 'copyText'] });
  ctx.db = { settings: { storeName: 'Adega da Rua', ...settings } };
  return ctx;
}
const customerPay = (ctx) => plain(vm.runInContext('customerPay', ctx));

test('PixPanelHtml: messages instead of a code, each clearing the customer window', () => {
  const cases = [
    // [settings, pending, text shown, class]
    [{}, 1000, 'Para mostrar o QR Code, cadastre a chave Pix em Ajustes.', 'muted'],
    [{ pixKey: '  ' }, 1000, 'Para mostrar o QR Code, cadastre a chave Pix em Ajustes.', 'muted'],
    [{ pixKey: 'loja@example.com' }, 0, 'Digite o valor para gerar o QR Code.', 'muted'],
    [{ pixKey: '123' }, 1000, 'Chave Pix inválida. Use CPF, CNPJ, e-mail, chave aleatória ou telefone com +55.', 'bad'],
    [{ pixKey: 'loja@example.com' }, 100000000000, 'Valor alto demais para o Pix.', 'bad'],
  ];
  for (const [settings, pending, text, cls] of cases) {
    const ctx = panel(settings);
    ctx.setCustomerPay({ code: 'old', amount: 1 });
    assert.equal(ctx.pixPanelHtml(pending), `<p class="${cls}">${ctx.esc(text)}</p>`, text);
    assert.equal(customerPay(ctx), null, text);
  }
});

test('PixPanelHtml: the code for the amount, with the store name standing in for the Pix name', () => {
  const cases = [
    [{ pixKey: 'loja@example.com', pixCity: 'CAMPINAS' }, '5912ADEGA DA RUA6008CAMPINAS'],
    [{ pixKey: 'loja@example.com', pixName: 'JOAO BEBIDAS' }, '5912JOAO BEBIDAS6006BRASIL'],
  ];
  for (const [settings, receiver] of cases) {
    const ctx = panel(settings);
    const html = ctx.pixPanelHtml(1250);
    const code = customerPay(ctx).code;
    assert.equal(code, ctx.pixPayload({ key: 'loja@example.com', name: settings.pixName || 'Adega da Rua',
      city: settings.pixCity }, 1250));
    assert.ok(code.includes('540512.50') && code.includes(receiver), code);
    assert.deepEqual(customerPay(ctx), { code, amount: 1250 });
    assert.ok(html.includes(`value="${ctx.esc(code)}"`), 'copy field');
    assert.ok(html.includes('<svg') && html.includes('width="200"'), 'QR code at 200 px');
    assert.ok(html.includes('R$\u00a012,50 via Pix'), 'amount');
  }
});
