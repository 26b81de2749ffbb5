// The supplier register: look-up, the record from the dialog, and when one may go.
/* global esc, digitsOf */

// The supplier with id "id" in "suppliers" (the document's list), or undefined.
function findSupplier(suppliers, id) {
  return id ? (suppliers || []).find((s) => s.id === id) : undefined;
}

// Name of bill "p"'s supplier in "suppliers", or "sem fornecedor" when none or unknown.
function billSupplierName(suppliers, p) {
  const s = findSupplier(suppliers, p.supplierId);
  return s ? s.name : 'sem fornecedor';
}

// The dialog's values cleaned, or {error} without a name. Phone and document
// are kept as masked text; their masks are checked by the form.
function supplierValues(raw) {
  const name = String(raw.name ?? '').trim();
  if (!name) return { error: 'Informe o nome.' };
  const phone = String(raw.phone ?? '').trim();
  const doc = String(raw.doc ?? '').trim();
  return { name, phone: digitsOf(phone) ? phone : '', doc: digitsOf(doc) ? doc : '' };
}

// Why supplier "id" cannot be deleted, or null.
function supplierDeleteProblem(id, payables) {
  return (payables || []).some((p) => !p.paidAt && p.supplierId === id) ? 'Fornecedor com contas em aberto.' : null;
}

// The options of a supplier field: none, then every supplier of "suppliers".
function supplierOptionsHtml(suppliers) {
  return '<option value="">—</option>' + (suppliers || []).map((s) =>
    `<option value="${esc(s.id)}">${esc(s.name)}</option>`).join('');
}
