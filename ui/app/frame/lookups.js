// Lookups into the business document shared by every screen, over indexes
// of the catalogue kept in step with it.
/* global db */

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

function shapeOf(products) {
  const s = { db, products: db && db.products, length: products.length, checked: productChangeCount,
    ids: [], codes: [], kits: [], doses: [], doseIds: [], doseCounts: [] };
  for (const p of products) {
    const d = p && p.dose;
    s.ids.push(p && p.id);
    s.codes.push(p && p.barcode);
    s.kits.push(!!p && shapeKitFlag(p));
    s.doses.push(!!d);
    s.doseIds.push(d ? d.productId : undefined);
    s.doseCounts.push(d ? d.count : undefined);
  }
  return s;
}

function shapeHolds(s, products) {
  for (let i = 0; i < products.length; i++) {
    const p = products[i];
    if (!p || p.id !== s.ids[i] || p.barcode !== s.codes[i] || shapeKitFlag(p) !== s.kits[i]) return false;
    const d = p.dose;
    if (!!d !== s.doses[i] || (d && (d.productId !== s.doseIds[i] || d.count !== s.doseCounts[i]))) return false;
  }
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

function fillProductIndex(ix, products) {
  ix.byId = new Map();
  ix.byCode = new Map();
  ix.byGtin = new Map();
  products.forEach((p, i) => {
    if (!ix.byId.has(p.id)) ix.byId.set(p.id, i);
    const code = String(p.barcode ?? '');
    if (code === '' || ix.byCode.has(code)) return;
    ix.byCode.set(code, i);
    addGtin(ix, code, i);
  });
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
