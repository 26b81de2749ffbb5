// The sales screen: layout, the search field's keys, the client field and the buttons.
/* global $, db, cart, esc, norm, digitsOf, toast, go, openSession, findClient, findProduct, productByCode,
   parseQuery, clientLabel, lastSale, addToCart, setQty, clearCart, cancelExchange, deleteHeld,
   drawCart, drawResults, boxSize, suspendSale, pdvQuery:writable, pdvSel:writable,
   pdvResults, heldOpen:writable, window, document, FULL_CODE_DIGITS,
   deliveryBoxHtml, heldPanelHtml, fillDeliveryFromClient, openPayment, resumeHeld, bindDeliveryBox, showReceipt,
   scanPacer, prepareSearch, setTimeout, onCartFieldKey, applyQtyField, applyDiscountField,
   applyFocusedCartField, cartFieldFocused, focusSearch, modalOpen, typingInto, historyUntil, historyWhole,
   view, modalKeptOpen, closeReceipt, setReadTaker, takeCounterRead, lastKeyAt, readUnderWay */

// The result list of the search field, drawn as its keys come; a barcode
// reader's keys are drawn once they pause.
let pdvSearchPace = null;

function cashBannerHtml() {
  if (openSession()) return '';
  return '<div class="pdv-closed"><b>CAIXA FECHADO — abra o caixa para registrar vendas.</b>' +
    '<button type="button" class="btn primary small" data-action="openCash">Abrir caixa</button></div>';
}

function searchBoxHtml() {
  return '<div class="pdv-search"><div class="pdv-q-row">' +
    `<input id="q" autocomplete="off" data-reads="search" data-max="120" data-focus-home="1" placeholder="Buscar produto ou ler código de barras (F2)" value="${esc(pdvQuery)}">` +
    '<button type="button" class="btn field" data-action="clearQuery" title="Limpar a busca (Esc)">×</button>' +
    '</div><div id="pdv_results" class="pdv-results hidden"></div></div>';
}

function clientBoxHtml() {
  const c = cart.clientId ? findClient(cart.clientId) : null;
  const options = db.clients.map((x) => `<option value="${esc(clientLabel(x))}"></option>`).join('');
  return `<label>Cliente<input id="pdv_client" list="pdv_clients" data-max="120" value="${esc(c ? clientLabel(c) : '')}" ` +
    'placeholder="Consumidor final (digite nome ou telefone)"></label>' +
    `<datalist id="pdv_clients">${options}</datalist>`;
}

// The delivery box itself belongs to the deliveries code.
function pdvDeliveryHtml() {
  return `<label class="pdv-check"><input type="checkbox" id="pdv_delivery"${cart.delivery ? ' checked' : ''}> Entrega</label>` +
    (cart.delivery ? `<div class="pdv-delivery">${deliveryBoxHtml()}</div>` : '');
}

function heldPanelOrEmpty() {
  return heldOpen ? `<section class="pdv-held">${heldPanelHtml()}</section>` : '';
}

function pdvHtml() {
  return cashBannerHtml() + `<div class="pdv${heldOpen ? ' with-held' : ''}">` +
    `<section class="pdv-left">${searchBoxHtml()}<div id="pdv_lines" class="pdv-lines"></div></section>` +
    heldPanelOrEmpty() +
    `<section class="pdv-right"><div class="pdv-fields">${clientBoxHtml()}${pdvDeliveryHtml()}</div>` +
    '<div id="pdv_totals" class="pdv-totals"></div></section>' +
    '</div>';
}

// Draws the sales screen into "main" and binds it.
function renderPDV(main) {
  main.innerHTML = `<div class="pdv-screen">${pdvHtml()}</div>`;
  const root = main.firstElementChild;
  bindPDV(root);
  setReadTaker(takeCounterRead);
  drawCart();
  // A shop closed longer than the sign-in reaches back: its last sale is in
  // the older history, and the button is drawn again once it is in.
  if (!lastSale(db.sales) && !historyWhole()) {
    historyUntil(() => lastSale(db.sales) !== null).then(() => {
      if (view === 'pdv' && $('.pdv-screen')) drawCart();
    }, () => {});
  }
  if (window.innerWidth > 900) $('#q').focus();
  // The search keys of a large catalogue take a moment to make: made once
  // the screen is drawn, the first key typed does not wait for them.
  setTimeout(prepareSearch, 0);
}

function clearQuery(focus) {
  const q = $('#q');
  if (pdvSearchPace) pdvSearchPace.drop();
  pdvQuery = '';
  pdvSel = 0;
  if (q) {
    q.value = '';
    if (focus) q.focus();
  }
  drawResults();
}

// Units for a product chosen with the prefix "qty"; "box" multiplies by
// the case size of a product that has one.
function unitsFor(p, qty, box) {
  const size = box ? boxSize(p) : 0;
  return size ? qty * size : qty;
}

// The exact code first, so a scanned code never waits for the list.
function pickByEnter(term) {
  const exact = productByCode(term);
  if (exact) return exact;
  if (/^\d+$/.test(term) && term.length >= FULL_CODE_DIGITS) return null;
  flushResults();
  return pdvResults[pdvSel] || null;
}

function flushResults() {
  if (pdvSearchPace) pdvSearchPace.flush();
}

function onSearchEnter(ev) {
  const { qty, term } = parseQuery(ev.target.value);
  if (!term) {
    if (qty > 1) toast('Digite o produto depois da quantidade (ex.: 6*cerveja).', true);
    return;
  }
  const p = pickByEnter(term);
  if (!p) {
    toast('Produto não encontrado.', true);
    ev.target.select();
    return;
  }
  clearQuery(false);
  addToCart(p.id, unitsFor(p, qty, ev.shiftKey));
}

function moveSelection(step) {
  flushResults();
  if (pdvResults.length === 0) return false;
  pdvSel = (pdvSel + step + pdvResults.length) % pdvResults.length;
  drawResults();
  return true;
}

function onSearchKey(ev) {
  if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
    if (moveSelection(ev.key === 'ArrowDown' ? 1 : -1)) ev.preventDefault();
  } else if (ev.key === 'Escape') {
    if (ev.target.value === '') return;
    ev.preventDefault();
    ev.stopPropagation();
    clearQuery(false);
  } else if (ev.key === 'Enter') {
    ev.preventDefault();
    onSearchEnter(ev);
  }
}

function onResultClick(el, box) {
  const card = el.closest('[data-id]');
  const p = card ? findProduct(card.dataset.id) : null;
  if (!p) return;
  const { qty } = parseQuery(pdvQuery);
  clearQuery(true);
  addToCart(p.id, unitsFor(p, qty, box));
}

// The clients the typed text names: an exact label, else name or phone matches.
function clientMatches(text) {
  const exact = db.clients.filter((c) => clientLabel(c) === text);
  if (exact.length) return exact.slice(0, 1);
  const t = norm(text);
  const d = digitsOf(text);
  return db.clients.filter((c) => norm(c.name).includes(t) || (d.length >= 4 && digitsOf(c.phone).includes(d)));
}

function onClientChange(el) {
  const text = el.value.trim();
  if (!text) {
    cart.clientId = '';
  } else {
    const found = clientMatches(text);
    if (found.length === 1) {
      cart.clientId = found[0].id;
      el.value = clientLabel(found[0]);
    } else {
      cart.clientId = '';
      el.value = '';
      toast(found.length > 1 ? 'Mais de um cliente com esse nome. Digite um pouco mais ou escolha na lista.'
        : 'Cliente não encontrado. Cadastre em Clientes.', true);
    }
  }
  fillDeliveryFromClient();
  drawCart();
}

function redrawPDV() {
  renderPDV($('#main'));
}

const PDV_CLICKS = {
  openCash: () => go('cash'),
  clearQuery: () => clearQuery(true),
  addResult: (el, ev) => onResultClick(el, false),
  addBox: (el, ev) => {
    ev.stopPropagation();
    onResultClick(el, true);
  },
  qtyDown: (el) => setQty(el.dataset.id, (cart.items.find((i) => i.id === el.dataset.id) || { qty: 0 }).qty - 1),
  qtyUp: (el) => addToCart(el.dataset.id, 1),
  removeLine: (el) => setQty(el.dataset.id, 0),
  pay: () => openPayment(),
  suspend: () => suspendSale(),
  held: () => {
    heldOpen = !heldOpen;
    redrawPDV();
  },
  heldClose: () => {
    heldOpen = false;
    redrawPDV();
  },
  heldResume: (el) => resumeHeld(el.dataset.id),
  heldDelete: (el) => deleteHeld(el.dataset.id, redrawPDV),
  lastSale: () => openLastSale(),
  clear: () => clearCart(),
  cancelExchange: () => cancelExchange(),
};

function onPDVChange(ev) {
  const el = ev.target;
  if (el.dataset.qty) applyQtyField(el);
  else if (el.id === 'pdv_discount') applyDiscountField(el);
  else if (el.id === 'pdv_service') {
    cart.service = el.checked;
    drawCart();
    focusSearch();
  } else if (el.id === 'pdv_client') onClientChange(el);
  else if (el.id === 'pdv_delivery') {
    cart.delivery = el.checked;
    if (cart.delivery) fillDeliveryFromClient();
    redrawPDV();
  }
}

// The totals' buttons act on the cart with the field being typed in
// applied. After a click the focus goes back to the search field, unless
// the click opened a dialog or put it in a field: the button clicked may be
// drawn anew, and a code read then would reach nothing.
function onPDVClick(ev) {
  const el = ev.target.closest('[data-action]');
  if (!el || !ev.currentTarget.contains(el) || !PDV_CLICKS[el.dataset.action]) return;
  if (el.closest('#pdv_totals')) applyFocusedCartField();
  PDV_CLICKS[el.dataset.action](el, ev);
  if (!modalOpen() && !typingInto(document.activeElement)) focusSearch();
}

function bindPDV(root) {
  root.addEventListener('click', onPDVClick);
  root.addEventListener('change', onPDVChange);
  root.addEventListener('keydown', onCartFieldKey);
  const q = $('#q', root);
  if (pdvSearchPace) pdvSearchPace.drop();
  pdvSearchPace = scanPacer(drawResults, readUnderWay);
  q.addEventListener('input', (ev) => {
    pdvQuery = q.value;
    pdvSel = 0;
    const { term } = parseQuery(pdvQuery);
    pdvSearchPace.key(lastKeyAt(), /^\d+$/.test(term), term.length === 1);
  });
  q.addEventListener('keydown', onSearchKey);
  const box = $('.pdv-delivery', root);
  if (box) bindDeliveryBox(box);
  // A click on a result must not take the focus away from the field first.
  $('#pdv_results', root).addEventListener('mousedown', (ev) => {
    if (!ev.target.closest('input')) ev.preventDefault();
  });
  // Pressing a totals button must not blur the field being typed in: the
  // blur's redraw would replace the button under the pointer and the click
  // would be lost. The click applies the field instead (onPDVClick).
  $('#pdv_totals', root).addEventListener('mousedown', (ev) => {
    if (ev.target.closest('button') && cartFieldFocused()) ev.preventDefault();
  });
}

// A key typed with the focus on no text field of the sales screen (on a
// button just clicked, on the page once a dialog went, on the receipt of
// the sale just made) goes to the search field, so a code read then is
// never lost; on the receipt it starts the next sale. Returns true when it
// took the key: the key's character then lands in the search field.
function routeCounterKey(ev) {
  if (ev.ctrlKey || ev.altKey || ev.metaKey || String(ev.key).length !== 1 || ev.key === ' ') return false;
  const at = document.activeElement;
  if (typingInto(at) || (at && at.closest && at.closest('#topmenu'))) return false;
  if (modalOpen()) {
    if (!$('#modal .receipt-view') || modalKeptOpen()) return false;
    closeReceipt();
  }
  const q = $('#q');
  if (!q) return false;
  q.focus();
  return true;
}

function openLastSale() {
  const s = lastSale(db.sales);
  if (!s) {
    toast('Ainda não há venda para reabrir.');
    return;
  }
  showReceipt(s);
}

