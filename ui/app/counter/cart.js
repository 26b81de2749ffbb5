// Changing the cart: adding, the stock rule, opening a package, clearing.
/* global db, cart, findProduct, openSession, saleAvail, bottleOfDose, openBottles, confirmBox,
   modalOpen, audit, save, toast, qtyOf, drawCart, heldUnits, keepTabStored, Date */

// Screen state of the sales screen, kept between redraws.
let pdvQuery = '';
let pdvSel = 0;
let pdvResults = [];
let heldOpen = false;
let lastAdded = null;
// The package-opening question on screen, so a second one never stacks.
let pdvOfferPending = false;

// Adds "units" of product "id" to the cart.
function addToCart(id, units) {
  if (!openSession()) {
    toast('Abra o caixa para vender.', true);
    return;
  }
  lastAdded = { id, at: Date.now() };
  setQty(id, qtyOf(cart, id) + units);
}

function negativeStockAllowed() {
  return !!(db.settings && db.settings.allowNegativeStock === true);
}

// While the question is open the flag holds; a question closed without an
// answer (Escape, the backdrop) never settles, so the open dialog decides.
function offerPending() {
  return pdvOfferPending && modalOpen();
}

// Asks to open one package of "bottle" to cover "qty" units of "p".
async function offerOpenPackage(p, bottle, qty) {
  const count = Number(bottle.dose.count);
  pdvOfferPending = true;
  const yes = await confirmBox(`Faltam unidades de "${p.name}". Abrir 1 embalagem de "${bottle.name}" ` +
    `agora (+${count} unidades)?`, 'Abrir');
  pdvOfferPending = false;
  if (!yes) return;
  const refused = openBottles(bottle, 1);
  if (refused) {
    toast(refused, true);
    return;
  }
  audit(`Abriu 1 garrafa de ${bottle.name} (+${count} ${p.name}) na venda`);
  save();
  setQty(p.id, qty);
}

// Sets the units of product "id" within the stock; 0 or less removes the
// line. The stock is what waiting tabs do not hold. Only units added are
// checked: a line already beyond the stock (a tab served before the stock
// ran short) keeps its units.
function setQty(id, qty) {
  const p = findProduct(id);
  if (!p) return;
  const had = qtyOf(cart, id);
  const avail = saleAvail(p, db.heldSales, cart);
  if (qty > had && qty > avail && !negativeStockAllowed()) {
    const bottle = bottleOfDose(p);
    if (bottle && (Number(bottle.stock) || 0) > 0 && !offerPending()) {
      offerOpenPackage(p, bottle, qty);
      return;
    }
    toast(`Estoque insuficiente de "${p.name}" (disponível: ${avail}).`, true);
    qty = Math.max(0, avail, had);
  }
  const i = cart.items.findIndex((it) => it.id === id);
  if (qty <= 0) {
    if (i >= 0) cart.items.splice(i, 1);
  } else if (i >= 0) {
    cart.items[i].qty = qty;
  } else {
    cart.items.push({ id, qty });
  }
  drawCart();
}

// Empties the lines and what belongs to them; the client and the delivery
// fields stay.
function resetCartLines() {
  cart.items = [];
  cart.nick = '';
  cart.table = 0;
  cart.exchange = null;
  cart.discountRaw = '';
  cart.service = null;
  cart.openedAt = 0;
}

async function clearCart() {
  const n = cart.items.length;
  if (n === 0) return;
  // A tab taken up loses nothing: it goes back to waiting as stored.
  if (n > 1 && !cart.heldId && !(await confirmBox(`Remover os ${n} itens do carrinho?`, 'Limpar'))) return;
  resetCartLines();
  keepTabStored();
  drawCart();
}

function cancelExchange() {
  cart.exchange = null;
  drawCart();
  toast('Troca cancelada. Nada foi registrado.');
}

// Deletes held sale "id" after asking; "redraw" draws the screen again.
async function deleteHeld(id, redraw) {
  const h = db.heldSales.find((x) => x.id === id);
  if (!h) return;
  const ok = await confirmBox(`Excluir a comanda "${h.label}" (${heldUnits(h)} item(s))? ` +
    'Isso não pode ser desfeito.', 'Excluir');
  if (!ok) return;
  const i = db.heldSales.indexOf(h);
  if (i >= 0) db.heldSales.splice(i, 1);
  audit(`Excluiu a comanda ${h.label}`);
  save();
  redraw();
}
