// Shared formatting helpers: element lookup, ids, escaping, money and dates.
/* global document */

// First element matching "sel" under "root" (the document by default), or null.
function $(sel, root) {
  return (root || document).querySelector(sel);
}

// Record id: epoch ms in base 36 plus four random base-36 characters.
function uid() {
  let tail = '';
  for (let i = 0; i < 4; i++) tail += Math.floor(Math.random() * 36).toString(36);
  return Date.now().toString(36) + tail;
}

// "v" as text with each control character (C0, DEL and C1) replaced by a
// blank. Names, addresses and notes go through it on their way into the
// store and on their way to the receipt printer, where such a character
// would act as a command (open the drawer, cut the paper).
function stripControls(v) {
  // eslint-disable-next-line no-control-regex
  return String(v ?? '').replace(/[\u0000-\u001f\u007f-\u009f]/g, ' ');
}

// True when a surrogate pair (one character beyond U+FFFF, as most emoji)
// starts at index "i" of "s".
function pairAt(s, i) {
  const c = s.charCodeAt(i);
  const d = s.charCodeAt(i + 1);
  return c >= 0xd800 && c <= 0xdbff && d >= 0xdc00 && d <= 0xdfff;
}

// The length of "v" as text in characters (code points): an emoji counts as
// one, as the operator sees it, not as the two halves the page keeps it in.
function textLength(v) {
  const s = String(v ?? '');
  let n = 0;
  for (let i = 0; i < s.length; i += pairAt(s, i) ? 2 : 1) n++;
  return n;
}

// The first "n" characters of "v" as text, counted as textLength counts
// them. Every cap on typed or imported text goes through here: a cut through
// the middle of an emoji would leave half of it, a text the host cannot
// store, and every later save would fail with it.
function cutText(v, n) {
  const s = String(v ?? '');
  const max = Math.max(0, Math.floor(Number(n) || 0));
  if (s.length <= max) return s;
  let end = 0;
  for (let k = 0; k < max && end < s.length; k++) end += pairAt(s, end) ? 2 : 1;
  return s.slice(0, end);
}

const ESC_MAP = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// Text of "v" safe for element content and quoted attributes.
function esc(v) {
  return String(v ?? '').replace(/[&<>"']/g, (c) => ESC_MAP[c]);
}

const BRL_FORMAT = new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL' });

// Centavos as pt-BR currency text ("R$ 1.234,56").
function brl(cents) {
  return BRL_FORMAT.format((Number(cents) || 0) / 100);
}

// A quantity as pt-BR text: dot thousands, a decimal comma and at most
// "max" decimals ("min" at least), so that units of bottles opened into
// doses read "199,5", never "199.50000000000034". Not a number: "0".
function fmtNum(n, max = 2, min = 0) {
  const v = Number(n);
  return (Number.isFinite(v) ? v : 0).toLocaleString('pt-BR', { minimumFractionDigits: min, maximumFractionDigits: max });
}

// Groups the digits of an integer text with dots ("1234567" -> "1.234.567").
function groupThousands(digits) {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
}

// Centavos as the text of a money field: "1234,56" (no thousands dots).
function inputMoney(cents) {
  const n = Math.round(Number(cents) || 0);
  const s = String(Math.abs(n)).padStart(3, '0');
  return (n < 0 ? '-' : '') + s.slice(0, -2) + ',' + s.slice(-2);
}

const DATE_FORMAT = new Intl.DateTimeFormat('pt-BR', {
  day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit',
});

// Epoch ms as "14/12/2026, 09:05"; callers cut the date at the comma.
function fmtDate(ms) {
  return DATE_FORMAT.format(new Date(Number(ms) || 0));
}

// A size in bytes: below 1 MiB in whole KB, else in MB with one decimal.
function fmtBytes(bytes) {
  const n = Number(bytes) || 0;
  if (n < 1048576) return `${Math.round(n / 1024)} KB`;
  return `${(Math.round((n / 1048576) * 10) / 10).toFixed(1)} MB`;
}

// A typed decimal: the trimmed text, its first comma read as the point, as a
// number; NaN when it is blank or not a number as a whole ("1,5x").
function typedDecimal(text) {
  const t = String(text ?? '').trim().replace(',', '.');
  return t === '' ? NaN : Number(t);
}

// The number a typed text begins with, its first comma read as the point
// ("12,5%" gives 12.5); NaN when it begins with none.
function leadingDecimal(text) {
  return parseFloat(String(text ?? '').trim().replace(',', '.'));
}

// Accent-folded lower-case text, for comparisons and search.
function norm(v) {
  return String(v ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

// "HH:MM" of an instant in local time.
function hhmm(ms) {
  const d = new Date(ms);
  return pad2(d.getHours()) + ':' + pad2(d.getMinutes());
}

// Local midnight of the day holding "ms".
function localMidnight(ms) {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}
