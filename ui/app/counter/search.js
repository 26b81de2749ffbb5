// Product search of the sales screen: the quantity prefix, ranking and name highlights.
/* global db, norm, esc, Intl */

const NAME_COLLATOR = new Intl.Collator('pt-BR');
const QTY_PREFIX = /^\s*(\d{1,3})\s*[*xX×]\s*(.*)$/s;
const WORD_SPLIT = /[\s\-/.,()]+/;

// "6*cerveja" -> {qty: 6, term: "cerveja"}; without a prefix the quantity
// is 1 and the term the whole text.
function parseQuery(text) {
  const s = String(text ?? '');
  const m = QTY_PREFIX.exec(s);
  if (!m) return { qty: 1, term: s.trim() };
  return { qty: Math.max(1, Number(m[1])), term: m[2].trim() };
}

function byName(a, b) {
  return NAME_COLLATOR.compare(String(a.name ?? ''), String(b.name ?? ''));
}

// Score of product "p" for the folded tokens, or 0 when it is left out.
function searchScore(p, raw, t, tokens, digits) {
  const code = String(p.barcode ?? '');
  if (code !== '' && code === raw) return 1000;
  if (digits && code.startsWith(raw)) return 600;
  if (digits && code.includes(raw)) return 500;
  const name = norm(p.name);
  const hay = `${name} ${norm(p.category)} ${norm(p.brand)}`;
  if (!tokens.every((k) => hay.includes(k))) return 0;
  if (name.startsWith(t)) return 400;
  const words = name.split(WORD_SPLIT).filter(Boolean);
  if (tokens.every((k) => words.some((w) => w.startsWith(k)))) return 300;
  if (tokens.every((k) => name.includes(k))) return 200;
  return 100;
}

// Products matching "term", best first; every product by name for an
// empty term.
function searchProducts(term) {
  const products = (db && db.products) || [];
  const raw = String(term ?? '').trim();
  const t = norm(raw);
  if (!t) return products.slice().sort(byName);
  const tokens = t.split(/\s+/).filter(Boolean);
  const digits = /^\d+$/.test(raw);
  const scored = [];
  for (const p of products) {
    const score = searchScore(p, raw, t, tokens, digits);
    if (score > 0) scored.push({ p, score });
  }
  scored.sort((a, b) => b.score - a.score || byName(a.p, b.p));
  return scored.map((s) => s.p);
}

// Character ranges [from, to) of "folded" covered by some token.
function markedRanges(folded, tokens) {
  const hit = new Array(folded.length).fill(false);
  for (const k of tokens) {
    for (let i = folded.indexOf(k); i >= 0; i = folded.indexOf(k, i + 1)) hit.fill(true, i, i + k.length);
  }
  return hit;
}

// The name as HTML with each term token marked, ignoring accents and case.
// Plain when the term is empty or all digits, or when some character of the
// name does not fold into exactly one, since the marks would then drift.
function highlightName(name, term) {
  const chars = Array.from(String(name ?? ''));
  const t = norm(String(term ?? '').trim());
  const folded = chars.map((c) => norm(c));
  if (!t || /^\d+$/.test(t) || folded.some((f) => f.length !== 1)) return esc(name);
  const hit = markedRanges(folded.join(''), t.split(/\s+/).filter(Boolean));
  let out = '';
  let open = false;
  chars.forEach((c, i) => {
    if (hit[i] !== open) {
      out += hit[i] ? '<mark>' : '</mark>';
      open = hit[i];
    }
    out += esc(c);
  });
  return open ? out + '</mark>' : out;
}
