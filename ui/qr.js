// QR code encoder (byte mode, error correction level M, versions 1 to 15)
// and its SVG drawing.
/* global */

// Level M, per version 1..15 (index 0 unused): error-correction codewords
// per block and number of blocks.
const QR_ECC_PER_BLOCK = [0, 10, 16, 26, 18, 24, 16, 18, 22, 22, 26, 30, 22, 22, 24, 24];
const QR_BLOCKS = [0, 1, 1, 1, 2, 2, 4, 4, 4, 5, 5, 5, 8, 9, 9, 10];
const QR_MAX_VERSION = 15;

// Modules available for data and error correction in a version.
function qrRawModules(v) {
  let n = (16 * v + 128) * v + 64;
  if (v >= 2) {
    const a = Math.floor(v / 7) + 2;
    n -= (25 * a - 10) * a - 55;
    if (v >= 7) n -= 36;
  }
  return n;
}

function qrDataCodewords(v) {
  return Math.floor(qrRawModules(v) / 8) - QR_ECC_PER_BLOCK[v] * QR_BLOCKS[v];
}

// GF(256) with the reducing polynomial 0x11D.
function qrGfMul(x, y) {
  let z = 0;
  for (let i = 7; i >= 0; i--) {
    z = (z << 1) ^ ((z >>> 7) * 0x11d);
    z ^= ((y >>> i) & 1) * x;
  }
  return z & 0xff;
}

// Generator polynomial with roots alpha^0 .. alpha^(k-1), highest term
// dropped, coefficients from the next-highest down.
function qrRsGenerator(k) {
  const g = new Array(k).fill(0);
  g[k - 1] = 1;
  let root = 1;
  for (let i = 0; i < k; i++) {
    for (let j = 0; j < k; j++) {
      g[j] = qrGfMul(g[j], root);
      if (j + 1 < k) g[j] ^= g[j + 1];
    }
    root = qrGfMul(root, 2);
  }
  return g;
}

function qrRsRemainder(data, gen) {
  const r = new Array(gen.length).fill(0);
  for (const b of data) {
    const f = b ^ r.shift();
    r.push(0);
    for (let i = 0; i < gen.length; i++) r[i] ^= qrGfMul(gen[i], f);
  }
  return r;
}

// UTF-8 bytes of a text.
function qrUtf8(text) {
  const out = [];
  const s = String(text ?? '');
  for (const ch of s) {
    let c = ch.codePointAt(0);
    if (c >= 0xd800 && c <= 0xdfff) c = 0xfffd;
    if (c < 0x80) out.push(c);
    else if (c < 0x800) out.push(0xc0 | (c >> 6), 0x80 | (c & 63));
    else if (c < 0x10000) out.push(0xe0 | (c >> 12), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
    else out.push(0xf0 | (c >> 18), 0x80 | ((c >> 12) & 63), 0x80 | ((c >> 6) & 63), 0x80 | (c & 63));
  }
  return out;
}

// The data codewords: mode, count, bytes, terminator and padding.
function qrDataBits(bytes, v) {
  const capacity = qrDataCodewords(v) * 8;
  const bits = [];
  const put = (val, len) => { for (let i = len - 1; i >= 0; i--) bits.push((val >>> i) & 1); };
  put(4, 4);
  put(bytes.length, v <= 9 ? 8 : 16);
  for (const b of bytes) put(b, 8);
  put(0, Math.min(4, capacity - bits.length));
  put(0, (8 - (bits.length % 8)) % 8);
  for (let pad = 0xec; bits.length < capacity; pad ^= 0xec ^ 0x11) put(pad, 8);
  const words = [];
  for (let i = 0; i < bits.length; i += 8) {
    let w = 0;
    for (let j = 0; j < 8; j++) w = (w << 1) | bits[i + j];
    words.push(w);
  }
  return words;
}

// Data and error-correction codewords interleaved across the blocks.
function qrInterleave(data, v) {
  const nBlocks = QR_BLOCKS[v];
  const eccLen = QR_ECC_PER_BLOCK[v];
  const raw = Math.floor(qrRawModules(v) / 8);
  const nShort = nBlocks - (raw % nBlocks);
  const shortLen = Math.floor(raw / nBlocks) - eccLen;
  const gen = qrRsGenerator(eccLen);
  const blocks = [];
  for (let i = 0, k = 0; i < nBlocks; i++) {
    const len = shortLen + (i < nShort ? 0 : 1);
    const d = data.slice(k, k + len);
    k += len;
    blocks.push({ d, e: qrRsRemainder(d, gen) });
  }
  const out = [];
  for (let i = 0; i <= shortLen; i++) {
    for (const b of blocks) if (i < b.d.length) out.push(b.d[i]);
  }
  for (let i = 0; i < eccLen; i++) for (const b of blocks) out.push(b.e[i]);
  return out;
}

function qrAlignPositions(v) {
  if (v === 1) return [];
  const size = 4 * v + 17;
  const n = Math.floor(v / 7) + 2;
  const step = Math.ceil((4 * v + 4) / (2 * n - 2)) * 2;
  const out = [6];
  for (let i = 0, pos = size - 7; i < n - 1; i++, pos -= step) out.splice(1, 0, pos);
  return out;
}

// An empty symbol: "dark" holds the colours, "fixed" marks pattern modules.
function qrMatrix(size) {
  const rows = () => Array.from({ length: size }, () => new Array(size).fill(false));
  return { size, dark: rows(), fixed: rows() };
}

function qrSet(m, x, y, dark) {
  m.dark[y][x] = dark;
  m.fixed[y][x] = true;
}

function qrFunctionPatterns(m, v) {
  const size = m.size;
  for (let i = 0; i < size; i++) {
    qrSet(m, 6, i, i % 2 === 0);
    qrSet(m, i, 6, i % 2 === 0);
  }
  for (const [cx, cy] of [[3, 3], [size - 4, 3], [3, size - 4]]) {
    for (let dy = -4; dy <= 4; dy++) {
      for (let dx = -4; dx <= 4; dx++) {
        const x = cx + dx;
        const y = cy + dy;
        const dist = Math.max(Math.abs(dx), Math.abs(dy));
        if (x >= 0 && x < size && y >= 0 && y < size) qrSet(m, x, y, dist !== 2 && dist !== 4);
      }
    }
  }
  const pos = qrAlignPositions(v);
  const last = pos.length - 1;
  pos.forEach((ax, i) => pos.forEach((ay, j) => {
    if ((i === 0 && j === 0) || (i === 0 && j === last) || (i === last && j === 0)) return;
    for (let dy = -2; dy <= 2; dy++) {
      for (let dx = -2; dx <= 2; dx++) qrSet(m, ax + dx, ay + dy, Math.max(Math.abs(dx), Math.abs(dy)) !== 1);
    }
  }));
  qrFormatBits(m, 0);
  if (v >= 7) qrVersionBits(m, v);
}

// Format information (level M, "mask") in its two copies, plus the module
// that is always dark.
function qrFormatBits(m, mask) {
  const data = mask; // level M is 00
  let rem = data;
  for (let i = 0; i < 10; i++) rem = (rem << 1) ^ ((rem >>> 9) * 0x537);
  const bits = ((data << 10) | rem) ^ 0x5412;
  const bit = (i) => ((bits >>> i) & 1) === 1;
  const size = m.size;
  for (let i = 0; i <= 5; i++) qrSet(m, 8, i, bit(i));
  qrSet(m, 8, 7, bit(6));
  qrSet(m, 8, 8, bit(7));
  qrSet(m, 7, 8, bit(8));
  for (let i = 9; i < 15; i++) qrSet(m, 14 - i, 8, bit(i));
  for (let i = 0; i < 8; i++) qrSet(m, size - 1 - i, 8, bit(i));
  for (let i = 8; i < 15; i++) qrSet(m, 8, size - 15 + i, bit(i));
  qrSet(m, 8, size - 8, true);
}

function qrVersionBits(m, v) {
  let rem = v;
  for (let i = 0; i < 12; i++) rem = (rem << 1) ^ ((rem >>> 11) * 0x1f25);
  const bits = (v << 12) | rem;
  for (let i = 0; i < 18; i++) {
    const dark = ((bits >>> i) & 1) === 1;
    const a = m.size - 11 + (i % 3);
    const b = Math.floor(i / 3);
    qrSet(m, a, b, dark);
    qrSet(m, b, a, dark);
  }
}

// Codeword bits into the free modules, in the zigzag order.
function qrPlaceData(m, words) {
  const size = m.size;
  let i = 0;
  for (let right = size - 1; right >= 1; right -= 2) {
    if (right === 6) right = 5;
    for (let vert = 0; vert < size; vert++) {
      for (let j = 0; j < 2; j++) {
        const x = right - j;
        const upward = ((right + 1) & 2) === 0;
        const y = upward ? size - 1 - vert : vert;
        if (m.fixed[y][x]) continue;
        if (i < words.length * 8) m.dark[y][x] = ((words[i >>> 3] >>> (7 - (i & 7))) & 1) === 1;
        i++;
      }
    }
  }
}

const QR_MASKS = [
  (x, y) => (x + y) % 2 === 0,
  (x, y) => y % 2 === 0,
  (x) => x % 3 === 0,
  (x, y) => (x + y) % 3 === 0,
  (x, y) => (Math.floor(x / 3) + Math.floor(y / 2)) % 2 === 0,
  (x, y) => ((x * y) % 2) + ((x * y) % 3) === 0,
  (x, y) => (((x * y) % 2) + ((x * y) % 3)) % 2 === 0,
  (x, y) => (((x + y) % 2) + ((x * y) % 3)) % 2 === 0,
];

// A copy of the base symbol with "mask" applied to the data modules and
// its format information drawn.
function qrMasked(base, mask) {
  const m = { size: base.size, dark: base.dark.map((r) => r.slice()), fixed: base.fixed };
  const cond = QR_MASKS[mask];
  for (let y = 0; y < m.size; y++) {
    for (let x = 0; x < m.size; x++) if (!m.fixed[y][x] && cond(x, y)) m.dark[y][x] = !m.dark[y][x];
  }
  qrFormatBits(m, mask);
  return m;
}

// Penalty of one row or column read as a string of "1" (dark) and "0".
function qrLinePenalty(line) {
  let score = 0;
  let run = 1;
  for (let i = 1; i <= line.length; i++) {
    if (i < line.length && line[i] === line[i - 1]) {
      run++;
      continue;
    }
    if (run >= 5) score += run - 2;
    run = 1;
  }
  for (let at = line.indexOf('1011101'); at >= 0; at = line.indexOf('1011101', at + 1)) {
    if (at >= 4 && line.slice(at - 4, at) === '0000') score += 40;
    if (line.slice(at + 7, at + 11) === '0000') score += 40;
  }
  return score;
}

// Score of a masked symbol; lower is better.
function qrPenalty(m) {
  const size = m.size;
  const rows = m.dark.map((r) => r.map((d) => (d ? '1' : '0')).join(''));
  let score = 0;
  let dark = 0;
  for (let i = 0; i < size; i++) {
    let col = '';
    for (let y = 0; y < size; y++) col += rows[y][i];
    score += qrLinePenalty(rows[i]) + qrLinePenalty(col);
  }
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      if (m.dark[y][x]) dark++;
      if (x + 1 < size && y + 1 < size) {
        const c = m.dark[y][x];
        if (c === m.dark[y][x + 1] && c === m.dark[y + 1][x] && c === m.dark[y + 1][x + 1]) score += 3;
      }
    }
  }
  const total = size * size;
  return score + 10 * (Math.ceil(Math.abs(20 * dark - 10 * total) / total) - 1);
}

// The QR code of the text's UTF-8 bytes: {size, modules, version, mask}.
// Throws when no version up to 15 holds it.
function qrEncode(text) {
  const bytes = qrUtf8(text);
  let v = 1;
  while (v <= QR_MAX_VERSION && 4 + (v <= 9 ? 8 : 16) + 8 * bytes.length > qrDataCodewords(v) * 8) v++;
  if (v > QR_MAX_VERSION) throw new Error('Texto grande demais para o QR.');
  const base = qrMatrix(4 * v + 17);
  qrFunctionPatterns(base, v);
  qrPlaceData(base, qrInterleave(qrDataBits(bytes, v), v));
  let best = null;
  for (let mask = 0; mask < 8; mask++) {
    const m = qrMasked(base, mask);
    const score = qrPenalty(m);
    if (!best || score < best.score) best = { m, mask, score };
  }
  return { size: base.size, modules: best.m.dark, version: v, mask: best.mask };
}

// SVG markup of a QR code with a quiet zone of 4 modules; "px" sets its
// width and height.
function qrSvg(q, px) {
  const n = q.size + 8;
  let d = '';
  for (let y = 0; y < q.size; y++) {
    for (let x = 0; x < q.size; x++) {
      if (!q.modules[y][x]) continue;
      let w = 1;
      while (x + w < q.size && q.modules[y][x + w]) w++;
      d += `M${x + 4} ${y + 4}h${w}v1h-${w}z`;
      x += w - 1;
    }
  }
  const wh = px ? ` width="${Number(px)}" height="${Number(px)}"` : '';
  return `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${n} ${n}"${wh} shape-rendering="crispEdges" `
    + `role="img" aria-label="QR Code"><rect width="${n}" height="${n}" fill="#fff"/>`
    + `<path fill="#000" d="${d}"/></svg>`;
}
