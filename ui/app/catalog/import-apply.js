// Product import: writing a checked import into the document, and undoing the last one.
/* global db, uid, fmtDate, applyStockDelta, isKit, genBarcode */

const IMPORT_NOTE = 'Importação ';

function importClone(v) {
  return JSON.parse(JSON.stringify(v));
}

function importNewProduct(item, note) {
  const fields = { ...item.product };
  const stock = fields.stock;
  const p = {
    id: uid(), lot: '', expiry: '', category: '', brand: '', cost: 0, wholesalePrice: 0, wholesaleMin: 0,
    packSize: 1, minStock: 0, ...fields, stock: 0,
  };
  if (!p.barcode) p.barcode = genBarcode();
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
