// The sales screen's own fields (a line's quantity, the discount, the client) applied, and codes read into them.
/* global $, cart, toast, document, qtyOf, setQty, addToCart, drawCart, parseIntSafe, cartCalc, findClient,
   clientLabel, productByCode, readerKeys, cartFieldVerdict, readRefusalText */

// The digit keys of the field being typed in, and that field.
let cartFieldKeys = null;
let cartKeysField = null;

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
  if (kind === 'qty') return String(qtyOf(el.dataset.qty));
  if (kind === 'discount') return cart.discountRaw;
  const c = cart.clientId ? findClient(cart.clientId) : null;
  return c ? clientLabel(c) : '';
}

// Whether field "el" may apply its text; when a code was read into it
// ("code", or a number as long as one), the field gets its cart value
// back, the toast says why and the code goes to the sale. A discount no
// shop gives is refused the same way, without a read.
function cartFieldAccepts(el, code = '') {
  const kind = cartFieldKind(el);
  const v = cartFieldVerdict(kind, el.value, code, cartCalc().subtotal);
  if (v.ok) return true;
  el.value = cartFieldValue(el, kind);
  if (v.refuse) {
    toast(v.refuse, true);
    if (document.activeElement === el) el.select();
    return false;
  }
  toast(readRefusalText(kind, v.read, qtyOf(el.dataset.qty)), true);
  focusSearch();
  readAtCounter(v.read);
  return false;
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
    if (String(el.value).trim() !== String(qtyOf(el.dataset.qty))) applyQtyField(el);
  } else if (el.id === 'pdv_discount' && el.value.trim() !== cart.discountRaw) {
    applyDiscountField(el);
  }
}

function cartFieldFocused() {
  const kind = cartFieldKind(document.activeElement);
  return kind === 'qty' || kind === 'discount';
}

// Keys of the sales screen's fields. A reader's code ends with Enter: it is
// refused in any of them whatever its length. A person's Enter commits a
// quantity or the discount, as the change would, and the focus goes back to
// the search field for the next product.
function onCartFieldKey(ev) {
  const el = ev.target;
  const kind = cartFieldKind(el);
  if (!kind) return;
  if (cartKeysField !== el || !cartFieldKeys) {
    cartFieldKeys = readerKeys();
    cartKeysField = el;
  }
  if (ev.key !== 'Enter') {
    cartFieldKeys.key(ev.key, ev.timeStamp);
    return;
  }
  const code = cartFieldKeys.enter(ev.timeStamp);
  if (code) {
    ev.preventDefault();
    cartFieldAccepts(el, code);
    return;
  }
  if (kind === 'client') return;
  ev.preventDefault();
  if (kind === 'qty' ? applyQtyField(el) : applyDiscountField(el)) focusSearch();
}
