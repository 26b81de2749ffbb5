// The sales screen's own fields (a line's quantity, the discount, the client) applied, and codes read into them.
/* global db, currentUser, $, cart, toast, document, qtyOf, setQty, addToCart, drawCart, parseIntSafe, cartCalc, findClient,
   clientLabel, productByCode, cartFieldVerdict, readRefusalText, readRefusal, readsKind, modalOpen,
   modalKeptOpen, closeReceipt, view, MutationObserver */

// Codes read while a dialog of the sales screen was open (the payment, the
// hold): each goes to the sale once the dialog is gone.
const counterReadsWaiting = [];
let counterReadsWatch = null;

// Which of the fields "el" is: 'qty', 'discount', 'client', or ''.
function cartFieldKind(el) {
  if (!el || !el.dataset) return '';
  if (el.dataset.qty) return 'qty';
  if (el.id === 'pdv_discount') return 'discount';
  return el.id === 'pdv_client' ? 'client' : '';
}

// Puts the focus in the product search field, where the next read belongs.
function focusSearch() {
  const q = $('#q');
  if (q && document.activeElement !== q) q.focus();
}

// A code read at the counter, wherever it was typed: it goes to the sale
// as the search field's Enter takes it.
function readAtCounter(code) {
  const p = productByCode(code);
  if (!p) {
    toast('Produto não encontrado.', true);
    return;
  }
  addToCart(p.id, 1);
}

// The text that field "el" holds in the cart, which a refusal puts back.
function cartFieldValue(el, kind) {
  if (kind === 'qty') return String(qtyOf(cart, el.dataset.qty));
  if (kind === 'discount') return cart.discountRaw;
  const c = cart.clientId ? findClient(cart.clientId) : null;
  return c ? clientLabel(c) : '';
}

// Whether field "el" may apply its text; when it holds a number as long
// as a code, the field gets its cart value back, the toast says why and the
// code goes to the sale. A discount no shop gives is refused the same way.
function cartFieldAccepts(el) {
  const kind = cartFieldKind(el);
  const v = cartFieldVerdict(kind, el.value, cartCalc(cart, db.settings, currentUser).subtotal);
  if (v.ok) return true;
  el.value = cartFieldValue(el, kind);
  if (v.refuse) {
    toast(v.refuse, true);
    if (document.activeElement === el) el.select();
    return false;
  }
  toast(readRefusalText(kind, v.read, qtyOf(cart, el.dataset.qty)), true);
  focusSearch();
  readAtCounter(v.read);
  return false;
}

// The codes read while a dialog was open, once the dialog went (or became
// the receipt of the sale just made, which the next read closes anyway).
function addWaitingReads() {
  if (view !== 'pdv') return;
  if (modalOpen()) {
    if (!$('#modal .receipt-view') || modalKeptOpen()) return;
    closeReceipt();
  }
  if (counterReadsWatch) counterReadsWatch.disconnect();
  counterReadsWatch = null;
  focusSearch();
  for (const code of counterReadsWaiting.splice(0)) readAtCounter(code);
}

function waitForDialog(code) {
  counterReadsWaiting.push(code);
  if (counterReadsWatch) return;
  counterReadsWatch = new MutationObserver(addWaitingReads);
  counterReadsWatch.observe($('#modal'), { attributes: true, childList: true });
}

// A code read anywhere on the sales screen, "field" being where its keys
// went (with its text back) or null: the code is a product for the sale,
// at once, or once the dialog it was read into is gone. A field of the
// cart keeps its cart value; every field says what it kept.
function takeCounterRead(code, field) {
  const kind = cartFieldKind(field);
  const waits = modalOpen() && !$('#modal .receipt-view');
  if (kind) {
    field.value = cartFieldValue(field, kind);
    toast(readRefusalText(kind, code, qtyOf(cart, field.dataset.qty)), true);
  } else if (field && readsKind(field) !== 'search') {
    toast(`${readRefusal(code, field)} ${waits ? 'O produto entra na venda quando esta janela fechar.'
      : 'O produto foi para a venda.'}`, true);
  }
  if (waits) {
    waitForDialog(code);
    return;
  }
  counterReadsWaiting.push(code);
  addWaitingReads();
}

// A line's quantity field applied to its line; false when refused.
function applyQtyField(el) {
  if (!cartFieldAccepts(el)) return false;
  setQty(el.dataset.qty, parseIntSafe(el.value));
  return true;
}

// The discount field applied to the cart; false when refused.
function applyDiscountField(el) {
  if (!cartFieldAccepts(el)) return false;
  cart.discountRaw = el.value.trim();
  drawCart();
  return true;
}

// The cart field being typed in, applied now when it holds something the
// cart does not: F4, F8 and the totals' buttons come before the field's own
// change event, and they must act on the cart the screen shows.
function applyFocusedCartField() {
  const el = document.activeElement;
  if (!el || !el.closest || !el.closest('.pdv-screen')) return;
  if (el.dataset.qty) {
    if (String(el.value).trim() !== String(qtyOf(cart, el.dataset.qty))) applyQtyField(el);
  } else if (el.id === 'pdv_discount' && el.value.trim() !== cart.discountRaw) {
    applyDiscountField(el);
  }
}

function cartFieldFocused() {
  const kind = cartFieldKind(document.activeElement);
  return kind === 'qty' || kind === 'discount';
}

// Keys of the sales screen's fields: a person's Enter commits a quantity
// or the discount, as the change would, and the focus goes back to the
// search field for the next product. A reader's Enter never gets here.
function onCartFieldKey(ev) {
  const el = ev.target;
  const kind = cartFieldKind(el);
  if (ev.key !== 'Enter' || !kind || kind === 'client') return;
  ev.preventDefault();
  if (kind === 'qty' ? applyQtyField(el) : applyDiscountField(el)) focusSearch();
}
