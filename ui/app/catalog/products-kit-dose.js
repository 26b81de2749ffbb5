// Kit lines, the products a kit or a dose may point to, and the dose set-up of a package.
/* global doseCfg, findProduct, parseIntSafe */

// Kit lines from the form's rows [{id, qty}] (texts): the rows with a
// product chosen, a quantity below 1 counting as 1.
function prodKitLines(rows) {
  return (rows || []).filter((r) => r && r.id).map((r) => ({ id: String(r.id), qty: parseIntSafe(r.qty) || 1 }));
}

// The dose set-up typed in the form: {dose} ({productId, count}, or null
// for a kit or when no product is chosen) or {error: {field, msg}}.
// "self" is the product edited (nothing for a new one).
function prodDoseFromForm(kitOn, productId, countText, self) {
  if (kitOn || !productId) return { dose: null };
  const count = parseIntSafe(countText);
  if (count < 1) return { error: { field: 'doseCount', msg: 'Informe quantas doses rende cada garrafa.' } };
  const chosen = findProduct(productId);
  const back = chosen && doseCfg(chosen);
  if (self && back && back.productId === self.id) {
    return { error: { field: 'doseId', msg: 'Esse produto já gera doses desta garrafa: escolha outro.' } };
  }
  return { dose: { productId: String(productId), count } };
}
