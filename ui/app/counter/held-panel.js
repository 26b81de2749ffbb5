// The held-sales panel beside the cart on the sales screen.
/* global cart, db, esc, brl, heldByAge, heldOwed, heldPreview, heldMinutes, heldAgeClass, heldAgeText, Date */

function heldOperatorName(h) {
  const u = h.userId ? db.users.find((x) => x.id === h.userId) : null;
  return u ? u.name : '';
}

// "há 5 min · por Ana · Centro": the age, who held it and the district.
function heldMetaHtml(h, now) {
  const age = `<span class="held-age ${esc(heldAgeClass(heldMinutes(h.at, now)))}">${esc(heldAgeText(h.at, now))}</span>`;
  const who = db.users.length > 1 ? heldOperatorName(h) : '';
  const more = (who ? ` · por ${who}` : '') + (h.delivery && h.district ? ` · ${h.district}` : '');
  return `<div class="held-meta">${age}${esc(more)}</div>`;
}

function heldItemHtml(h, now) {
  const id = esc(h.id);
  const cls = heldAgeClass(heldMinutes(h.at, now));
  return `<div class="held-item${cls ? ' ' + esc(cls) : ''}" data-held="${id}">` +
    `<div class="held-top"><b class="held-label">${esc(h.label)}</b>` +
    (h.delivery ? ' <span class="badge">entrega</span>' : '') +
    `<span class="held-total">${esc(brl(heldOwed(h, db.settings)))}</span></div>` +
    `<div class="held-preview">${esc(heldPreview(h))}</div>` +
    heldMetaHtml(h, now) +
    '<div class="held-btns">' +
    `<button type="button" class="btn small primary" data-action="heldResume" data-id="${id}">Retomar</button>` +
    `<button type="button" class="btn small danger" data-action="heldDelete" data-id="${id}">Excluir</button>` +
    '</div></div>';
}

// The panel's markup: the head with "Fechar", then the held sales oldest first.
function heldPanelHtml() {
  const now = Date.now();
  const list = heldByAge(db.heldSales, cart);
  const body = list.length ? list.map((h) => heldItemHtml(h, now)).join('')
    : '<p class="empty">Nenhuma comanda em espera.</p>';
  return '<div class="held-head"><h3>Comandas</h3>' +
    '<button type="button" class="btn small" data-action="heldClose">Fechar</button></div>' +
    `<div class="held-list">${body}</div>`;
}
