// The sales screen's pop-up list of search results.
/* global cart, $, db, esc, brl, isKit, saleAvail, stockClass, unitPrice, bundleFree, promoActive,
   categoryPromoFor, promoKind, highlightName, searchTop, parseQuery, qtyOf, pdvQuery, pdvSel:writable,
   pdvResults:writable, lastAdded, Date */

const RESULTS_MAX = 60;
const FLASH_MS = 700;

function boxSize(p) {
  const n = Math.trunc(Number(p.packSize) || 0);
  return !isKit(p) && n > 1 ? n : 0;
}

function freshlyAdded(id) {
  return !!lastAdded && lastAdded.id === id && Date.now() - lastAdded.at < FLASH_MS;
}

// What the counter may sell: the stock less what waiting tabs hold.
function stockText(p) {
  const n = saleAvail(p, db.heldSales, cart);
  const min = Number(p.minStock) || 0;
  if (n <= 0) return 'Sem estoque';
  if (min > 0 && n <= min) return `Baixo: ${n}`;
  return `${n} em estoque`;
}

function untilText(to) {
  return to ? ` até ${to}` : '';
}

// Hint lines of a product: promotions and wholesale.
function promoHints(p, inCart) {
  const out = [];
  const pr = p.promo;
  if (promoActive(p)) {
    if (promoKind(pr) === 'bundle') {
      const free = inCart > 0 ? ` · ${bundleFree(p, inCart)} grátis` : '';
      out.push(`Leve ${pr.take} pague ${pr.pay}${untilText(pr.to)}${free}`);
    } else {
      out.push(`Promoção${untilText(pr.to)}: ${brl(pr.price)}`);
    }
  }
  const cp = categoryPromoFor(p);
  if (cp) out.push(`Promoção da categoria${untilText(cp.to)}: ${cp.pct}% off`);
  return out;
}

function wholesaleHint(p, inCart) {
  const min = Number(p.wholesaleMin) || 0;
  const price = Number(p.wholesalePrice) || 0;
  if (!(min > 0 && price > 0)) return [];
  if (inCart >= min) return [`Atacado aplicado: ${brl(price)}`];
  return [`Atacado: ${min}+ un. por ${brl(price)}` + (inCart > 0 ? ` · faltam ${min - inCart}` : '')];
}

function resultBadges(p, inCart) {
  let out = '';
  if (isKit(p)) out += '<span class="badge">kit</span>';
  if (promoActive(p) || categoryPromoFor(p)) out += '<span class="badge warn">promoção</span>';
  if (inCart > 0) out += `<span class="badge ok">no carrinho: ${esc(inCart)}</span>`;
  return out;
}

// A card as {open, name, close}: its markup is open + name + close, "name"
// being the markup of its name, the only part that changes with the text
// typed while the product stays in its place.
function resultCardParts(p, i, term, digits) {
  const inCart = qtyOf(cart, p.id);
  const blocked = saleAvail(p, db.heldSales, cart) <= 0 && !(db.settings && db.settings.allowNegativeStock === true);
  const cls = ['pdv-res', stockClass(p), i === pdvSel ? 'sel' : '', freshlyAdded(p.id) ? 'flash' : '',
    blocked ? 'blocked' : ''].filter(Boolean).join(' ');
  const name = term.length >= 2 ? highlightName(p.name, term) : esc(p.name);
  const box = boxSize(p);
  const boxBtn = box ? `<button type="button" class="btn small" data-action="addBox" data-id="${esc(p.id)}" ` +
    `title="${esc(`Adicionar 1 caixa (${box} un.) · Shift+Enter`)}">${esc(`+ caixa (${box})`)}</button>` : '';
  const hints = [...promoHints(p, inCart), ...wholesaleHint(p, inCart)];
  if (digits) hints.push(`cód. ${p.barcode ?? ''}`);
  const open = `<div class="${esc(cls)}" data-action="addResult" data-id="${esc(p.id)}" data-i="${esc(i)}"` +
    `${blocked ? ' title="Sem estoque"' : ''}>` +
    '<div class="pdv-res-main"><span class="pdv-res-name">';
  const close = `</span>${resultBadges(p, inCart)}</div>` +
    `<div class="pdv-res-side"><span class="pdv-res-stock">${esc(stockText(p))}</span>` +
    `<b class="pdv-res-price">${esc(brl(unitPrice(p, Math.max(1, inCart))))}</b>${boxBtn}</div>` +
    (hints.length ? `<div class="pdv-res-hints">${hints.map((h) => `<span>${esc(h)}</span>`).join(' · ')}</div>` : '') +
    '</div>';
  return { open, name, close };
}

function resultsBarHtml(found, shown, qty) {
  let hint = '↑ ↓ escolhe · Enter adiciona';
  if (shown.some((p) => boxSize(p) > 0)) hint += ' · Shift+Enter caixa';
  hint += ' · Esc limpa';
  return '<div class="pdv-res-bar">' +
    `<span>${esc(`${found} ${found === 1 ? 'produto' : 'produtos'}`)}` +
    `${found > RESULTS_MAX ? esc(` (mostrando ${RESULTS_MAX})`) : ''}</span>` +
    (qty > 1 ? `<span class="pdv-chip">${esc(`${qty}×`)}</span>` : '') +
    `<span class="muted">${esc(hint)}</span></div>`;
}

// The list for the current query: {html} when it is closed (html "") or
// shows a message, else {bar, cards} (resultCardParts) with its markup in
// "html".
function resultsView() {
  if (!pdvQuery.trim() || db.products.length === 0) {
    pdvResults = [];
    return { html: '' };
  }
  const { qty, term } = parseQuery(pdvQuery);
  if (!term) {
    pdvResults = [];
    return { html: `<div class="pdv-res-empty"><b>${esc(`${qty}× — agora digite o produto`)}</b>` +
      `<span class="muted">${esc(`ex.: ${qty}*cerveja`)}</span></div>` };
  }
  const found = searchTop(term, RESULTS_MAX);
  pdvResults = found.list;
  if (pdvResults.length === 0) return { html: '<div class="pdv-res-empty">Nada encontrado.</div>' };
  pdvSel = Math.min(Math.max(0, pdvSel), pdvResults.length - 1);
  const digits = /^\d+$/.test(term);
  const bar = resultsBarHtml(found.count, pdvResults, qty);
  const cards = pdvResults.map((p, i) => resultCardParts(p, i, term, digits));
  const html = bar + `<div class="pdv-res-list">${cards.map((c) => c.open + c.name + c.close).join('')}</div>`;
  return { html, bar, cards };
}

// Marks the drawn bar and cards with the markup they were drawn from.
function markDrawnCards(host, view) {
  const list = host.querySelector('.pdv-res-list');
  if (!view.cards || !list) return;
  host.firstElementChild.drawnHtml = view.bar;
  [...list.children].forEach((el, i) => {
    el.drawnShell = view.cards[i].open + view.cards[i].close;
    el.drawnName = view.cards[i].name;
  });
}

function replaceDrawn(el, html) {
  el.insertAdjacentHTML('beforebegin', html);
  const fresh = el.previousElementSibling;
  el.remove();
  return fresh;
}

// Brings a drawn list to "view" card by card: a card that differs only in
// its name gets the new name, any other changed card is drawn again.
// False when no list of cards is drawn.
function patchResults(host, view) {
  const bar = host.firstElementChild;
  const list = host.querySelector('.pdv-res-list');
  if (!view.cards || !list || !bar || bar.drawnHtml === undefined || host.children.length !== 2) return false;
  if (bar.drawnHtml !== view.bar) replaceDrawn(bar, view.bar).drawnHtml = view.bar;
  view.cards.forEach((c, i) => {
    const shell = c.open + c.close;
    let el = list.children[i];
    if (el && el.drawnShell === shell) {
      if (el.drawnName !== c.name) el.querySelector('.pdv-res-name').innerHTML = c.name;
    } else if (el) {
      el = replaceDrawn(el, c.open + c.name + c.close);
    } else {
      list.insertAdjacentHTML('beforeend', c.open + c.name + c.close);
      el = list.lastElementChild;
    }
    el.drawnShell = shell;
    el.drawnName = c.name;
  });
  while (list.children.length > view.cards.length) list.lastElementChild.remove();
  return true;
}

// Redraws the result list, keeping its scroll and showing the selection.
// A list that would come out the same is left as it stands, as when the
// first digits of a scanned code all find the same products.
function drawResults() {
  const host = $('#pdv_results');
  if (!host) return;
  const list = host.querySelector('.pdv-res-list');
  const top = list ? list.scrollTop : 0;
  const view = resultsView();
  if (host.drawnHtml !== view.html) {
    if (!patchResults(host, view)) {
      host.innerHTML = view.html;
      markDrawnCards(host, view);
    }
    host.drawnHtml = view.html;
  }
  host.classList.toggle('hidden', view.html === '');
  const fresh = host.querySelector('.pdv-res-list');
  if (!fresh) return;
  fresh.scrollTop = top;
  const sel = fresh.querySelector('.pdv-res.sel');
  if (sel) sel.scrollIntoView({ block: 'nearest' });
}
