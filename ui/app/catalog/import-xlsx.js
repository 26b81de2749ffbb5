// Reading the first sheet of an Excel workbook (.xlsx): a small ZIP and XML reader.
/* global DecompressionStream, Blob, TextDecoder */

const XLSX_BAD = 'Arquivo .xlsx inválido.';
// Largest entry the reader inflates; a workbook of products is far smaller.
const XLSX_MAX_ENTRY = 64 * 1024 * 1024;

function xlsxFail(msg) {
  throw new Error(msg || XLSX_BAD);
}

// The ZIP's central directory as a map of entry name -> {method, start, size}.
function xlsxDirectory(bytes) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const u16 = (o) => (o + 2 <= bytes.length ? dv.getUint16(o, true) : xlsxFail());
  const u32 = (o) => (o + 4 <= bytes.length ? dv.getUint32(o, true) : xlsxFail());
  let end = -1;
  for (let o = bytes.length - 22; o >= 0; o--) {
    if (dv.getUint32(o, true) === 0x06054b50) { end = o; break; }
  }
  if (end < 0) xlsxFail();
  const count = u16(end + 10);
  let at = u32(end + 16);
  const entries = new Map();
  for (let i = 0; i < count; i++) {
    if (at + 46 > bytes.length || u32(at) !== 0x02014b50) break;
    const nameLen = u16(at + 28);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLen));
    const local = u32(at + 42);
    if (u32(local) !== 0x04034b50) xlsxFail();
    const start = local + 30 + u16(local + 26) + u16(local + 28);
    const size = u32(at + 20);
    if (start + size > bytes.length) xlsxFail();
    entries.set(name, { method: u16(at + 10), start, size });
    at += 46 + nameLen + u16(at + 30) + u16(at + 32);
  }
  return entries;
}

// Inflates raw DEFLATE data, giving up past XLSX_MAX_ENTRY bytes so a
// hostile file cannot fill the memory.
async function xlsxInflate(data) {
  const reader = new Blob([data]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > XLSX_MAX_ENTRY) {
      reader.cancel().catch(() => {});
      xlsxFail();
    }
    parts.push(value);
  }
  const out = new Uint8Array(total);
  let at = 0;
  for (const p of parts) { out.set(p, at); at += p.length; }
  return out;
}

// The text of one entry, or null when the workbook has no such entry.
async function xlsxEntryText(bytes, entries, name) {
  const e = entries.get(name);
  if (!e) return null;
  const data = bytes.subarray(e.start, e.start + e.size);
  let raw = data;
  if (e.method !== 0) {
    try {
      raw = await xlsxInflate(data);
    } catch {
      xlsxFail();
    }
  }
  return new TextDecoder().decode(raw);
}

// XML text with its character references and the five entities decoded.
function xlsxUnescape(s) {
  return String(s)
    .replace(/&#x([0-9a-f]+);/gi, (m, h) => xlsxCodePoint(parseInt(h, 16), m))
    .replace(/&#(\d+);/g, (m, d) => xlsxCodePoint(parseInt(d, 10), m))
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&apos;/g, "'")
    .replace(/&amp;/g, '&');
}

function xlsxCodePoint(n, whole) {
  return n >= 0 && n <= 0x10ffff ? String.fromCodePoint(n) : whole;
}

function xlsxAttr(attrs, name) {
  const m = new RegExp(`(?:^|\\s)${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, 'i').exec(attrs);
  return m ? xlsxUnescape(m[1] ?? m[2]) : null;
}

// All text runs (<t>) inside a piece of XML, joined.
function xlsxRuns(xml) {
  let out = '';
  const re = /<(?:\w+:)?t(?:\s[^>]*)?>([\s\S]*?)<\/(?:\w+:)?t>/g;
  let m;
  while ((m = re.exec(xml)) !== null) out += xlsxUnescape(m[1]);
  return out;
}

// The path of the first sheet, through the workbook's relationships when it has them.
async function xlsxSheetPath(bytes, entries) {
  const wb = await xlsxEntryText(bytes, entries, 'xl/workbook.xml');
  const rels = await xlsxEntryText(bytes, entries, 'xl/_rels/workbook.xml.rels');
  if (wb === null || rels === null) return 'xl/worksheets/sheet1.xml';
  const sheet = /<(?:\w+:)?sheet\s([^>]*)>/.exec(wb);
  const rid = sheet ? xlsxAttr(sheet[1], '[\\w]+:id') : null;
  const re = /<(?:\w+:)?Relationship\s([^>]*)>/g;
  let m;
  while (rid !== null && (m = re.exec(rels)) !== null) {
    const id = xlsxAttr(m[1], 'Id');
    const target = xlsxAttr(m[1], 'Target');
    if (id !== null && target !== null && id.toLowerCase() === rid.toLowerCase()) {
      const t = target.replace(/^\//, '');
      return t.startsWith('xl/') ? t : 'xl/' + t;
    }
  }
  return null;
}

function xlsxSharedStrings(xml) {
  const out = [];
  if (xml === null) return out;
  const re = /<(?:\w+:)?si(?:\s[^>]*)?(?:\/>|>([\s\S]*?)<\/(?:\w+:)?si>)/g;
  let m;
  while ((m = re.exec(xml)) !== null) out.push(m[1] ? xlsxRuns(m[1]) : '');
  return out;
}

// Column index of a cell reference ("A1" -> 0, "AA7" -> 26), or -1 without one.
function xlsxColumn(ref) {
  const m = /^([A-Z]+)/i.exec(ref || '');
  if (!m) return -1;
  let n = 0;
  for (const ch of m[1].toUpperCase()) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n - 1;
}

function xlsxCellValue(attrs, body, shared) {
  const type = xlsxAttr(attrs, 't') || '';
  if (type === 'inlineStr') return xlsxRuns(body);
  const v = /<(?:\w+:)?v(?:\s[^>]*)?>([\s\S]*?)<\/(?:\w+:)?v>/.exec(body);
  if (!v) return '';
  const text = xlsxUnescape(v[1]);
  if (type === 's') return shared[Number(text)] ?? '';
  if (type === 'str' || type === 'e' || type === 'b') return text;
  return text.replace('.', ',');
}

function xlsxRows(xml, shared) {
  const rows = [];
  const rowRe = /<(?:\w+:)?row(?:\s[^>]*)?(?:\/>|>([\s\S]*?)<\/(?:\w+:)?row>)/g;
  let r;
  while ((r = rowRe.exec(xml)) !== null) {
    const row = [];
    const cellRe = /<(?:\w+:)?c(?:\s([^>]*?))?(?:\/>|>([\s\S]*?)<\/(?:\w+:)?c>)/g;
    let c;
    while ((c = cellRe.exec(r[1] || '')) !== null) {
      const col = xlsxColumn(xlsxAttr(c[1] || '', 'r'));
      const at = col >= 0 ? col : row.length;
      if (at > 16383) continue;
      while (row.length < at) row.push('');
      row[at] = xlsxCellValue(c[1] || '', c[2] || '', shared);
    }
    if (row.some((v) => String(v).trim() !== '')) rows.push(row);
  }
  return rows;
}

// Rows of the workbook's first sheet, each a list of cell texts.
async function importReadXlsx(input) {
  const bytes = input instanceof Uint8Array ? input : new Uint8Array(input);
  const entries = xlsxDirectory(bytes);
  const path = await xlsxSheetPath(bytes, entries);
  const sheet = path === null ? null : await xlsxEntryText(bytes, entries, path);
  if (sheet === null) xlsxFail('Não encontrei a planilha dentro do arquivo .xlsx.');
  const shared = xlsxSharedStrings(await xlsxEntryText(bytes, entries, 'xl/sharedStrings.xml'));
  return xlsxRows(sheet, shared);
}
