// The sales screen's pop-up list of search results.
/* global $, db, esc, brl, isKit, stockAvail, stockClass, unitPrice, bundleFree, promoActive,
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

function stockText(p) {
  const n = stockAvail(p);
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

function resultCardHtml(p, i, term, digits) {
  const inCart = qtyOf(p.id);
  const blocked = stockAvail(p) <= 0 && !(db.settings && db.settings.allowNegativeStock === true);
  const cls = ['pdv-res', stockClass(p), i === pdvSel ? 'sel' : '', freshlyAdded(p.id) ? 'flash' : '',
    blocked ? 'blocked' : ''].filter(Boolean).join(' ');
  const name = term.length >= 2 ? highlightName(p.name, term) : esc(p.name);
  const box = boxSize(p);
  const boxBtn = box ? `<button type="button" class="btn small" data-action="addBox" data-id="${esc(p.id)}" ` +
    `title="${esc(`Adicionar 1 caixa (${box} un.) · Shift+Enter`)}">${esc(`+ caixa (${box})`)}</button>` : '';
  const hints = [...promoHints(p, inCart), ...wholesaleHint(p, inCart)];
  if (digits) hints.push(`cód. ${p.barcode ?? ''}`);
  return `<div class="${esc(cls)}" data-action="addResult" data-id="${esc(p.id)}" data-i="${esc(i)}"` +
    `${blocked ? ' title="Sem estoque"' : ''}>` +
    `<div class="pdv-res-main"><span class="pdv-res-name">${name}</span>${resultBadges(p, inCart)}</div>` +
    `<div class="pdv-res-side"><span class="pdv-res-stock">${esc(stockText(p))}</span>` +
    `<b class="pdv-res-price">${esc(brl(unitPrice(p, Math.max(1, inCart))))}</b>${boxBtn}</div>` +
    (hints.length ? `<div class="pdv-res-hints">${hints.map((h) => `<span>${esc(h)}</span>`).join(' · ')}</div>` : '') +
    '</div>';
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

// Markup of the list for the current query; "" when the list is closed.
function resultsHtml() {
  if (!pdvQuery.trim() || db.products.length === 0) {
    pdvResults = [];
    return '';
  }
  const { qty, term } = parseQuery(pdvQuery);
  if (!term) {
    pdvResults = [];
    return `<div class="pdv-res-empty"><b>${esc(`${qty}× — agora digite o produto`)}</b>` +
      `<span class="muted">${esc(`ex.: ${qty}*cerveja`)}</span></div>`;
  }
  const found = searchTop(term, RESULTS_MAX);
  pdvResults = found.list;
  if (pdvResults.length === 0) return '<div class="pdv-res-empty">Nada encontrado.</div>';
  pdvSel = Math.min(Math.max(0, pdvSel), pdvResults.length - 1);
  const digits = /^\d+$/.test(term);
  return resultsBarHtml(found.count, pdvResults, qty) +
    `<div class="pdv-res-list">${pdvResults.map((p, i) => resultCardHtml(p, i, term, digits)).join('')}</div>`;
}

// Redraws the result list, keeping its scroll and showing the selection.
// A list that would come out the same is left as it stands, as when the
// first digits of a scanned code all find the same products.
function drawResults() {
  const host = $('#pdv_results');
  if (!host) return;
  const list = host.querySelector('.pdv-res-list');
  const top = list ? list.scrollTop : 0;
  const html = resultsHtml();
  if (host.drawnHtml !== html) {
    host.innerHTML = html;
    host.drawnHtml = html;
  }
  host.classList.toggle('hidden', html === '');
  const fresh = host.querySelector('.pdv-res-list');
  if (!fresh) return;
  fresh.scrollTop = top;
  const sel = fresh.querySelector('.pdv-res.sel');
  if (sel) sel.scrollIntoView({ block: 'nearest' });
}
