// Purchase receiving: one purchase line into stock, the typed receipt and the invoice import with their bills.
/* global db, uid, brl, isKit, findProduct, productCost, parseIntSafe, movesWritten, applyStockEntry,
   dueAfter, isoDay, genBarcode, nfeSupplierOf, nfeMapKey, nfeLabel */

const RECEIVE_DUE_DAYS = 7;
const NFE_NEW_PRODUCT = 'new';

// Applies one purchase line to "p": with a unit cost above 0 the stock enters
// at the weighted average (stock below zero counts as none), else at the
// product's cost; lot and expiry given replace the product's; one "entrada"
// move with the supplier. Returns the line's value in centavos.
function receiveRow(p, qty, cost, lot, exp, supplierId, note) {
  const unit = cost > 0 ? cost : 0;
  const lotText = String(lot ?? '').trim();
  const entry = { qty, cost: unit, lot: lotText, expiry: String(exp ?? '').trim(), supplierId, bill: false };
  const moves = movesWritten(() => applyStockEntry(p, entry));
  const text = note || (lotText ? `Lote ${lotText}` : '');
  for (const m of moves) m.note = text;
  return qty * (unit > 0 ? unit : productCost(p));
}

function receiveAddBill(supplierId, description, amount, due) {
  if (!(amount > 0)) return;
  if (!Array.isArray(db.payables)) db.payables = [];
  db.payables.push({ id: uid(), supplierId: supplierId || '', description, amount, due, paidAt: null });
}

// The sum of quantity × cost over rows {productId, qty, cost} that have all three.
function receiveTotal(rows) {
  return rows.reduce((t, r) => {
    const qty = parseIntSafe(r.qty);
    return r.productId && qty > 0 && r.cost > 0 && findProduct(r.productId) ? t + qty * r.cost : t;
  }, 0);
}

// The rows to register: an existing product and a quantity above 0, as
// {p, qty, cost, lot, exp}.
function receiveLines(rows) {
  const out = [];
  for (const r of rows) {
    const p = r.productId ? findProduct(r.productId) : null;
    const qty = parseIntSafe(r.qty);
    if (p && qty > 0) out.push({ p, qty, cost: r.cost > 0 ? r.cost : 0, lot: r.lot, exp: r.exp });
  }
  return out;
}

// Registers typed lines (from receiveLines) from "opt" {supplierId, bill,
// due}. Returns the audit text. The caller saves.
function applyReceive(lines, opt) {
  let total = 0;
  for (const l of lines) total += receiveRow(l.p, l.qty, l.cost, l.lot, l.exp, opt.supplierId, '');
  if (opt.bill) {
    receiveAddBill(opt.supplierId, `Compra (recebimento) — ${lines.length} item(ns)`, total, opt.due || isoDay(new Date()));
  }
  return `Recebimento de compra: ${lines.length} item(ns), ${brl(total)}`;
}

// Why the reviewed lines [{choice, qty, price}] cannot be imported, or null.
function nfeLinesProblem(lines) {
  if (lines.some((l) => !l.choice)) return 'Escolha um produto (ou "Criar produto novo") em todos os itens.';
  if (lines.some((l) => !(parseIntSafe(l.qty) > 0))) return 'Há item com quantidade zero: corrija ou escolha outro produto.';
  if (lines.some((l) => l.choice === NFE_NEW_PRODUCT && !(l.price > 0))) return 'Informe o preço de venda dos produtos novos.';
  return null;
}

// The invoice's supplier, added to the register when unknown.
function nfeSupplierFor(inv) {
  const known = nfeSupplierOf(inv.supplier.doc);
  if (known) return known;
  const s = { id: uid(), name: inv.supplier.name || inv.supplier.fantasia || 'Fornecedor', phone: '', doc: inv.supplier.doc };
  if (!Array.isArray(db.suppliers)) db.suppliers = [];
  db.suppliers.push(s);
  return s;
}

// A new catalogue product for invoice item "item", sold at "price". A code
// whose check digit is wrong is never stored: the product gets its own.
function nfeNewProduct(item, price) {
  const p = {
    id: uid(), name: item.name.trim(), barcode: item.ean && item.eanOk ? item.ean : genBarcode(), category: '', brand: '',
    cost: 0, price, wholesalePrice: 0, wholesaleMin: 0, packSize: 1, stock: 0, minStock: 0, lot: '', expiry: '',
    isKit: false, kit: [], promo: null, dose: null,
  };
  db.products.push(p);
  return p;
}

// The bills of an import: one per installment, else one of the total (or of
// "linesValue" when the invoice has no total) due in 7 days.
function nfeBills(inv, supplierId, linesValue, now) {
  const label = nfeLabel(inv);
  const later = dueAfter(now, RECEIVE_DUE_DAYS);
  if (inv.dups.length === 0) return receiveAddBill(supplierId, label, inv.total > 0 ? inv.total : linesValue, later);
  inv.dups.forEach((d, i) => {
    const due = /^\d{4}-\d{2}-\d{2}$/.test(d.due) ? d.due : later;
    receiveAddBill(supplierId, `${label} — parcela ${d.n || i + 1}/${inv.dups.length}`, d.amount, due);
  });
}

// Applies line "l" {choice, qty, cost, price} of invoice item "item"; false
// when its product no longer exists.
function nfeApplyLine(inv, item, l, supplierId, done) {
  const p = l.choice === NFE_NEW_PRODUCT ? nfeNewProduct(item, l.price) : findProduct(l.choice);
  if (!p || isKit(p)) return false;
  if (l.choice === NFE_NEW_PRODUCT) done.created += 1;
  const note = `NF-e ${inv.number}` + (item.lot ? ` · lote ${item.lot}` : '');
  done.value += receiveRow(p, parseIntSafe(l.qty), l.cost > 0 ? l.cost : 0, item.lot, item.exp, supplierId, note);
  if (inv.supplier.doc && item.cProd) {
    if (!db.nfeMap || typeof db.nfeMap !== 'object' || Array.isArray(db.nfeMap)) db.nfeMap = {};
    db.nfeMap[nfeMapKey(inv.supplier.doc, item.cProd)] = p.id;
  }
  return true;
}

// Writes the import of invoice "inv" with its reviewed lines (one per item)
// and, with "bills", its bills to pay. Returns {audit, toast}. The caller saves.
function applyNfe(inv, lines, bills, now = Date.now()) {
  const supplier = nfeSupplierFor(inv);
  const done = { n: 0, created: 0, value: 0 };
  inv.items.forEach((item, i) => {
    if (lines[i] && nfeApplyLine(inv, item, lines[i], supplier.id, done)) done.n += 1;
  });
  if (bills) nfeBills(inv, supplier.id, done.value, now);
  if (!Array.isArray(db.nfeImported)) db.nfeImported = [];
  db.nfeImported.push({ chave: inv.chave, number: inv.number, supplierId: supplier.id, total: inv.total, at: now });
  const made = done.created ? `, ${done.created} produto(s) novo(s)` : '';
  return {
    audit: `Importou a NF-e ${inv.number} de ${supplier.name}: ${done.n} item(ns)${made}, ${brl(inv.total)}`,
    toast: `Nota importada: ${done.n} item(ns)${made}.`,
  };
}
