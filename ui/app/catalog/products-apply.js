// Saving the product form into the document: every check in order, then the change itself.
/* global db, uid, isKit, readProductFields, productFieldProblem, prodPromoFromForm, prodKitLines,
   prodDoseFromForm, prodBarcodeTaken, genBarcode, marginAlert */

// Checks what the form holds against product "p" (nothing for a new one).
// "input" = {fields, kitOn, kitRows, promo, doseId, doseCount} as read from
// the form. Returns {error: {field, msg}} (field "" when none is marked) or
// {values}: every product field the form writes. Nothing is changed.
function checkProductForm(input, p, year) {
  const kit = prodKitLines(input.kitRows);
  const v = readProductFields(input.fields, p ? p.cost : 0);
  const bad = productFieldProblem(input.fields, v, !p, year);
  if (bad) return { error: bad };
  const promo = prodPromoFromForm(input.promo || {}, v.price);
  if (promo.error) return { error: { field: '', msg: promo.error } };
  const dose = prodDoseFromForm(!!input.kitOn, input.doseId, input.doseCount, p);
  if (dose.error) return { error: dose.error };
  if (v.barcode && prodBarcodeTaken(v.barcode, p)) {
    return { error: { field: 'barcode', msg: 'Já existe produto com esse código de barras.' } };
  }
  const kitOn = !!input.kitOn;
  return { values: { ...v, isKit: kitOn, kit: kitOn ? kit : [], promo: promo.promo, dose: dose.dose } };
}

// The margin warning for the new cost and price, or null. It speaks of
// margins, so it is only worked out for someone who may see costs.
function productMargin(p, values, showCost) {
  if (!showCost || isKit(values) || !(values.cost > 0)) return null;
  return marginAlert(p || null, values.cost, values.price) || null;
}

// Writes checked "values" into the document: a new product with its
// initial stock (no stock move), or the fields over product "p", which
// keeps its id, its stock and the fields the form does not handle. An
// empty barcode gets an internal one. Returns {product, generated, alert}.
// The caller saves.
function storeProductForm(p, values, showCost) {
  const v = { ...values };
  const generated = v.barcode ? '' : genBarcode();
  if (generated) v.barcode = generated;
  const alert = productMargin(p, v, showCost);
  if (!p) {
    const made = { id: uid(), ...v };
    db.products.push(made);
    return { product: made, generated, alert };
  }
  delete v.stock;
  Object.assign(p, v);
  return { product: p, generated, alert };
}
