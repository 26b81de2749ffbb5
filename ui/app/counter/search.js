// Product search of the sales screen: the quantity prefix, ranking and name highlights.
/* global db, norm, esc, WeakMap, byName */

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

// Folded texts of a product for the search, made once per product and
// made again when its name, category, brand or barcode change. "rank"
// orders names as byName does (equal names, equal ranks) and holds while
// "rankRound" is the current round.
const searchKeysByProduct = new WeakMap();
let searchRankRound = 0;
// The keys of the catalogue by position as the last rankedKeys call found
// them, and a count of the calls that found some product new, changed or
// moved: what is worked out from the keys holds while the count stays.
let searchKeysSeen = [];
let searchKeysGen = 0;

function makeSearchKeys(p) {
  const name = norm(p.name);
  return {
    p, name: p.name, category: p.category, brand: p.brand, barcode: p.barcode,
    code: String(p.barcode ?? ''), folded: name, hay: `${name} ${norm(p.category)} ${norm(p.brand)}`,
    words: name.split(WORD_SPLIT).filter(Boolean), rank: 0, rankRound: -1,
  };
}

function keysFit(k, p) {
  return k.p === p && k.name === p.name && k.category === p.category && k.brand === p.brand && k.barcode === p.barcode;
}

function searchKeysOf(p) {
  const k = searchKeysByProduct.get(p);
  if (k && keysFit(k, p)) return k;
  const fresh = makeSearchKeys(p);
  if (k && k.name === p.name) Object.assign(fresh, { rank: k.rank, rankRound: k.rankRound });
  searchKeysByProduct.set(p, fresh);
  return fresh;
}

// The keys of "products" (the catalogue) in order, every one ranked in the
// current round: when some product is new or renamed, all of them are
// ranked again. Ranks of one round stay consistent when products leave, so
// a deletion keeps them.
function rankedKeys(products) {
  const seen = searchKeysSeen;
  let i = 0;
  if (seen.length === products.length) {
    while (i < products.length && keysFit(seen[i], products[i])) i++;
    if (i === products.length) return seen;
  }
  const keys = seen.slice(0, i);
  for (; i < products.length; i++) {
    const k = seen[i];
    keys.push(k !== undefined && keysFit(k, products[i]) ? k : searchKeysOf(products[i]));
  }
  searchKeysSeen = keys;
  searchKeysGen++;
  if (keys.every((k) => k.rankRound === searchRankRound)) return keys;
  searchRankRound++;
  const ranks = nameRanks(products, keys);
  keys.forEach((k, i) => {
    k.rank = ranks[i];
    k.rankRound = searchRankRound;
  });
  return keys;
}

// Makes the keys, ranks and code index of the catalogue ahead of the
// first search, and scores them once: the first search then runs as fast
// as the next. A catalogue already prepared is left as it is.
function prepareSearch() {
  const keys = rankedKeys((db && db.products) || []);
  if (searchCodes.gen === searchKeysGen) return;
  codePositions(keys, '');
  scoreFinds({ raw: 'a', t: 'a', tokens: ['a'], digits: false }, keys, null);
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

function everyIn(tokens, text) {
  for (let j = 0; j < tokens.length; j++) if (!text.includes(tokens[j])) return false;
  return true;
}

function everyStartsWord(tokens, words) {
  for (let j = 0; j < tokens.length; j++) {
    let hit = false;
    for (let w = 0; w < words.length && !hit; w++) hit = words[w].startsWith(tokens[j]);
    if (!hit) return false;
  }
  return true;
}

// Score of product "p" for the folded tokens, or 0 when it is left out.
function searchScore(p, raw, t, tokens, digits, k = makeSearchKeys(p)) {
  const code = k.code;
  if (code !== '' && code === raw) return 1000;
  if (digits && code.startsWith(raw)) return 600;
  if (digits && code.includes(raw)) return 500;
  if (!everyIn(tokens, k.hay)) return 0;
  const name = k.folded;
  if (name.startsWith(t)) return 400;
  if (everyStartsWord(tokens, k.words)) return 300;
  if (everyIn(tokens, name)) return 200;
  return 100;
}

// The last search over the catalogue: a text that only adds to its end
// can find no product it left out but those whose barcode is that text,
// so only its finds and those are scored again.
let searchLast = null;
let searchCodes = { gen: -1, byCode: null };

// Catalogue positions of the products whose barcode is "code". The index
// holds the position of a code's product, or the list of them when the
// code is shared.
function codePositions(keys, code) {
  if (searchCodes.gen !== searchKeysGen) {
    const byCode = new Map();
    keys.forEach((k, i) => {
      if (k.code === '') return;
      const had = byCode.get(k.code);
      if (had === undefined) byCode.set(k.code, i);
      else if (typeof had === 'number') byCode.set(k.code, [had, i]);
      else had.push(i);
    });
    searchCodes = { gen: searchKeysGen, byCode };
  }
  const at = searchCodes.byCode.get(code);
  if (at === undefined) return [];
  return typeof at === 'number' ? [at] : at;
}

// Whether the ascending positions "at" hold "i".
function holdsPosition(at, i) {
  let lo = 0;
  let hi = at.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (at[mid] < i) lo = mid + 1;
    else hi = mid;
  }
  return lo < at.length && at[lo] === i;
}

// Finds {keys, at, score}: the catalogue positions found, ascending, and
// their scores, for "q" over the positions "from" (all when null).
function scoreFinds(q, keys, from) {
  const n = from ? from.length : keys.length;
  const at = new Int32Array(n);
  const score = new Uint16Array(n);
  let m = 0;
  for (let j = 0; j < n; j++) {
    const i = from ? from[j] : j;
    const k = keys[i];
    const s = searchScore(k.p, q.raw, q.t, q.tokens, q.digits, k);
    if (s === 0) continue;
    at[m] = i;
    score[m++] = s;
  }
  return { keys, at: at.slice(0, m), score: score.slice(0, m) };
}

// The finds of "last" for the longer text "q".
function narrowedFinds(q, keys, last) {
  const found = scoreFinds(q, keys, last.at);
  const more = codePositions(keys, q.raw).filter((i) => !holdsPosition(last.at, i));
  if (more.length === 0) return found;
  const all = Array.from(found.at).concat(more).sort((a, b) => a - b);
  return scoreFinds(q, keys, all);
}

// The products found for "term", or null for an empty term.
function scoredProducts(term) {
  const products = (db && db.products) || [];
  const raw = String(term ?? '').trim();
  const t = norm(raw);
  if (!t) return null;
  const q = { raw, t, tokens: t.split(/\s+/).filter(Boolean), digits: /^\d+$/.test(raw) };
  const keys = rankedKeys(products);
  const last = searchLast;
  const found = last && last.gen === searchKeysGen && raw.startsWith(last.raw) && t.startsWith(last.t)
    ? narrowedFinds(q, keys, last) : scoreFinds(q, keys, null);
  searchLast = { gen: searchKeysGen, raw, t, at: found.at };
  return found;
}

// Sort keys of the finds: score, highest first, then name rank, then
// catalogue position, so that a plain numeric order is the ranking.
function findOrderKeys(found) {
  const n = found.keys.length + 1;
  const out = new Float64Array(found.at.length);
  for (let j = 0; j < out.length; j++) {
    const i = found.at[j];
    out[j] = ((1000 - found.score[j]) * n + found.keys[i].rank) * n + i;
  }
  return out;
}

function productsAtKeys(found, orderKeys) {
  const n = found.keys.length + 1;
  return Array.from(orderKeys, (key) => found.keys[key % n].p);
}

// Products matching "term", best first; every product by name for an
// empty term.
function searchProducts(term) {
  const found = scoredProducts(term);
  if (!found) return sortByName((db && db.products) || []);
  return productsAtKeys(found, findOrderKeys(found).sort());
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
  const found = scoredProducts(term);
  if (!found) {
    const all = searchProducts(term);
    return { count: all.length, list: all.slice(0, max) };
  }
  const top = firstSorted(Array.from(findOrderKeys(found)), max, (a, b) => a - b);
  return { count: found.at.length, list: productsAtKeys(found, top) };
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
