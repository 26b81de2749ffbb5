// Lookups into the business document shared by every screen, over indexes
// of the catalogue kept in step with it.
/* global db, setTimeout, performance, workInParts */

// Each index holds array positions and is built again when the document,
// its products array or that array's length differ from when it was built,
// or when an id, a barcode or what makes a dose link (the kit flag and the
// dose) changed in place. A save only asks for that to be checked: a sale
// changes stock, never a code, and the check (one pass comparing fields) is
// far cheaper than building the maps. A position whose product no longer
// matches also builds the index again, so a lookup never answers a product
// that moved.
let productChangeCount = 0;
let productIndexCache = null;
// What the indexes were built over: per position the fields they read.
let productShape = null;
let productShapeGen = 0;

// Tells the indexes that products may have changed in place (a code, a dose
// or a kit edited). Every save calls it.
function productsChanged() {
  productChangeCount++;
}

function shapeKitFlag(p) {
  return p.isKit === true && Array.isArray(p.kit) && p.kit.length > 0;
}

function emptyShape(list, length, checked) {
  return { db, products: list, length, checked, ids: [], codes: [], kits: [], doses: [], doseIds: [], doseCounts: [] };
}

// Product "p"'s fields that the indexes read, as its position's part of shape "s".
function shapePush(s, p) {
  const d = p && p.dose;
  s.ids.push(p && p.id);
  s.codes.push(p && p.barcode);
  s.kits.push(!!p && shapeKitFlag(p));
  s.doses.push(!!d);
  s.doseIds.push(d ? d.productId : undefined);
  s.doseCounts.push(d ? d.count : undefined);
}

function shapeOf(products) {
  const s = emptyShape(db && db.products, products.length, productChangeCount);
  for (const p of products) shapePush(s, p);
  return s;
}

// Whether product "p" at position "i" still has the fields shape "s" holds there.
function shapeHoldsAt(s, p, i) {
  if (!p || p.id !== s.ids[i] || p.barcode !== s.codes[i] || shapeKitFlag(p) !== s.kits[i]) return false;
  const d = p.dose;
  return !!d === s.doses[i] && (!d || (d.productId === s.doseIds[i] && d.count === s.doseCounts[i]));
}

function shapeHolds(s, products) {
  for (let i = 0; i < products.length; i++) if (!shapeHoldsAt(s, products[i], i)) return false;
  return true;
}

// A number that changes whenever ids, codes or dose links of the catalogue
// changed since the last call.
function productShapeNow() {
  const products = (db && db.products) || [];
  const s = productShape;
  if (s && s.db === db && s.products === (db && db.products) && s.length === products.length) {
    if (s.checked === productChangeCount) return s.gen;
    if (shapeHolds(s, products)) {
      s.checked = productChangeCount;
      return s.gen;
    }
  }
  productShape = shapeOf(products);
  productShape.gen = ++productShapeGen;
  return productShape.gen;
}

// True while "ix" was built for the catalogue as it is now.
function productIndexFresh(ix) {
  const products = db && db.products;
  return !!ix && ix.db === db && ix.products === products && ix.length === (products ? products.length : 0) &&
    ix.shape === productShapeNow();
}

// True when the product index was built for the catalogue as it is now
// and no change was told since it was last checked: a lookup then uses it
// without a pass over the products.
function productIndexReady() {
  const products = db && db.products;
  const n = products ? products.length : 0;
  const ix = productIndexCache;
  const s = productShape;
  return !!ix && !!s && ix.db === db && ix.products === products && ix.length === n && s.db === db &&
    s.products === products && s.length === n && s.checked === productChangeCount && ix.shape === s.gen;
}

// The product index made ahead of the reads, once the catalogue is loaded
// or changed: in slices of at most PRODUCT_INDEX_SLICE_MS with the page's
// other work between them, so that neither a read nor a key waits for a
// pass over a large catalogue. While the index built before still holds
// the catalogue's shape, the slices only check it, position by position;
// at the first position that moved they build the shape and the maps anew,
// each position's fields and map entries read at the same moment, as a
// build at once reads them. A change told while they run (a save) has them
// check again once they are done; a catalogue replaced or resized starts
// them over. A lookup before they are done builds the index at once, and
// the next slice, finding it ready, stops.
const PRODUCT_INDEX_SLICE_MS = 4;
let productIndexAhead = null;

function prepareProductIndex() {
  if (productIndexAhead || productIndexReady()) return;
  productIndexAhead = { walk: null };
  const over = () => {
    productIndexAhead = null;
  };
  setTimeout(() => {
    if (workInParts(productIndexSlice, over, PRODUCT_INDEX_SLICE_MS).finished) over();
  }, 0);
}

// A walk over the catalogue as it is now: checking the shape built before
// when it is of the same catalogue and its index was built over it, else
// building.
function productIndexWalk() {
  const products = (db && db.products) || [];
  const list = db && db.products;
  const n = products.length;
  const s = productShape;
  const ix = productIndexCache;
  const same = !!s && s.db === db && s.products === list && s.length === n && !!ix && ix.db === db &&
    ix.products === list && ix.length === n && ix.shape === s.gen;
  const w = { db, list, length: n, count: productChangeCount, pos: 0, checking: same ? s : null, building: null };
  if (!same) w.building = walkBuilding(w);
  return w;
}

function walkBuilding(w) {
  const ix = { db: w.db, products: w.list, length: w.length };
  startProductIndex(ix);
  return { shape: emptyShape(w.list, w.length, w.count), ix };
}

// The walk done: the shape checked stands as checked when the walk began,
// or the shape and index built take the place of the old ones.
function walkDone(w) {
  if (w.checking) {
    if (productShape === w.checking) productShape.checked = w.count;
    return;
  }
  const { shape, ix } = w.building;
  shape.gen = ++productShapeGen;
  productShape = shape;
  ix.shape = shape.gen;
  productIndexCache = ix;
}

// One slice, until performance.now() passes "until"; true once the index
// is ready.
function productIndexSlice(until) {
  const ahead = productIndexAhead;
  if (productIndexReady()) return true;
  const products = (db && db.products) || [];
  let w = ahead.walk;
  if (!w || w.db !== db || w.list !== (db && db.products) || w.length !== products.length) w = ahead.walk = productIndexWalk();
  while (w.pos < w.length) {
    const i = w.pos++;
    if (!w.checking) {
      const p = products[i];
      shapePush(w.building.shape, p);
      if (p) indexProductAt(w.building.ix, p, i);
    } else if (!shapeHoldsAt(w.checking, products[i], i)) {
      w.checking = null;
      w.building = walkBuilding(w);
      w.pos = 0;
    }
    if ((w.pos & 255) === 0 && performance.now() >= until) break;
  }
  if (w.pos >= w.length) {
    walkDone(w);
    ahead.walk = null;
  }
  return false;
}

// A fresh stamp for an index of the current catalogue, "fill" run over it.
function productIndexStamp(fill) {
  const products = (db && db.products) || [];
  const ix = { db, products: db && db.products, length: products.length, shape: productShapeNow() };
  fill(ix, products);
  return ix;
}

// The same number under the barcode standard: a 12-digit UPC-A, the 13-digit
// EAN with a leading 0, the 14-digit GTIN with leading zeros and any of them
// with its leading zeros dropped by a spreadsheet all write one number, keyed
// here as its 14 digits. Only a code whose check digit is right and that
// keeps at least 9 digits without its zeros has a key: internal short codes,
// EAN-8 and codes with a wrong check digit have none, their zeros are part of
// the code, and no zero is ever taken off a code that is no such number.
const GTIN_MIN_DIGITS = 9;

// Whether the last digit of "digits" is the standard check digit of the
// others: weighted 3, 1, 3, … from the right.
function gtinCheckOk(digits) {
  let sum = 0;
  for (let i = digits.length - 2, w = 3; i >= 0; i--, w = 4 - w) sum += (digits.charCodeAt(i) - 48) * w;
  return (10 - (sum % 10)) % 10 === digits.charCodeAt(digits.length - 1) - 48;
}

function gtinKey(code) {
  const c = String(code ?? '');
  if (!/^\d{1,14}$/.test(c) || c.replace(/^0+/, '').length < GTIN_MIN_DIGITS || !gtinCheckOk(c)) return '';
  return c.padStart(14, '0');
}

// Position of each standard number; -1 when two products write the same
// number, so that neither is found through the other's form.
function addGtin(ix, code, i) {
  const key = gtinKey(code);
  if (key === '') return;
  const at = ix.byGtin.get(key);
  ix.byGtin.set(key, at === undefined ? i : -1);
}

function startProductIndex(ix) {
  ix.byId = new Map();
  ix.byCode = new Map();
  ix.byGtin = new Map();
}

// Product "p" at position "i" into the maps of "ix", which hold the
// positions before it.
function indexProductAt(ix, p, i) {
  if (!ix.byId.has(p.id)) ix.byId.set(p.id, i);
  const code = String(p.barcode ?? '');
  if (code === '' || ix.byCode.has(code)) return;
  ix.byCode.set(code, i);
  addGtin(ix, code, i);
}

function fillProductIndex(ix, products) {
  startProductIndex(ix);
  products.forEach((p, i) => indexProductAt(ix, p, i));
}

function productIndex(rebuild) {
  if (rebuild || !productIndexFresh(productIndexCache)) productIndexCache = productIndexStamp(fillProductIndex);
  return productIndexCache;
}

// The product at position "i" when "ok" holds for it; undefined for no
// position (or an ambiguous one), null when the index is stale.
function productAtIf(i, ok) {
  if (i === undefined || i < 0) return undefined;
  const p = db.products[i];
  return p && ok(p) ? p : null;
}

function indexedProduct(map, key, ok) {
  const found = productAtIf(productIndex()[map].get(key), ok);
  return found !== null ? found : productAtIf(productIndex(true)[map].get(key), ok);
}

// The first product with id "id".
function findProduct(id) {
  return indexedProduct('byId', id, (p) => p.id === id) || undefined;
}

// The product whose barcode, as text, is "code"; else the one product whose
// code is the same standard number written another way (UPC-A, EAN-13,
// GTIN-14); undefined for an empty or unknown code.
function productByCode(code) {
  const c = String(code ?? '');
  if (c === '') return undefined;
  const exact = indexedProduct('byCode', c, (p) => String(p.barcode ?? '') === c);
  if (exact) return exact;
  const key = gtinKey(c);
  if (key === '') return undefined;
  return indexedProduct('byGtin', key, (p) => gtinKey(String(p.barcode ?? '')) === key) || undefined;
}

function findClient(id) {
  return db.clients.find((c) => c.id === id);
}

// The cash-register session of document "doc" still open (the one without
// closedAt).
function openSession(doc = db) {
  return doc.sessions.find((s) => !s.closedAt);
}
