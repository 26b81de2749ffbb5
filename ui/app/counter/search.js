// Product search of the sales screen: the quantity prefix, ranking and name highlights.
/* global db, norm, esc, Intl, WeakMap */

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

// Folded texts of a product for the search, made once per product and
// made again when its name, category, brand or barcode change. "rank"
// orders names as byName does (equal names, equal ranks) and holds while
// "rankRound" is the current round.
const searchKeysByProduct = new WeakMap();
let searchRankRound = 0;

function makeSearchKeys(p) {
  const name = norm(p.name);
  return {
    name: p.name, category: p.category, brand: p.brand, barcode: p.barcode,
    code: String(p.barcode ?? ''), folded: name, hay: `${name} ${norm(p.category)} ${norm(p.brand)}`,
    words: null, rank: 0, rankRound: -1,
  };
}

function searchKeysOf(p) {
  const k = searchKeysByProduct.get(p);
  if (k && k.name === p.name && k.category === p.category && k.brand === p.brand && k.barcode === p.barcode) return k;
  const fresh = makeSearchKeys(p);
  if (k && k.name === p.name) Object.assign(fresh, { rank: k.rank, rankRound: k.rankRound });
  searchKeysByProduct.set(p, fresh);
  return fresh;
}

// The keys of "products" in order, every one ranked in the current round:
// when some product is new or renamed, all of them are ranked again. Ranks
// of one round stay consistent when products leave, so a deletion keeps
// them.
function rankedKeys(products) {
  const keys = products.map(searchKeysOf);
  if (keys.every((k) => k.rankRound === searchRankRound)) return keys;
  searchRankRound++;
  const ranks = nameRanks(products, keys);
  keys.forEach((k, i) => {
    k.rank = ranks[i];
    k.rankRound = searchRankRound;
  });
  return keys;
}

// Dense ranks of "products" in byName order (equal names, equal ranks), or
// null when "order" is not in that order.
function ranksAlong(products, order) {
  const ranks = new Array(products.length);
  let rank = 0;
  for (let n = 0; n < order.length; n++) {
    const c = n > 0 ? byName(products[order[n - 1]], products[order[n]]) : 0;
    if (c > 0) return null;
    if (c < 0) rank++;
    ranks[order[n]] = rank;
  }
  return ranks;
}

// The folded names compared as plain text nearly always give byName's
// order at a fraction of its cost, so they are sorted first; the order is
// kept when every neighbour pair holds under byName, which then holds for
// the whole list.
function nameRanks(products, keys) {
  const order = keys.map((k, i) => i);
  order.sort((a, b) => {
    const x = keys[a].folded;
    const y = keys[b].folded;
    if (x !== y) return x < y ? -1 : 1;
    return byName(products[a], products[b]);
  });
  return ranksAlong(products, order) || ranksAlong(products, order.sort((a, b) => byName(products[a], products[b])));
}

// "list" sorted as by byName, through the ranks when every product of it
// belongs to the catalogue.
function sortByName(list) {
  const keys = rankedKeys((db && db.products) || []);
  const ranked = list.map((p) => searchKeysByProduct.get(p));
  if (!keys.length || ranked.some((k, i) => !k || k.rankRound !== searchRankRound || k.name !== list[i].name)) {
    return list.slice().sort(byName);
  }
  return list.map((p, i) => ({ p, r: ranked[i].rank })).sort((a, b) => a.r - b.r).map((e) => e.p);
}

// Score of product "p" for the folded tokens, or 0 when it is left out.
function searchScore(p, raw, t, tokens, digits, k = makeSearchKeys(p)) {
  const code = k.code;
  if (code !== '' && code === raw) return 1000;
  if (digits && code.startsWith(raw)) return 600;
  if (digits && code.includes(raw)) return 500;
  if (!tokens.every((x) => k.hay.includes(x))) return 0;
  const name = k.folded;
  if (name.startsWith(t)) return 400;
  const words = k.words || (k.words = name.split(WORD_SPLIT).filter(Boolean));
  if (tokens.every((x) => words.some((w) => w.startsWith(x)))) return 300;
  if (tokens.every((x) => name.includes(x))) return 200;
  return 100;
}

// The products found for "term" with their score and name rank, in
// catalogue order; null for an empty term.
function scoredProducts(term) {
  const products = (db && db.products) || [];
  const raw = String(term ?? '').trim();
  const t = norm(raw);
  if (!t) return null;
  const tokens = t.split(/\s+/).filter(Boolean);
  const digits = /^\d+$/.test(raw);
  const keys = rankedKeys(products);
  const out = [];
  products.forEach((p, i) => {
    const score = searchScore(p, raw, t, tokens, digits, keys[i]);
    if (score > 0) out.push({ p, score, rank: keys[i].rank });
  });
  return out;
}

function byScoreThenName(a, b) {
  return b.score - a.score || a.rank - b.rank;
}

// Products matching "term", best first; every product by name for an
// empty term.
function searchProducts(term) {
  const scored = scoredProducts(term);
  if (!scored) return sortByName((db && db.products) || []);
  return scored.sort(byScoreThenName).map((s) => s.p);
}

// The first "max" items of "list" as a stable sort by "cmp" would order
// them, without ordering the rest.
function firstSorted(list, max, cmp) {
  if (!(max > 0)) return [];
  if (!(max < list.length)) return list.slice().sort(cmp);
  const top = list.slice(0, 0);
  for (const item of list) {
    if (top.length === max && cmp(item, top[max - 1]) >= 0) continue;
    let lo = 0;
    let hi = top.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (cmp(item, top[mid]) < 0) hi = mid;
      else lo = mid + 1;
    }
    top.splice(lo, 0, item);
    if (top.length > max) top.pop();
  }
  return top;
}

// {count, list}: how many products searchProducts("term") finds and the
// first "max" of them.
function searchTop(term, max) {
  const scored = scoredProducts(term);
  if (!scored) {
    const all = searchProducts(term);
    return { count: all.length, list: all.slice(0, max) };
  }
  return { count: scored.length, list: firstSorted(scored, max, byScoreThenName).map((s) => s.p) };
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
