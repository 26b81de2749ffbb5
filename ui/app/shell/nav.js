// The row of screen buttons under the menu bar, and opening a screen at a section.
/* global $, esc, VIEWS, ICONS, view, can, go, logout, renderFooter, renderTopMenu, onAction, openHelpFor */

function navButtonHtml(key) {
  const v = VIEWS[key];
  const active = key === view;
  return `<button type="button" class="nav-btn${active ? ' active' : ''}" data-view="${esc(key)}" ` +
    `title="${esc(v.label)}"${active ? ' aria-current="page"' : ''}>` +
    `${ICONS[key] || ''}<span>${esc(v.label)}</span></button>`;
}

// Redraws the row, then the status bar and the top menu.
function renderNav() {
  const nav = $('#nav');
  if (nav) {
    const keys = Object.keys(VIEWS).filter((k) => VIEWS[k].nav && can(k));
    nav.innerHTML = keys.map(navButtonHtml).join('') + '<span class="nav-spacer"></span>' +
      `<button type="button" class="nav-btn" data-action="help" title="Ajuda sobre esta tela">${ICONS.help}<span>Ajuda</span></button>` +
      `<button type="button" class="nav-btn" data-action="logout" title="Sair do sistema">${ICONS.logout}<span>Sair</span></button>`;
  }
  renderFooter();
  renderTopMenu();
}

function openHelpForView() {
  openHelpFor(view);
}

// Bound once on the fixed #nav element.
function bindNav(nav) {
  onAction(nav, 'click', {
    help: openHelpForView,
    logout: () => logout(),
  });
  nav.addEventListener('click', (ev) => {
    const b = ev.target.closest('[data-view]');
    if (b) go(b.dataset.view);
  });
}

