// The rows of the products table: badges, prices, stock and the row actions.
/* global esc, brl, isKit, productCost, stockAvail, potentialDoses, stockClass, promoActive, promoLabel, prodPromoHasContent */

// The promotion badge of "p", or the empty text without a promotion.
function prodPromoBadge(p, now) {
  const pr = p.promo;
  if (!prodPromoHasContent(pr)) return '';
  let text = pr.kind === 'bundle' ? `leve ${pr.take} pague ${pr.pay}` : `promo ${brl(pr.price)}`;
  if (pr.active === false) text += ' (desligada)';
  const on = promoActive(p, now) ? ' ok' : '';
  return ` <span class="badge${on}" title="${esc(promoLabel(pr))}">${esc(text)}</span>`;
}

function prodNameCell(p, now) {
  let sub = String(p.barcode ?? '').trim() || 'sem código';
  if ((Number(p.packSize) || 1) > 1) sub += ` · cx ${p.packSize}`;
  if (p.brand) sub += ` · ${p.brand}`;
  return `<td><b>${esc(p.name)}</b>${isKit(p) ? ' <span class="badge">kit</span>' : ''}${prodPromoBadge(p, now)}` +
    `<div class="muted">${esc(sub)}</div></td>`;
}

function prodWholesaleCell(p) {
  const ws = Number(p.wholesalePrice) || 0;
  if (ws <= 0) return '<td class="num">—</td>';
  return `<td class="num">${esc(brl(ws))}<div class="muted">a partir de ${esc(Number(p.wholesaleMin) || 0)}</div></td>`;
}

// The units on hand; a dose also counts what its closed packages still
// hold, as the stock screen does, so full packages never read as missing.
function prodStockCell(p) {
  const have = stockAvail(p);
  const packed = potentialDoses(p);
  const total = have + packed;
  const min = Number(p.minStock) || 0;
  let cls = '';
  if (total <= 0) cls = 'bad';
  else if (total <= min) cls = 'warn';
  const low = total <= min ? ' <span class="badge warn">baixo</span>' : '';
  const more = packed > 0 ? `<div class="muted">+${esc(packed)} em embalagens fechadas</div>` : '';
  return `<td class="num"><span class="${cls}">${esc(have)}</span>${low}${more}</td>`;
}

function prodActionsCell(p) {
  const id = esc(p.id);
  return '<td class="actions">' +
    // A kit keeps no stock of its own: goods come in on its components.
    (isKit(p) ? '' : `<button type="button" class="btn small" data-action="entry" data-id="${id}">Entrada</button> `) +
    `<button type="button" class="btn small" data-action="edit" data-id="${id}">Editar</button> ` +
    `<button type="button" class="btn small danger" data-action="remove" data-id="${id}">Excluir</button></td>`;
}

// One row of the table; the cost column only when "showCost".
function prodRowHtml(p, showCost, now) {
  const cost = showCost ? `<td class="num">${esc(brl(productCost(p)))}</td>` : '';
  return `<tr class="${esc(stockClass(p))}" data-id="${esc(p.id)}">${prodNameCell(p, now)}` +
    `<td>${esc(p.category || '')}</td>${cost}<td class="num">${esc(brl(p.price))}</td>` +
    `${prodWholesaleCell(p)}${prodStockCell(p)}${prodActionsCell(p)}</tr>`;
}

function prodHeadHtml(showCost) {
  return '<tr><th>Produto</th><th>Categoria</th>' + (showCost ? '<th class="num">Custo</th>' : '') +
    '<th class="num">Varejo</th><th class="num">Atacado</th><th class="num">Estoque</th><th class="actions"></th></tr>';
}

// The table body: "list" in order; the offer of the sample catalogue when
// there are no products at all ("total" 0).
function prodBodyHtml(list, total, showCost, now) {
  const span = showCost ? 7 : 6;
  if (total === 0) {
    return `<tr><td colspan="${span}" class="empty">Nenhum produto ainda. ` +
      '<button type="button" class="btn small" data-action="demo">Carregar exemplos</button></td></tr>';
  }
  if (list.length === 0) return `<tr><td colspan="${span}" class="empty">Nada encontrado.</td></tr>`;
  return list.map((p) => prodRowHtml(p, showCost, now)).join('');
}
