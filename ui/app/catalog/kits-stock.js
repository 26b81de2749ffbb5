// Kits, doses, stock availability and the one writer of stock moves.
/* global db, uid, findProduct, productIndexFresh, productIndexStamp, parseIntSafe, brl, roundDiv, productChangeCount */

// Kits inside kits are followed this many levels deep and no further, so a
// stored kit that contains itself (directly or through other kits) cannot
// recurse without end; a kit found deeper counts as a missing component.
const KIT_MAX_DEPTH = 3;

// Stock move types with the labels of the stock screens.
const STOCK_MOVE_TYPES = {
  entrada: 'Entrada',
  ajuste: 'Ajuste',
  perda: 'Perda/avaria',
  venda: 'Venda',
  estorno: 'Estorno de venda',
  abertura: 'Abertura de garrafa',
};

function isKit(p) {
  return !!(p && p.isKit === true && Array.isArray(p.kit) && p.kit.length > 0);
}

// Units of a component per kit; a missing or zero quantity counts as 1.
function kitLineQty(line) {
  const q = Math.trunc(Number(line && line.qty));
  return q >= 1 ? q : 1;
}

function kitCostAt(p, depth) {
  if (!p) return 0;
  if (!isKit(p)) return Number(p.cost) || 0;
  if (depth > KIT_MAX_DEPTH) return 0;
  return p.kit.reduce((t, line) => t + kitCostAt(findProduct(line.id), depth + 1) * kitLineQty(line), 0);
}

// "held" (a Map by product id, or null) holds units already promised
// elsewhere, taken from each component's stock.
function kitAvailAt(p, depth, held) {
  if (!p) return 0;
  if (!isKit(p)) return (Number(p.stock) || 0) - ((held && held.get(p.id)) || 0);
  if (depth > KIT_MAX_DEPTH) return 0;
  return Math.min(...p.kit.map((line) =>
    Math.floor(kitAvailAt(findProduct(line.id), depth + 1, held) / kitLineQty(line))));
}

// Unit cost in centavos; a kit costs the sum of its components.
function productCost(p) {
  return kitCostAt(p, 1);
}

// Units that can be sold; a kit as many as its scarcest component allows.
function stockAvail(p) {
  return kitAvailAt(p, 1, null);
}

// Units that can be sold when "held" (a Map by product id) are already
// promised: a kit as many as its scarcest component has left.
function stockFree(p, held) {
  return kitAvailAt(p, 1, held);
}

// Adds "qty" units of "p" to "units" (a Map by product id): a kit passes
// them on to its components, and "leaf" files those of any other product.
function addKitUnits(units, p, qty, leaf, depth = 1) {
  if (!p) return;
  if (isKit(p)) {
    if (depth > KIT_MAX_DEPTH) return;
    for (const line of p.kit) addKitUnits(units, findProduct(line.id), qty * kitLineQty(line), leaf, depth + 1);
    return;
  }
  leaf(units, p, qty);
}

function addUnitsOf(units, id, n) {
  units.set(id, (units.get(id) || 0) + n);
}

// Adds "qty" units of "p" to "units" as the stock holds them: a kit's go to
// its components.
function addStockUnits(units, p, qty) {
  addKitUnits(units, p, qty, (u, x, n) => addUnitsOf(u, x.id, n));
}

// What the last count of held units was worked out from, by kind of list:
// the document, the catalogue and its change count, then per held sale the
// record and its lines array, and per line the line, its product and units.
const heldUnitsSeen = new Map();

function heldUnitsBasis(list) {
  const basis = [db, db && db.products, db && db.products ? db.products.length : 0, productChangeCount];
  for (const h of list) {
    basis.push(h, h.items);
    for (const i of h.items || []) basis.push(i, i.id, i.qty);
  }
  return basis;
}

function heldUnitsStill(seen, list) {
  const b = seen.basis;
  if (b[0] !== db || b[1] !== (db && db.products) || b[2] !== (db && db.products ? db.products.length : 0) ||
    b[3] !== productChangeCount) return false;
  let k = 4;
  for (const h of list) {
    if (b[k++] !== h || b[k++] !== h.items) return false;
    for (const i of h.items || []) if (b[k++] !== i || b[k++] !== i.id || b[k++] !== i.qty) return false;
  }
  return k === b.length;
}

// Units the held sales "list" hold, by product id (a kit's in its
// components). A screen asks for each result card and cart line, so the sum
// is kept per "kind" of list and worked out again only when a held sale, a
// line or the catalogue changed. The Map returned is only read.
function heldSalesUnits(list, kind) {
  const seen = heldUnitsSeen.get(kind);
  if (seen && heldUnitsStill(seen, list)) return seen.units;
  const units = new Map();
  for (const h of list) {
    for (const i of h.items || []) {
      const qty = Number(i.qty) || 0;
      if (qty > 0) addStockUnits(units, findProduct(i.id), qty);
    }
  }
  heldUnitsSeen.set(kind, { basis: heldUnitsBasis(list), units });
  return units;
}

// Units of "p" (not a kit) the shelf should hold: its stock less what the
// tabs hold, served and not paid yet ("held", a Map by product id).
function shelfUnits(p, held) {
  return (Number(p.stock) || 0) - ((held && held.get(p.id)) || 0);
}

// Units every held sale holds, waiting or taken up at the counter: none of
// them is on the shelf, and none has left the stock yet.
function tabsHeldUnits() {
  return heldSalesUnits((db && db.heldSales) || [], 'all');
}

// The package's dose configuration {productId, count}, or null.
function doseCfg(p) {
  if (!p || isKit(p) || !p.dose) return null;
  const d = p.dose;
  return d.productId && Number(d.count) > 0 ? d : null;
}

// Positions of the products that open into each product id, in catalogue
// order.
let doseSourceCache = null;

function fillDoseSources(ix, products) {
  ix.byTarget = new Map();
  products.forEach((b, i) => {
    const d = doseCfg(b);
    if (!d) return;
    const list = ix.byTarget.get(d.productId);
    if (list) list.push(i);
    else ix.byTarget.set(d.productId, [i]);
  });
}

const NO_DOSE_SOURCES = Object.freeze([]);

function doseSourcesOf(id, rebuild) {
  if (rebuild || !productIndexFresh(doseSourceCache)) doseSourceCache = productIndexStamp(fillDoseSources);
  return doseSourceCache.byTarget.get(id) || NO_DOSE_SOURCES;
}

// The first other product that opens into this one by the unit, or null.
function bottleOfDose(p) {
  if (!p) return null;
  for (let pass = 0; pass < 2; pass++) {
    const products = (db && db.products) || [];
    const at = doseSourcesOf(p.id, pass > 0);
    // Most products open from none: asked for every line of a period.
    if (at.length === 0) return null;
    const stale = at.some((i) => !doseCfg(products[i]) || doseCfg(products[i]).productId !== p.id);
    if (!stale) return at.map((i) => products[i]).find((b) => b !== p && b.id !== p.id) || null;
  }
  return null;
}

// Adds "qty" units sold of "p" to "units" (a Map by product id): a kit
// passes them on to its components, a dose counts as a fraction of its
// package.
function addSoldUnits(units, p, qty) {
  addKitUnits(units, p, qty, (u, x, n) => {
    const pkg = bottleOfDose(x);
    addUnitsOf(u, pkg ? pkg.id : x.id, pkg ? n / Number(pkg.dose.count) : n);
  });
}

// Units sold per product id by the lines of "sales" not cancelled, as
// addSoldUnits counts them.
function soldUnitsOfSales(sales) {
  const units = new Map();
  for (const s of sales) {
    if (!s || s.canceled || !Array.isArray(s.items)) continue;
    for (const it of s.items) {
      if (it && it.productId) addSoldUnits(units, findProduct(it.productId), Number(it.qty) || 0);
    }
  }
  return units;
}

// Units that closed packages of this product's package would give.
function potentialDoses(p) {
  const b = bottleOfDose(p);
  if (!b) return 0;
  return Math.max(0, Number(b.stock) || 0) * Number(b.dose.count);
}

// The closed packages only add (never below 0), so a product whose own
// stock is above the line needs no look at its packages.
function isLowStock(p) {
  const own = stockAvail(p);
  const min = Number(p.minStock) || 0;
  if (own > min) return false;
  return own + potentialDoses(p) <= min;
}

// CSS class of a product row: "out", "low" or "".
function stockClass(p) {
  const own = stockAvail(p);
  const min = Number(p.minStock) || 0;
  if (own > 0 && own > min) return '';
  const have = own + potentialDoses(p);
  if (have <= 0) return 'out';
  if (min > 0 && have <= min) return 'low';
  return '';
}

// Changes stock by "delta" units and, with "meta" {type, note, saleId},
// records the stock move. A kit passes the change on to its components and
// keeps none itself. The caller audits and saves.
function applyStockDelta(p, delta, meta) {
  applyDeltaAt(p, delta, meta, 1);
}

function applyDeltaAt(p, delta, meta, depth) {
  if (!p) return;
  if (isKit(p)) {
    if (depth > KIT_MAX_DEPTH) return;
    for (const line of p.kit) {
      const c = findProduct(line.id);
      if (c) applyDeltaAt(c, delta * kitLineQty(line), meta, depth + 1);
    }
    return;
  }
  p.stock = (Number(p.stock) || 0) + delta;
  if (!meta) return;
  const move = {
    id: uid(),
    productId: p.id,
    qty: delta,
    type: meta.type,
    cost: Number(p.cost) || 0,
    note: meta.note || '',
    at: Date.now(),
  };
  if (meta.saleId !== undefined && meta.saleId !== null) move.saleId = meta.saleId;
  if (!Array.isArray(db.stockMoves)) db.stockMoves = [];
  db.stockMoves.push(move);
}

// The dose product a package opens into, or null when it cannot be opened.
function doseProductOf(bottle) {
  const cfg = doseCfg(bottle);
  const dose = cfg && findProduct(cfg.productId);
  if (!dose || isKit(dose) || dose === bottle || dose.id === bottle.id) return null;
  return dose;
}

// Opens "n" closed packages into units of their dose product, averaging the
// dose product's cost. Returns the empty text, or the refusal text with
// nothing changed. The caller audits and saves.
function openBottles(bottle, n) {
  const dose = doseProductOf(bottle);
  if (!dose) return 'Esta garrafa não tem um produto de dose configurado.';
  if (!Number.isInteger(n) || n < 1) return 'Informe quantas garrafas abrir.';
  const stock = Number(bottle.stock) || 0;
  if (stock < n && !(db.settings && db.settings.allowNegativeStock === true)) {
    return `Só há ${stock} garrafa(s) em estoque.`;
  }
  const count = Number(bottle.dose.count);
  const added = n * count;
  const unit = roundDiv(Number(bottle.cost) || 0, count);
  const had = Math.max(0, Number(dose.stock) || 0);
  const avg = roundDiv(had * (Number(dose.cost) || 0) + added * unit, had + added);
  applyStockDelta(bottle, -n, { type: 'abertura', note: `Abriu ${n} garrafa(s): +${added} ${dose.name}` });
  dose.cost = avg;
  applyStockDelta(dose, added, { type: 'abertura', note: `De ${n} garrafa(s) de ${bottle.name}` });
  return '';
}

// Texts of the dialog that opens packages: {error} when the product cannot
// be opened, else its title, note and unit-cost line and the units per
// package.
function openBottleView(p) {
  const dose = p && doseProductOf(p);
  if (!dose) return { error: 'Este produto não tem venda avulsa configurada.' };
  const count = Number(p.dose.count);
  const cost = Number(p.cost) || 0;
  return {
    title: `Abrir garrafa ou maço — ${p.name}`,
    note: `Cada embalagem vira ${count} × ${dose.name}. Em estoque: ${Number(p.stock) || 0} embalagem(ns)`
      + ` · ${Number(dose.stock) || 0} unidade(s) prontas.`,
    costLine: `Custo de cada unidade: ${brl(roundDiv(cost, count))} (embalagem ${brl(cost)} ÷ ${count}).`,
    count,
  };
}

// "Unidades geradas" for the packages typed so far.
function openBottleUnits(raw, count) {
  return parseIntSafe(raw) * count;
}

// Audit line and toast after "n" packages of "p" were opened.
function openBottleDone(p, n) {
  const count = Number(p.dose.count);
  const dose = findProduct(p.dose.productId);
  return {
    audit: `Abriu ${n} garrafa(s) de ${p.name} (+${n * count} ${dose ? dose.name : ''})`,
    toast: `${n} embalagem(ns) aberta(s): +${n * count} unidade(s).`,
  };
}
