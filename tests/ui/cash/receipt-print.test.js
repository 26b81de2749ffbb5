// Printing through the hidden frame: one frame at a time, the wait for the
// fonts, and a failing print.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// Names on paths these tests never take.
const UNREACHED = [
  'isRet', 'pad4', 'retGross', 'retDiscount', 'pctText', 'methodName', 'deliveryZoneShown', 'findClient', 'db',
];

// A page with just enough of the DOM for the print frame, and a clock that
// the test moves by hand.
function fakePage({ fonts = 'ready', printThrows = false } = {}) {
  const rec = { printed: [], toasts: [], errors: [], now: 0, timers: [] };
  const body = { children: [], appendChild(el) { this.children.push(el); el.parent = this; } };
  function makeFontSet() {
    if (fonts === 'none') return undefined;
    const never = new Promise(() => {});
    return { ready: fonts === 'never' ? never : Promise.resolve(), load: () => (fonts === 'never' ? never : Promise.resolve([])) };
  }
  function makeFrame() {
    const frame = {
      attrs: {}, style: {}, parent: null, html: '',
      setAttribute(k, v) { this.attrs[k] = v; },
      remove() { const i = body.children.indexOf(this); if (i >= 0) body.children.splice(i, 1); this.parent = null; },
      get isConnected() { return this.parent !== null; },
    };
    frame.contentWindow = {
      focus() {},
      print() {
        if (printThrows) throw new Error('no printer');
        rec.printed.push([frame.html, rec.now]);
      },
    };
    frame.contentDocument = {
      readyState: 'loading', fonts: makeFontSet(), defaultView: frame.contentWindow,
      open() { frame.html = ''; }, write(t) { frame.html += t; }, close() { this.readyState = 'complete'; },
    };
    return frame;
  }
  const document = {
    body,
    createElement: () => makeFrame(),
    getElementById: (id) => body.children.find((el) => el.id === id) || null,
  };
  const ctx = loadTested(['ui/app/cash/print-frame.js', 'ui/app/counter/receipt-html.js'], {
    document, URL, location: { href: 'pdv://localhost/index.html' },
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    console: { error: (e) => rec.errors.push(String(e)) },
    setTimeout: (fn, ms) => { rec.timers.push({ at: rec.now + ms, fn }); },
  }, { unreached: UNREACHED });
  // Runs every timer due within "ms" from now, letting promises settle in between.
  rec.advance = async (ms) => {
    const end = rec.now + ms;
    for (;;) {
      await new Promise(setImmediate);
      rec.timers.sort((a, b) => a.at - b.at);
      if (!rec.timers.length || rec.timers[0].at > end) break;
      const t = rec.timers.shift();
      rec.now = t.at;
      t.fn();
    }
    rec.now = end;
    await new Promise(setImmediate);
  };
  return { ctx, rec, body };
}

test('the document printed: title, absolute fonts sheet, receipt sheet and the markup', async () => {
  const { ctx, rec, body } = fakePage();
  ctx.printReceipt('<div class="rc">Oi</div>');
  assert.equal(body.children.length, 1);
  const frame = body.children[0];
  assert.equal(frame.id, 'print-frame');
  assert.equal(frame.attrs['aria-hidden'], 'true');
  assert.match(frame.style.cssText, /position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden/);
  await rec.advance(1000);
  assert.equal(rec.printed.length, 1);
  assert.equal(rec.printed[0][0], '<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Cupom</title>' +
    `<link rel="stylesheet" href="pdv://localhost/fonts/fonts.css"><style>${ctx.RECEIPT_CSS}</style></head>` +
    '<body style="margin:0;padding:8px"><div class="rc">Oi</div></body></html>');
});

test('the wait before printing', async () => {
  const cases = [['ready', 80], ['none', 80], ['never', 1580]];
  for (const [fonts, at] of cases) {
    const { ctx, rec } = fakePage({ fonts });
    ctx.printReceipt('x');
    await rec.advance(at - 1);
    assert.equal(rec.printed.length, 0, fonts);
    await rec.advance(1);
    assert.deepEqual(rec.printed.map((p) => p[1]), [at], fonts);
  }
});

test('two prints in quick succession: one frame, only the second prints', async () => {
  const { ctx, rec, body } = fakePage({ fonts: 'never' });
  ctx.printReceipt('primeiro');
  await rec.advance(500);
  ctx.printReceipt('segundo');
  assert.equal(body.children.length, 1);
  await rec.advance(3000);
  assert.equal(rec.printed.length, 1);
  assert.match(rec.printed[0][0], /<body[^>]*>segundo</);
  assert.equal(body.children.length, 1, 'the frame stays until the next print');
});

test('a print that throws is logged and told', async () => {
  const { ctx, rec } = fakePage({ printThrows: true });
  ctx.printReceipt('x');
  await rec.advance(100);
  assert.deepEqual(rec.toasts, [['Não foi possível imprimir.', true]]);
  assert.deepEqual(rec.errors, ['Error: no printer']);
});
