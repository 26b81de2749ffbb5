// Product import: writing a checked import into the document, and undoing the last one.
/* global db, uid, fmtDate, applyStockDelta, isKit, globalFn */

const IMPORT_NOTE = 'Importação ';

function importClone(v) {
  return JSON.parse(JSON.stringify(v));
}

// EAN-13 check digit of twelve digits.
function importEanCheck(d) {
  let s = 0;
  for (let i = 0; i < 12; i++) s += Number(d[i]) * (i % 2 ? 3 : 1);
  return String((10 - (s % 10)) % 10);
}

// A new internal barcode ("200" + 9-digit sequence + check digit) that no
// product uses; advances counters.barcode. The products form has the same rule.
function importBarcode() {
  const shared = globalFn('genBarcode');
  if (shared) return shared();
  if (!db.counters) db.counters = { sale: 0, barcode: 0 };
  const used = new Set(db.products.map((p) => String(p.barcode ?? '')));
  for (;;) {
    db.counters.barcode = (Number(db.counters.barcode) || 0) + 1;
    const data = '200' + String(db.counters.barcode).padStart(9, '0');
    const code = data + importEanCheck(data);
    if (!used.has(code)) return code;
  }
}

function importNewProduct(item, note) {
  const fields = { ...item.product };
  const stock = fields.stock;
  const p = {
    id: uid(), lot: '', expiry: '', category: '', brand: '', cost: 0, wholesalePrice: 0, wholesaleMin: 0,
    packSize: 1, minStock: 0, ...fields, stock: 0,
  };
  if (!p.barcode) p.barcode = importBarcode();
  db.products.push(p);
  if (stock > 0) applyStockDelta(p, stock, { type: 'entrada', note });
  return p;
}

// A kit keeps no stock of its own, so an import never moves stock through one.
function importUpdateProduct(item, note, record) {
  const p = item.existing;
  record.updated.push({ id: p.id, before: importClone(p) });
  const { stock, ...fields } = item.product;
  Object.assign(p, fields);
  const diff = stock === undefined ? 0 : stock - (Number(p.stock) || 0);
  if (item.updateStock && diff !== 0 && !isKit(p)) applyStockDelta(p, diff, { type: 'ajuste', note });
}

// Writes the items of a checked import into db and keeps the undo record as
// db.lastImport; returns that record. The caller audits and saves.
function applyImport(result, name, now = Date.now()) {
  const note = IMPORT_NOTE + fmtDate(now).split(',')[0];
  const record = { at: now, name: name || '', created: [], updated: [] };
  for (const item of result.items) {
    if (item.existing) importUpdateProduct(item, note, record);
    else record.created.push(importNewProduct(item, note).id);
  }
  record.nNew = record.created.length;
  record.nUpd = record.updated.length;
  db.lastImport = record;
  return record;
}

// Why the last import can no longer be undone ('' when it can).
function importUndoBlock(record) {
  if (!record) return 'none';
  const later = (db.sales || []).some((s) => Number(s.at) > Number(record.at));
  return later ? 'Já houve vendas depois dessa importação, então não dá para desfazer sem bagunçar o estoque. Ajuste os produtos à mão.' : '';
}

// Puts the products back as they were before the last import and drops its
// stock moves and the record. The caller checks importUndoBlock, audits and saves.
function revertImport(record) {
  const created = new Set(record.created || []);
  const touched = new Set(created);
  db.products = db.products.filter((p) => !created.has(p.id));
  for (const u of record.updated || []) {
    touched.add(u.id);
    const i = db.products.findIndex((p) => p.id === u.id);
    if (i >= 0) db.products[i] = importClone(u.before);
  }
  db.stockMoves = (db.stockMoves || []).filter((m) => !(touched.has(m.productId) &&
    Number(m.at) >= Number(record.at) && String(m.note || '').startsWith(IMPORT_NOTE)));
  delete db.lastImport;
}
