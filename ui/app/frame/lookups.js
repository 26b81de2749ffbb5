// Lookups into the business document shared by every screen, over indexes
// of the catalogue kept in step with it.
/* global db */

// Each index holds array positions and is built again when the document,
// its products array or that array's length differ from when it was built,
// or after productsChanged(); a position whose product no longer matches
// also builds it again, so a lookup never answers a product that moved.
let productChangeCount = 0;
let productIndexCache = null;

// Tells the indexes that products changed in place (a code, a dose or a
// kit edited). Every save calls it.
function productsChanged() {
  productChangeCount++;
}

// True while "ix" was built for the catalogue as it is now.
function productIndexFresh(ix) {
  const products = db && db.products;
  return !!ix && ix.db === db && ix.products === products && ix.length === (products ? products.length : 0) &&
    ix.changes === productChangeCount;
}

// A fresh stamp for an index of the current catalogue, "fill" run over it.
function productIndexStamp(fill) {
  const products = (db && db.products) || [];
  const ix = { db, products: db && db.products, length: products.length, changes: productChangeCount };
  fill(ix, products);
  return ix;
}

function fillProductIndex(ix, products) {
  ix.byId = new Map();
  ix.byCode = new Map();
  products.forEach((p, i) => {
    if (!ix.byId.has(p.id)) ix.byId.set(p.id, i);
    const code = String(p.barcode ?? '');
    if (code !== '' && !ix.byCode.has(code)) ix.byCode.set(code, i);
  });
}

function productIndex(rebuild) {
  if (rebuild || !productIndexFresh(productIndexCache)) productIndexCache = productIndexStamp(fillProductIndex);
  return productIndexCache;
}

// The product at position "i" when "ok" holds for it; undefined for no
// position, null when the index is stale.
function productAtIf(i, ok) {
  if (i === undefined) return undefined;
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

// The first product whose barcode, as text, is "code"; undefined for an
// empty or unknown code.
function productByCode(code) {
  const c = String(code ?? '');
  if (c === '') return undefined;
  return indexedProduct('byCode', c, (p) => String(p.barcode ?? '') === c) || undefined;
}

function findClient(id) {
  return db.clients.find((c) => c.id === id);
}

// The cash-register session still open (the one without closedAt).
function openSession() {
  return db.sessions.find((s) => !s.closedAt);
}
