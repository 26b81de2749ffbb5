// The top menu bar: drawing, mouse and keyboard, the menu actions and global keys.
/* global $, esc, MENU, MENU_KEYS, visibleMenuItems, view, go, goAnchor, logout, lockScreen,
   closeModal, openModal, titleX, toast, clearToasts, can, currentUser,
   escposTestPage, footClock, updateInfo, rep, heldOpen:writable, document,
   showAbout, showOnboarding, openSupport, showDiagnostics, showUpdates, openCustomerDisplay, printThermal,
   businessDate */

const UPDATE_DOT = '<span class="upd-dot" title="Há versão nova"></span>';

function hasUpdate() {
  return !!updateInfo;
}

// The label with its accelerator letter underlined ("Aj<u>u</u>da" style).
function accelLabel(label, letter) {
  const i = label.toLowerCase().indexOf(letter);
  if (i < 0) return esc(label);
  return esc(label.slice(0, i)) + `<u>${esc(label[i])}</u>` + esc(label.slice(i + 1));
}

function isCurrentItem(action) {
  return action === 'v:' + view;
}

function menuItemHtml(item) {
  if (item[0] === '-') return '<div class="menu-sep" role="separator"></div>';
  const [label, action, hint] = item;
  const cur = isCurrentItem(action);
  return `<button type="button" role="menuitem" tabindex="-1" class="menu-item${cur ? ' current' : ''}" ` +
    `data-menu="${esc(action)}"${cur ? ' aria-current="page"' : ''}><span>${esc(label)}` +
    `${action === 'a:updates' && hasUpdate() ? UPDATE_DOT : ''}</span>` +
    `${hint ? `<span class="menu-hint">${esc(hint)}</span>` : ''}</button>`;
}

function menuHasCurrent(items) {
  return items.some((it) => isCurrentItem(it[1]) || (view === 'reports' && String(it[1]).startsWith('a:rp_')));
}

function menuCatHtml(menu, letter) {
  const items = visibleMenuItems(menu);
  if (items.length === 0) return '';
  const dot = menu.label === 'Ajuda' && hasUpdate() ? UPDATE_DOT : '';
  return `<div class="menu-cat${menuHasCurrent(items) ? ' has-current' : ''}">` +
    `<button type="button" class="menu-btn" data-accel="${esc(letter)}" title="Alt+${esc(letter.toUpperCase())}" ` +
    `aria-haspopup="true" aria-expanded="false">${accelLabel(menu.label, letter)}${dot}</button>` +
    `<div class="menu-drop" role="menu">${items.map(menuItemHtml).join('')}</div></div>`;
}

function renderTopMenu() {
  const bar = $('#topmenu');
  if (!bar) return;
  bar.setAttribute('role', 'menubar');
  bar.setAttribute('aria-label', 'Menu principal');
  // Nobody signed in: no menus, only the clock.
  const cats = currentUser ? MENU.map((m, i) => menuCatHtml(m, MENU_KEYS[i])).join('') : '';
  bar.innerHTML = cats +
    '<span id="top-clock" class="top-clock" role="timer" aria-label="Data e hora"></span>';
  footClock();
}

function menuCats() {
  return [...document.querySelectorAll('#topmenu .menu-cat')];
}

function openMenuCat() {
  return $('#topmenu .menu-cat.open');
}

function closeDrops() {
  for (const cat of menuCats()) {
    cat.classList.remove('open');
    cat.querySelector('.menu-btn').setAttribute('aria-expanded', 'false');
  }
}

function catItems(cat) {
  return [...cat.querySelectorAll('.menu-item')];
}

// Opens "cat", closing the others; "focusFirst" moves the focus to its
// current item, else its first.
function openCat(cat, focusFirst) {
  closeDrops();
  cat.classList.add('open');
  cat.querySelector('.menu-btn').setAttribute('aria-expanded', 'true');
  if (focusFirst) {
    const target = cat.querySelector('.menu-item.current') || catItems(cat)[0];
    if (target) target.focus();
  }
}

const SHORTCUTS = [
  ['F2', 'Buscar produto / ler código de barras'], ['F4', 'Finalizar venda'],
  ['F7', 'Última venda (reimprimir comprovante)'], ['F8', 'Suspender (salvar comanda)'],
  ['F9', 'Abrir/fechar painel de comandas'], ['Esc', 'Fechar o menu ou a janela atual'],
  ['Alt + letra', 'Abrir um menu (a letra aparece sublinhada)'], ['F10', 'Ir para a barra de menus'],
  ['← → ↑ ↓', 'Navegar nos menus (Enter abre a tela)'],
];

function showHelp() {
  const rows = SHORTCUTS.map(([k, t]) => `<tr><td><kbd>${esc(k)}</kbd></td><td>${esc(t)}</td></tr>`).join('');
  const m = openModal(titleX('Atalhos') + `<table class="keys-table"><tbody>${rows}</tbody></table>`);
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
}

function closeWindows() {
  closeModal();
  clearToasts(false);
  go(view && view !== 'pdv' && can(view) ? view : 'dash');
  toast('Janelas fechadas.');
}

const NAMED_ACTIONS = {
  about: () => showAbout(), onboarding: () => showOnboarding(), support: () => openSupport(),
  diag: () => showDiagnostics(), updates: () => showUpdates(), customer: () => openCustomerDisplay(),
};

function menuAction(action) {
  const a = String(action);
  if (a.startsWith('v:')) return go(a.slice(2));
  const name = a.slice(2);
  if (Object.hasOwn(NAMED_ACTIONS, name)) return NAMED_ACTIONS[name]();
  if (name.startsWith('rp_')) return goAnchor('reports', name === 'rp_top' ? '' : name);
  switch (name) {
    case 'closewin': return closeWindows();
    case 'logout': return logout();
    case 'help': return showHelp();
    case 'lock': return lockScreen('Bloqueou a tela');
    case 'held':
      heldOpen = true;
      return go('pdv');
    case 'testprint': return printThermal(escposTestPage());
    case 'salesday':
      rep.from = rep.to = businessDate();
      return goAnchor('reports', 'rp_sales');
    case 'canceled': return goAnchor('reports', 'rp_canceled');
    case 'audit': return goAnchor('users', 'sec_audit');
    case 'backup': return goAnchor('settings', 'sec_ext');
    default: return undefined;
  }
}
