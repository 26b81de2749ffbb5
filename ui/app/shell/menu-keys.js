// Mouse and keyboard for the menu bar, and the page's global shortcuts.
/* global $, menuCats, openMenuCat, openCat, closeDrops, catItems, menuAction, MENU_KEYS, currentUser,
   loginActive, modalOpen, modalKeptOpen, closeModal, view, heldOpen:writable, document,
   renderPDV, openPayment, openLastSale, suspendSale, applyFocusedCartField, keepTabInModal, routeCounterKey */

function drawnCats() {
  return menuCats().filter((c) => catItems(c).length > 0);
}

function stepCat(cat, dir) {
  const cats = drawnCats();
  const i = cats.indexOf(cat);
  return cats[(i + dir + cats.length) % cats.length];
}

function onMenuClick(ev) {
  const item = ev.target.closest('.menu-item');
  if (item) {
    closeDrops();
    item.blur();
    menuAction(item.dataset.menu);
    return;
  }
  const btn = ev.target.closest('.menu-btn');
  if (!btn) return;
  const cat = btn.parentElement;
  if (cat.classList.contains('open')) closeDrops();
  else openCat(cat, ev.detail === 0);
}

function onMenuOver(ev) {
  const btn = ev.target.closest('.menu-btn');
  if (!btn || !openMenuCat()) return;
  const cat = btn.parentElement;
  if (!cat.classList.contains('open') && catItems(cat).length) openCat(cat, false);
}

function moveAcross(cat, dir) {
  const next = stepCat(cat, dir);
  if (!next) return;
  if (openMenuCat()) openCat(next, true);
  else next.querySelector('.menu-btn').focus();
}

function moveWithin(cat, el, key) {
  const items = catItems(cat);
  if (el.classList.contains('menu-btn')) {
    if (key !== 'ArrowDown' && key !== 'ArrowUp') return false;
    openCat(cat, false);
    items[key === 'ArrowDown' ? 0 : items.length - 1].focus();
    return true;
  }
  const i = items.indexOf(el);
  const target = {
    ArrowDown: items[(i + 1) % items.length], ArrowUp: items[(i - 1 + items.length) % items.length],
    Home: items[0], End: items[items.length - 1],
  }[key];
  if (!target) return false;
  target.focus();
  return true;
}

function onMenuKey(ev) {
  const el = ev.target.closest('.menu-btn, .menu-item');
  if (!el) return;
  const cat = el.closest('.menu-cat');
  if (ev.key === 'Tab') {
    closeDrops();
    return;
  }
  if (ev.key === 'ArrowRight' || ev.key === 'ArrowLeft') {
    ev.preventDefault();
    moveAcross(cat, ev.key === 'ArrowRight' ? 1 : -1);
  } else if (moveWithin(cat, el, ev.key)) {
    ev.preventDefault();
  }
}

// Bound once on the fixed #topmenu element.
function bindTopMenu(bar) {
  bar.addEventListener('click', onMenuClick);
  bar.addEventListener('mouseover', onMenuOver);
  bar.addEventListener('keydown', onMenuKey);
  document.addEventListener('mousedown', (ev) => {
    if (openMenuCat() && !bar.contains(ev.target)) closeDrops();
  });
}

function shortcutsActive() {
  return !!currentUser && !loginActive && !modalOpen();
}

// Capture phase, ahead of every other key handling.
function onGlobalKeyCapture(ev) {
  if (ev.key === 'Tab' && modalOpen()) {
    keepTabInModal(ev);
    return;
  }
  const open = openMenuCat();
  if (ev.key === 'Escape' && open) {
    const hadFocus = open.contains(document.activeElement);
    closeDrops();
    if (hadFocus) open.querySelector('.menu-btn').focus();
    ev.preventDefault();
    ev.stopPropagation();
    return;
  }
  if (!shortcutsActive()) return;
  if (ev.key === 'F10') {
    ev.preventDefault();
    const first = drawnCats()[0];
    if (first) first.querySelector('.menu-btn').focus();
    return;
  }
  // AltGr arrives as Ctrl+Alt and must keep typing its characters.
  if (ev.altKey && !ev.ctrlKey && !ev.metaKey && !ev.shiftKey && ev.key.length === 1) {
    const cat = $(`#topmenu .menu-btn[data-accel="${ev.key.toLowerCase()}"]`);
    if (cat && MENU_KEYS.includes(ev.key.toLowerCase())) {
      ev.preventDefault();
      openCat(cat.parentElement, true);
    }
  }
}

function toggleHeldPanel() {
  heldOpen = !heldOpen;
  renderPDV($('#main'));
}

const PDV_KEYS = {
  F2: () => {
    const q = $('#q');
    if (q) {
      q.focus();
      q.select();
    }
  },
  F4: () => openPayment(),
  F7: () => openLastSale(),
  // As the "Suspender" button does, the field being typed in counts.
  F8: () => {
    applyFocusedCartField();
    suspendSale();
  },
  F9: toggleHeldPanel,
};

function onGlobalKey(ev) {
  if (loginActive) return;
  if (view === 'pdv' && routeCounterKey(ev)) return;
  if (modalOpen()) {
    if (ev.key === 'Escape' && !modalKeptOpen()) closeModal();
    return;
  }
  if (view === 'pdv' && PDV_KEYS[ev.key]) {
    ev.preventDefault();
    PDV_KEYS[ev.key]();
  }
}

function installGlobalKeys(doc) {
  doc.addEventListener('keydown', onGlobalKeyCapture, true);
  doc.addEventListener('keydown', onGlobalKey);
}
