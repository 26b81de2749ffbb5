// Where a sale the host refused goes: back into an empty cart, or kept as a held sale.
/* global db, cart, currentUser, view, drawCart, redrawPDV, heldFromCart, audit, save,
   noteRefusalPlace */

const REFUSED_SALE_NICK = 'Venda recusada';

// A later sale or return already took a number above the refused one's, so
// the refused number stays without a sale; the audit log says why. Without
// one, the reloaded counter gives the number to the next sale again.
function noteSaleNumberGap(sale) {
  if (!db.sales.some((s) => Number(s && s.number) > sale.number)) return;
  audit(`Venda #${sale.number} recusada pelo banco de dados: o número #${sale.number} ficou sem venda`);
}

// The refused sale as a held sale, so that nothing of it is lost while the
// next customer's cart stays as it is. Its table goes with it when free.
function holdRefusedCart(kept) {
  const t = kept.table || 0;
  const taken = db.heldSales.some((h) => h.table === t && h.id !== kept.heldId && (!cart.heldId || h.id !== cart.heldId));
  const table = t && !taken && cart.table !== t ? t : 0;
  const held = heldFromCart({ ...kept, nick: kept.nick || REFUSED_SALE_NICK }, table);
  // A tab that was being served is still stored under its own record (the
  // refused save would have closed it): it is held again there, not twice.
  const served = kept.heldId ? db.heldSales.findIndex((h) => h.id === kept.heldId) : -1;
  if (served >= 0) {
    held.id = kept.heldId;
    db.heldSales[served] = held;
  } else {
    db.heldSales.push(held);
  }
  audit(`Venda recusada guardada como comanda "${held.label}"`);
  save();
  if (view === 'pdv') redrawPDV();
  return held;
}

// The host refused sale "sale", finished from the cart "kept"; the save
// bridge has reloaded the stored document without it and said why. The
// cart comes back to be corrected only when it is empty: a refusal that
// arrives while the next customer is rung up must not replace that cart,
// or the next payment would charge for both.
function settleRefusedSale(sale, kept) {
  if (!currentUser) return;
  noteSaleNumberGap(sale);
  if (cart.items.length === 0) {
    Object.assign(cart, kept);
    drawCart();
    noteRefusalPlace('A venda voltou para o carrinho para ser corrigida.');
    return;
  }
  const held = holdRefusedCart(kept);
  noteRefusalPlace(`A venda recusada foi guardada como a comanda "${held.label}" (Comandas, F9); ` +
    'o carrinho atual continua como estava.');
}
