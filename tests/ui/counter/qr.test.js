// QR encoder against two independent oracles: the qrcode package builds the
// same symbol module for module, and jsQR reads our own SVG drawing back.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const QRCode = require('qrcode');
const jsQR = require('jsqr');
const { loadTested } = require('../load.js');

const qr = loadTested(['ui/qr.js']);

// Deterministic pseudo-random generator, so a failure can be replayed.
function rng(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s * 1664525 + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

// A text of exactly "n" UTF-8 bytes: printable ASCII, with some two- and
// three-byte characters when "multi" is set.
function textOfBytes(n, rand, multi) {
  let out = '';
  let left = n;
  while (left > 0) {
    const r = rand();
    if (multi && left >= 3 && r < 0.2) { out += '€'; left -= 3; continue; }
    if (multi && left >= 2 && r < 0.4) { out += 'ç'; left -= 2; continue; }
    out += String.fromCharCode(32 + Math.floor(rand() * 95));
    left -= 1;
  }
  return out;
}

function sameAsQrcode(q, text) {
  const ref = QRCode.create([{ data: Buffer.from(text, 'utf8'), mode: 'byte' }], {
    version: q.version, errorCorrectionLevel: 'M', maskPattern: q.mask,
  });
  assert.equal(ref.modules.size, q.size);
  for (let y = 0; y < q.size; y++) {
    for (let x = 0; x < q.size; x++) {
      if (!!ref.modules.get(y, x) !== q.modules[y][x]) return `módulo (${x}, ${y}) difere`;
    }
  }
  return '';
}

// Rasterises the SVG's own rectangles (quiet zone included), 3 px a module.
function decodeSvg(svg) {
  const n = Number(/viewBox="0 0 (\d+) \1"/.exec(svg)[1]);
  const scale = 3;
  const w = n * scale;
  const px = new Uint8ClampedArray(w * w * 4).fill(255);
  const d = /<path fill="#000" d="([^"]*)"/.exec(svg)[1];
  for (const m of d.matchAll(/M(\d+) (\d+)h(\d+)v1h-\3z/g)) {
    const [x0, y0, len] = [Number(m[1]), Number(m[2]), Number(m[3])];
    for (let y = y0 * scale; y < (y0 + 1) * scale; y++) {
      for (let x = x0 * scale; x < (x0 + len) * scale; x++) {
        const i = (y * w + x) * 4;
        px[i] = px[i + 1] = px[i + 2] = 0;
      }
    }
  }
  const got = jsQR(px, w, w, { inversionAttempts: 'dontInvert' });
  return got ? Buffer.from(got.binaryData) : null;
}

test('QrEncode: every length from 0 to 412 bytes matches qrcode module for module', () => {
  const rand = rng(1);
  for (let n = 0; n <= 412; n++) {
    for (const multi of [false, true]) {
      const text = textOfBytes(n, rand, multi);
      const q = qr.qrEncode(text);
      assert.equal(q.size, 4 * q.version + 17, `n=${n}`);
      assert.equal(sameAsQrcode(q, text), '', `n=${n} multi=${multi} v=${q.version} mask=${q.mask}`);
    }
  }
});

test('QrEncode: the smallest version that holds the text, and the refusal beyond 15', () => {
  const cases = [[0, 1], [14, 1], [15, 2], [106, 6], [107, 7], [122, 7], [123, 8], [152, 8],
    [153, 9], [412, 15]];
  for (const [n, v] of cases) assert.equal(qr.qrEncode('a'.repeat(n)).version, v, `n=${n}`);
  assert.throws(() => qr.qrEncode('a'.repeat(413)), { message: 'Texto grande demais para o QR.' });
  // Bytes, not characters: 206 two-byte characters are 412 bytes; 207 are too many.
  assert.equal(qr.qrEncode('ç'.repeat(206)).version, 15);
  assert.throws(() => qr.qrEncode('ç'.repeat(207)), { message: 'Texto grande demais para o QR.' });
});

test('QrEncode: jsQR reads the drawn symbol back to the exact bytes', () => {
  const rand = rng(7);
  const texts = ['', 'PDV', 'Açaí com guaraná — R$ 12,50 ✓ 🍺', 'a'.repeat(412)];
  for (const n of [1, 14, 15, 106, 107, 122, 123, 152, 153, 200, 300, 411, 412]) {
    texts.push(textOfBytes(n, rand, false), textOfBytes(n, rand, true));
  }
  for (let i = 0; i < 20; i++) texts.push(textOfBytes(Math.floor(rand() * 413), rand, i % 2 === 1));
  for (const text of texts) {
    const q = qr.qrEncode(text);
    const got = decodeSvg(qr.qrSvg(q, 200));
    assert.ok(got, `sem leitura: ${text.length} caracteres, v=${q.version}`);
    assert.ok(got.equals(Buffer.from(text, 'utf8')), `leitura difere: v=${q.version}`);
  }
});

test('QrEncode: version information from version 7 on, and a stable mask', () => {
  // Bits of the 6 x 3 block left of the top-right finder, least significant first.
  const block = (q) => {
    let bits = 0;
    for (let i = 17; i >= 0; i--) bits = bits * 2 + (q.modules[Math.floor(i / 3)][q.size - 11 + (i % 3)] ? 1 : 0);
    return bits;
  };
  const q7 = qr.qrEncode('a'.repeat(107));
  assert.equal(q7.version, 7);
  assert.equal(block(q7), 0x07c94, 'versão 7 com o resto BCH do padrão');
  assert.equal(block(qr.qrEncode('a'.repeat(412))), 0x0f928, 'versão 15');
  const text = 'mesma entrada';
  assert.equal(qr.qrEncode(text).mask, qr.qrEncode(text).mask);
});

test('QrSvg: quiet zone, size attributes and one rectangle per dark run', () => {
  const q = { size: 2, modules: [[true, true], [false, true]], version: 1, mask: 0 };
  assert.equal(qr.qrSvg(q, 120),
    '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10" width="120" height="120" '
    + 'shape-rendering="crispEdges" role="img" aria-label="QR Code"><rect width="10" height="10" fill="#fff"/>'
    + '<path fill="#000" d="M4 4h2v1h-2zM5 5h1v1h-1z"/></svg>');
  assert.ok(!qr.qrSvg(q).includes('width="'.concat('undefined')));
  assert.ok(!/ width=/.test(qr.qrSvg(q).replace(/<rect[^>]*>/, '')));
});

test('QrEncode: the mask chosen by penalty agrees with qrcode on Pix-like texts', () => {
  // qrcode scores the dark/light balance with a slightly different formula,
  // which can only matter at a bucket edge; on these texts both pick alike.
  for (let i = 0; i <= 412; i += 3) {
    const text = `00020126${i}0014br.gov.bcb.pix${'x'.repeat(Math.max(0, i - 30))}`;
    const q = qr.qrEncode(text);
    const ref = QRCode.create([{ data: Buffer.from(text), mode: 'byte' }], { version: q.version, errorCorrectionLevel: 'M' });
    assert.equal(q.mask, ref.maskPattern, `i=${i} v=${q.version}`);
  }
});
