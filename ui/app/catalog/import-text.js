// Reading product spreadsheets as text: decoding, delimited rows and numbers.
/* global parseMoney, TextDecoder */

// Accent-folded lower-case text with every run of other characters one blank.
function importFlat(v) {
  return String(v ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
    .replace(/[^a-z0-9]+/g, ' ').trim();
}

// Windows-1252 characters of the bytes 0x80-0x9F (some decoders give them
// as control characters, as Latin-1 would).
const CP1252_HIGH = '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
  '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';

// Text of file bytes: UTF-8 when the bytes are valid UTF-8, else the
// Windows-1252 that a Portuguese Excel writes its CSV in.
function importDecodeText(bytes) {
  let b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (b.length >= 3 && b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf) b = b.subarray(3);
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(b);
  } catch {
    return new TextDecoder('windows-1252').decode(b)
      .replace(/[\u0080-\u009f]/g, (c) => CP1252_HIGH[c.charCodeAt(0) - 0x80]);
  }
}

// The separator of the first non-blank line: the most frequent of ";", tab
// and "," outside quotes; ";" wins ties and is the answer when none occurs.
function importSeparator(text) {
  const first = text.split('\n').find((l) => l.trim() !== '') || '';
  const counts = { ';': 0, '\t': 0, ',': 0 };
  let quoted = false;
  for (const ch of first) {
    if (ch === '"') quoted = !quoted;
    else if (!quoted && ch in counts) counts[ch] += 1;
  }
  let best = ';';
  for (const sep of ['\t', ',']) if (counts[sep] > counts[best]) best = sep;
  return best;
}

// Rows of delimited text (CSV, or cells pasted from a spreadsheet), each a
// list of cell texts; rows whose cells are all blank are dropped.
function importParseDelimited(text) {
  const src = String(text ?? '').replace(/^\uFEFF/, '');
  const sep = importSeparator(src);
  const rows = [];
  let row = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < src.length; i++) {
    const ch = src[i];
    if (quoted) {
      if (ch !== '"') cell += ch;
      else if (src[i + 1] === '"') { cell += '"'; i += 1; } else quoted = false;
    } else if (ch === '"' && cell === '') quoted = true;
    else if (ch === sep) { row.push(cell); cell = ''; } else if (ch === '\n') {
      row.push(cell); rows.push(row); row = []; cell = '';
    } else if (ch !== '\r') cell += ch;
  }
  row.push(cell);
  rows.push(row);
  return rows.filter((r) => r.some((c) => c.trim() !== ''));
}

// A cell as a number: {n}, {n: null} when empty, {n: null, bad: true} when
// it is not one. Decimal comma and thousands dots as typed in Brazil.
function importParseNumber(text) {
  const t = String(text ?? '').replace(/R\$/g, '').replace(/\s+/g, '');
  if (t === '') return { n: null };
  if (!/^-?[\d.,]+$/.test(t) || !/\d/.test(t)) return { n: null, bad: true };
  let d = t;
  if (d.includes(',')) d = d.replace(/\./g, '').replace(',', '.');
  else if (/^-?\d{1,3}(\.\d{3})+$/.test(d)) d = d.replace(/\./g, '');
  if (!/^-?(\d+(\.\d*)?|\.\d+)$/.test(d)) return { n: null, bad: true };
  return { n: parseMoney(t) / 100 };
}
