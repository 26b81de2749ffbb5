// Purchase receiving: one purchase line into stock, the typed receipt and the invoice import with their bills.
/* global uid, brl, isKit, findProduct, productCost, parseIntSafe, movesWritten, applyStockEntry,
   dueAfter, isoDay, genBarcode, nfeSupplierOf, nfeMapKey, nfeLabel */

const RECEIVE_DUE_DAYS = 7;
const NFE_NEW_PRODUCT = 'new';

// Applies one purchase line to "p": with a unit cost above 0 the stock enters
// at the weighted average (stock below zero counts as none), else at the
// product's cost; lot and expiry given replace the product's; one "entrada"
// move with the supplier, in document "doc". Returns the line's value in
// centavos.
function receiveRow(doc, p, qty, cost, lot, exp, supplierId, note) {
  const unit = cost > 0 ? cost : 0;
  const lotText = String(lot ?? '').trim();
  const entry = { qty, cost: unit, lot: lotText, expiry: String(exp ?? '').trim(), supplierId, bill: false };
  const moves = movesWritten(doc, () => applyStockEntry(doc, p, entry));
  const text = note || (lotText ? `Lote ${lotText}` : '');
  for (const m of moves) m.note = text;
  return qty * (unit > 0 ? unit : productCost(p));
}

// A bill to pay of "amount" added to document "doc"; none for no amount.
function receiveAddBill(doc, supplierId, description, amount, due) {
  if (!(amount > 0)) return;
  if (!Array.isArray(doc.payables)) doc.payables = [];
  doc.payables.push({ id: uid(), supplierId: supplierId || '', description, amount, due, paidAt: null });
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
// due} into document "doc". Returns the audit text. The caller saves.
function applyReceive(doc, lines, opt) {
  let total = 0;
  for (const l of lines) total += receiveRow(doc, l.p, l.qty, l.cost, l.lot, l.exp, opt.supplierId, '');
  if (opt.bill) {
    receiveAddBill(doc, opt.supplierId, `Compra (recebimento) — ${lines.length} item(ns)`, total, opt.due || isoDay(new Date()));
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

// The invoice's supplier, added to the register of document "doc" when unknown.
function nfeSupplierFor(doc, inv) {
  const known = nfeSupplierOf(doc.suppliers, inv.supplier.doc);
  if (known) return known;
  const s = { id: uid(), name: inv.supplier.name || inv.supplier.fantasia || 'Fornecedor', phone: '', doc: inv.supplier.doc };
  if (!Array.isArray(doc.suppliers)) doc.suppliers = [];
  doc.suppliers.push(s);
  return s;
}

// A new product of the catalogue of document "doc" for invoice item "item",
// sold at "price". A code whose check digit is wrong is never stored: the
// product gets its own.
function nfeNewProduct(doc, item, price) {
  const p = {
    id: uid(), name: item.name.trim(), barcode: item.ean && item.eanOk ? item.ean : genBarcode(), category: '', brand: '',
    cost: 0, price, wholesalePrice: 0, wholesaleMin: 0, packSize: 1, stock: 0, minStock: 0, lot: '', expiry: '',
    isKit: false, kit: [], promo: null, dose: null,
  };
  doc.products.push(p);
  return p;
}

// The bills of an import: one per installment, else one of the total (or of
// "linesValue" when the invoice has no total) due in 7 days, in document "doc".
function nfeBills(doc, inv, supplierId, linesValue, now) {
  const label = nfeLabel(inv);
  const later = dueAfter(now, RECEIVE_DUE_DAYS);
  if (inv.dups.length === 0) return receiveAddBill(doc, supplierId, label, inv.total > 0 ? inv.total : linesValue, later);
  inv.dups.forEach((d, i) => {
    const due = /^\d{4}-\d{2}-\d{2}$/.test(d.due) ? d.due : later;
    receiveAddBill(doc, supplierId, `${label} — parcela ${d.n || i + 1}/${inv.dups.length}`, d.amount, due);
  });
}

// Applies line "l" {choice, qty, cost, price} of invoice item "item"; false
// when its product no longer exists. Writes into document "doc".
function nfeApplyLine(doc, inv, item, l, supplierId, done) {
  const p = l.choice === NFE_NEW_PRODUCT ? nfeNewProduct(doc, item, l.price) : findProduct(l.choice);
  if (!p || isKit(p)) return false;
  if (l.choice === NFE_NEW_PRODUCT) done.created += 1;
  const note = `NF-e ${inv.number}` + (item.lot ? ` · lote ${item.lot}` : '');
  done.value += receiveRow(doc, p, parseIntSafe(l.qty), l.cost > 0 ? l.cost : 0, item.lot, item.exp, supplierId, note);
  if (inv.supplier.doc && item.cProd) {
    if (!doc.nfeMap || typeof doc.nfeMap !== 'object' || Array.isArray(doc.nfeMap)) doc.nfeMap = {};
    doc.nfeMap[nfeMapKey(inv.supplier.doc, item.cProd)] = p.id;
  }
  return true;
}

// Writes the import of invoice "inv" with its reviewed lines (one per item)
// and, with "bills", its bills to pay, into document "doc". Returns {audit,
// toast}. The caller saves.
function applyNfe(doc, inv, lines, bills, now = Date.now()) {
  const supplier = nfeSupplierFor(doc, inv);
  const done = { n: 0, created: 0, value: 0 };
  inv.items.forEach((item, i) => {
    if (lines[i] && nfeApplyLine(doc, inv, item, lines[i], supplier.id, done)) done.n += 1;
  });
  if (bills) nfeBills(doc, inv, supplier.id, done.value, now);
  if (!Array.isArray(doc.nfeImported)) doc.nfeImported = [];
  doc.nfeImported.push({ chave: inv.chave, number: inv.number, supplierId: supplier.id, total: inv.total, at: now });
  const made = done.created ? `, ${done.created} produto(s) novo(s)` : '';
  return {
    audit: `Importou a NF-e ${inv.number} de ${supplier.name}: ${done.n} item(ns)${made}, ${brl(inv.total)}`,
    toast: `Nota importada: ${done.n} item(ns)${made}.`,
  };
}
