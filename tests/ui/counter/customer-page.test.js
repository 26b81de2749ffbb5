// The customer page: which message it renders (the highest seq, from
// either channel), when it closes itself, and what each screen says.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// The page's element the customer page draws into, and the page around it:
// the page starts at load, draws its welcome there and waits for messages.
function pageAround() {
  const main = { innerHTML: '', querySelector: () => null };
  return {
    main,
    standIns: { document: { getElementById: (id) => (id === 'cliente' ? main : null), addEventListener() {} },
      setInterval: () => 0 },
  };
}

// The customer page over the QR encoder it borrows, or without it.
const page = (withQr = true) => loadTested(['ui/cliente.js'], pageAround().standIns,
  { unreached: withQr ? [] : ['ui/qr.js'] });

test('ClienteStart: the page loaded shows the welcome', () => {
  const { main, standIns } = pageAround();
  loadTested(['ui/cliente.js'], standIns);
  assert.equal(textOf(main.innerHTML), 'Bem-vindo / Aguardando o caixa…');
});
// The screen's text, tags dropped and spaces made plain.
const textOf = (html) => html.replace(/<svg[\s\S]*?<\/svg>/g, '[QR]').replace(/<[^>]+>/g, '|')
  .replace(/\u00a0/g, ' ').split('|').filter((s) => s.trim()).join(' / ');

test('ClienteAccept: the highest seq wins; any numbered message keeps the page alive', () => {
  const P = page();
  const rx = P.clienteReceiver(1000);
  const cases = [
    // [message, at, rendered, lastAt after]
    [{ seq: 5, state: 'idle' }, 1100, true, 1100],
    [{ seq: 5, state: 'idle' }, 1150, false, 1150], // the copy from the other channel
    [{ seq: 4, state: 'cart' }, 1200, false, 1200],
    [{ state: 'cart' }, 1300, false, 1200],
    [{ seq: '9', state: 'cart' }, 1400, false, 1200],
    [{ seq: NaN }, 1450, false, 1200],
    [null, 1500, false, 1200],
    [{ seq: 6, state: 'cart' }, 1600, true, 1600],
  ];
  for (const [m, at, rendered, lastAt] of cases) {
    assert.equal(P.clienteAccept(rx, m, at), rendered, JSON.stringify(m));
    assert.equal(rx.lastAt, lastAt, JSON.stringify(m));
  }
});

test('ClienteSilent: the page goes after more than 15 s without a message', () => {
  const P = page();
  const rx = P.clienteReceiver(0);
  assert.equal(P.clienteSilent(rx, 15000), false);
  assert.equal(P.clienteSilent(rx, 15001), true);
  P.clienteAccept(rx, { seq: 1 }, 14000);
  assert.equal(P.clienteSilent(rx, 29000), false);
  assert.equal(P.clienteSilent(rx, 29001), true);
});

test('ClienteHtml: each screen, with the store name as the header', () => {
  const P = page();
  const cases = [
    [null, 'Bem-vindo / Aguardando o caixa…'],
    [{ store: '', state: 'idle' }, 'Bem-vindo / Bem-vindo! / Pode chamar o próximo cliente'],
    [{ store: 'Adega & Cia', state: 'done', total: 2500, change: 2500 },
      'Adega &amp; Cia / Obrigado! / Total da compra: R$ 25,00 / Troco: R$ 25,00 / Volte sempre'],
    [{ store: 'Adega', state: 'done', total: 2500, change: 0 }, 'Adega / Obrigado! / Total da compra: R$ 25,00 / Volte sempre'],
    [{ store: 'Adega', state: 'cart', items: [{ name: 'Cerveja', qty: 2, free: 0, total: 2000 }],
      subtotal: 2000, discount: 0, fee: 0, service: 0, total: 2000 },
    'Adega / Cerveja / 2 un. / R$ 20,00 / Total / R$ 20,00'],
    [{ store: 'Adega', state: 'cart', items: [{ name: '<b>Gelo</b>', qty: 7, free: 2, total: 2500 }],
      subtotal: 2500, discount: 500, fee: 800, service: 200, total: 3000 },
    'Adega / &lt;b&gt;Gelo&lt;/b&gt; / 2 grátis / 7 un. / R$ 25,00 / Subtotal / R$ 25,00 / Desconto / - R$ 5,00 / ' +
      'Entrega / R$ 8,00 / Serviço / R$ 2,00 / Total / R$ 30,00'],
    [{ store: 'Adega', state: 'pay', items: [], total: 3000, pix: { code: 'PIX-CODE', amount: 3000 } },
      'Adega / [QR] / Pague com Pix / R$ 30,00 / Aponte a câmera do celular ou use o app do seu banco.'],
    [{ store: 'Adega', state: 'pay', items: [], total: 5000, pix: { code: 'PIX-CODE', amount: 3000 } },
      'Adega / [QR] / Pague com Pix / R$ 30,00 / Aponte a câmera do celular ou use o app do seu banco. / ' +
      'Total da compra: R$ 50,00'],
  ];
  for (const [m, want] of cases) {
    assert.equal(textOf(P.clienteHtml(m)), want, JSON.stringify(m));
  }
});

test('ClienteHtml: the newest row is highlighted; the QR holds the code; no encoder, no Pix screen', () => {
  const P = page();
  const items = [{ name: 'A', qty: 1, free: 0, total: 100 }, { name: 'B', qty: 1, free: 0, total: 200 }];
  const html = P.clienteHtml({ state: 'cart', items, total: 300 });
  assert.deepEqual([...html.matchAll(/class="cl-row( cl-new)?"/g)].map((m) => !!m[1]), [false, true]);
  const pay = P.clienteHtml({ state: 'pay', items, total: 300, pix: { code: 'PIX-CODE', amount: 300 } });
  assert.ok(pay.includes(P.qrSvg(P.qrEncode('PIX-CODE'), 480)));
  // A code too long for the encoder leaves the screen without a QR.
  const long = P.clienteHtml({ state: 'pay', items, total: 300, pix: { code: 'x'.repeat(900), amount: 300 } });
  assert.ok(long.includes('Pague com Pix') && !long.includes('<svg'));
  const bare = page(false).clienteHtml({ state: 'pay', items, total: 300, pix: { code: 'PIX-CODE', amount: 300 } });
  assert.ok(bare.includes('cl-list') && !bare.includes('Pague com Pix'));
});
