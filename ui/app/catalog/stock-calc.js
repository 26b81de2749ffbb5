// Stock entries, single counts and losses, and the texts of stock moves.
/* global uid, isKit, productCost, applyStockDelta, parseIntSafe, roundDiv, isoDay, norm,
   localMidnight, sortByName, firstSorted, STOCK_MOVE_TYPES, shelfUnits */

// Label of a move type; an unknown or missing type reads "Entrada".
function moveLabel(type) {
  return Object.prototype.hasOwnProperty.call(STOCK_MOVE_TYPES, type) ? STOCK_MOVE_TYPES[type] : 'Entrada';
}

// "+3" for positive numbers, "-3" and "0" as they are.
function signedQty(n) {
  return n > 0 ? `+${n}` : String(n);
}

// Style of a move's quantity cell: "bad" when negative, else "ok".
function moveQtyClass(qty) {
  return Number(qty) < 0 ? 'bad' : 'ok';
}

// Units per box; 1 when missing or unreadable.
function packSizeOf(p) {
  const n = Math.trunc(Number(p && p.packSize));
  return n > 1 ? n : 1;
}

// The name of supplier "id" in "suppliers", or '' when none or unknown.
function supplierName(suppliers, id) {
  const s = id ? (suppliers || []).find((x) => x.id === id) : null;
  return s ? s.name : '';
}

// Cost of the stock held, over products that are not kits; negative stock
// lowers it.
function stockValue(products) {
  return products.reduce((t, p) => (isKit(p) ? t : t + (Number(p.stock) || 0) * (Number(p.cost) || 0)), 0);
}

// Products in pt-BR name order (a copy).
function productsByName(products) {
  return sortByName(products);
}

// Moves newest first (a copy), at most "max".
function newestMoves(moves, max) {
  return firstSorted(moves || [], max, (a, b) => (Number(b.at) || 0) - (Number(a.at) || 0));
}

// The due date offered for an entry's bill: "days" calendar days after "now".
function dueAfter(now, days) {
  const d = new Date(now);
  return isoDay(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days));
}

// Units of an entry: the units typed; without them, boxes × units per box.
function entryQty(p, unitsRaw, boxesRaw) {
  const units = parseIntSafe(unitsRaw);
  return units > 0 ? units : parseIntSafe(boxesRaw) * packSizeOf(p);
}

// The moves that "fn" appended to the journal of document "doc".
function movesWritten(doc, fn) {
  if (!Array.isArray(doc.stockMoves)) doc.stockMoves = [];
  const before = doc.stockMoves.length;
  fn();
  return doc.stockMoves.slice(before);
}

// New stock and average cost of an entry with a cost above 0: stock below
// zero counts as none, both for the count and for the average.
function entryAverage(p, qty, cost) {
  const had = Math.max(0, Number(p.stock) || 0);
  return { stock: had + qty, cost: roundDiv(had * (Number(p.cost) || 0) + qty * cost, had + qty) };
}

// Applies entry "e" {qty ≥ 1, cost (0 = none), lot, expiry, supplierId,
// bill, due} to "p": stock, cost, lot and expiry, the move and, with "bill",
// a bill to pay in document "doc". Returns the audit and toast texts. The
// caller saves.
function applyStockEntry(doc, p, e) {
  const withCost = e.cost > 0 && !isKit(p);
  const avg = withCost ? entryAverage(p, e.qty, e.cost) : null;
  const moves = movesWritten(doc, () => applyStockDelta(p, e.qty, { type: 'entrada', note: e.lot ? `Lote ${e.lot}` : '' }));
  if (avg) {
    p.stock = avg.stock;
    p.cost = avg.cost;
    p.lastCost = e.cost;
  }
  if (e.lot) p.lot = e.lot;
  if (e.expiry) p.expiry = e.expiry;
  for (const m of moves) {
    if (withCost) m.cost = e.cost;
    m.supplierId = e.supplierId || '';
  }
  if (e.bill) addEntryBill(doc, p, e);
  return { audit: `Entrada de ${e.qty} un. de ${p.name}`, toast: `+${e.qty} un. de ${p.name}` };
}

function addEntryBill(doc, p, e) {
  if (!Array.isArray(doc.payables)) doc.payables = [];
  const unit = e.cost > 0 ? e.cost : productCost(p);
  doc.payables.push({
    id: uid(),
    supplierId: e.supplierId || '',
    description: `Compra: ${e.qty} un. de ${p.name}`,
    amount: e.qty * unit,
    due: e.due || isoDay(new Date()),
    paidAt: null,
  });
}

// A single count of "p": null when it matches what the shelf should hold
// (the stock less what the tabs hold, "held": product id -> units), else
// the change applied with its texts.
function applyStockCount(p, countRaw, note, held) {
  const diff = parseIntSafe(countRaw) - shelfUnits(p, held);
  if (diff === 0) return null;
  applyStockDelta(p, diff, { type: 'ajuste', note: String(note ?? '').trim() });
  const d = signedQty(diff);
  return { audit: `Ajustou estoque de ${p.name} (${d})`, toast: `Estoque ajustado (${d}).` };
}

// A loss of "qtyRaw" units of "p" (stock may go below zero): null when the
// quantity is not at least 1, else the change applied with its texts.
function applyStockLoss(p, qtyRaw, reason) {
  const qty = parseIntSafe(qtyRaw);
  if (qty === 0) return null;
  applyStockDelta(p, -qty, { type: 'perda', note: String(reason ?? '').trim() });
  return { audit: `Registrou perda de ${qty} un. de ${p.name}`, toast: `Perda de ${qty} un. registrada.` };
}

// Local midnight of a YYYY-MM-DD date, or null for anything else.
function dayStartOf(date) {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(date ?? ''));
  return m ? localMidnight(new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime()) : null;
}

// Whether move "m" of a product of "products" passes filter "f" {type,
// product, from, to}.
function moveMatches(products, m, f) {
  if (f.type && f.type !== 'todos' && (m.type || 'entrada') !== f.type) return false;
  const text = norm(String(f.product ?? '').trim());
  if (text) {
    const p = (products || []).find((x) => x.id === m.productId);
    if (!p || !norm(p.name).includes(text)) return false;
  }
  const at = Number(m.at) || 0;
  const from = dayStartOf(f.from);
  if (from !== null && at < from) return false;
  const to = dayStartOf(f.to);
  if (to !== null && at > new Date(to).setHours(23, 59, 59, 999)) return false;
  return true;
}

// The moves of the products of "products" listed under filter "f": newest
// first, at most "max".
function filterMoves(products, moves, f, max) {
  return newestMoves((moves || []).filter((m) => moveMatches(products, m, f)), Infinity).slice(0, max);
}

// Cards of the moves list: rows, units entered, units lost.
function moveTotals(list) {
  let entered = 0;
  let lost = 0;
  for (const m of list) {
    const type = m.type || 'entrada';
    if (type === 'entrada') entered += Number(m.qty) || 0;
    else if (type === 'perda') lost += Math.abs(Number(m.qty) || 0);
  }
  return { count: list.length, entered, lost };
}
