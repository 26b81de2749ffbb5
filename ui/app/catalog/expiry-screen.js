// The expiry screen and its one-click promotion until the expiry date.
/* global $, db, esc, brl, toast, openModal, closeModal, titleX, onAction, save, audit, findProduct,
   canAct, productCost, promoActive, EXPIRY_FILTERS, expiryRows, expiryWhenText, expiryClass,
   expirySuggestPct, expiryPromoPrice, expiryPromoProblem, expiryPromo, daysTo, Date,
   stockLossForm, productForm, dayText */

// Screen state kept while the page lives.
let expiryFilter = 'todos';

function expiryActionsHtml(p, d) {
  const id = esc(p.id);
  let out = '';
  if (d >= 0 && (Number(p.stock) || 0) > 0) {
    out += `<button type="button" class="btn small" data-action="promo" data-id="${id}">` +
      `${promoActive(p) ? 'Promoção ✓' : 'Promover'}</button>`;
  }
  out += `<button type="button" class="btn small" data-action="loss" data-id="${id}">Perda</button>`;
  out += `<button type="button" class="btn small" data-action="edit" data-id="${id}">Editar</button>`;
  return out;
}

function expiryRowHtml({ product: p, days: d }) {
  return `<tr><td><b>${esc(p.name)}</b></td><td>${esc(p.lot || '—')}</td><td>${esc(dayText(p.expiry))}</td>` +
    `<td class="${expiryClass(d)}">${esc(expiryWhenText(d))}</td><td class="num">${esc(Number(p.stock) || 0)}</td>` +
    `<td class="actions">${expiryActionsHtml(p, d)}</td></tr>`;
}

function expiryScreenHtml(rows) {
  const opts = EXPIRY_FILTERS.map(([v, label]) =>
    `<option value="${esc(v)}"${v === expiryFilter ? ' selected' : ''}>${esc(label)}</option>`).join('');
  const body = rows.length === 0 ? '<p class="empty">Nada por aqui.</p>'
    : '<div class="table-wrap"><table class="tbl"><thead><tr><th>Produto</th><th>Lote</th><th>Validade</th>' +
      '<th>Vence em</th><th class="num">Estoque</th><th class="actions"></th></tr></thead>' +
      `<tbody>${rows.map(expiryRowHtml).join('')}</tbody></table></div>`;
  return '<section class="expiry-screen"><div class="page-head"><h1>Validade</h1><div class="head-tools">' +
    `<select id="ex_filter" aria-label="Filtro">${opts}</select></div></div>${body}</section>`;
}

function renderExpiry(main) {
  main.innerHTML = expiryScreenHtml(expiryRows(db.products, expiryFilter, Date.now()));
  const root = main.firstElementChild;
  // The loss and product dialogs belong to the stock and products screens.
  const run = (fn, el) => {
    const p = findProduct(el.dataset.id);
    if (p && fn) fn(p);
  };
  onAction(root, 'click', {
    promo: (el) => run(expiryPromoDialog, el),
    loss: (el) => run(stockLossForm, el),
    edit: (el) => run(productForm, el),
  });
  $('#ex_filter', root).addEventListener('change', (ev) => {
    expiryFilter = ev.target.value;
    renderExpiry(main);
  });
}

function redrawExpiry() {
  const main = $('#main');
  if (main && $('.expiry-screen', main)) renderExpiry(main);
}

function expiryPromoHtml(p, d) {
  const has = !!p.promo;
  return titleX(`Promoção por validade — ${p.name}`) +
    `<p>Vence em ${esc(dayText(p.expiry))} (${esc(d)} dia(s)) · estoque ${esc(Number(p.stock) || 0)} · ` +
    `preço atual ${esc(brl(p.price))}.</p>` +
    `<p>A promoção vale todos os dias, até a data de validade${has ? '<b> e substitui a promoção que já existe neste produto</b>' : ''}.</p>` +
    '<div class="form-grid">' +
    `<label>Desconto (%)<input id="xp_pct" inputmode="numeric" data-max="3" value="${esc(expirySuggestPct(d))}"></label>` +
    '<label>Preço promocional<input id="xp_price" readonly tabindex="-1"></label></div>' +
    '<p id="xp_note" class="bad"></p>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    (has ? '<button type="button" class="btn" data-off="1">Desligar promoção</button>' : '') +
    '<button type="button" class="btn primary" data-ok="1">Ligar promoção</button></div>';
}

// Shows the promotional price of the typed percent and, to whom may see
// costs, the loss per unit when it falls below the cost.
function expiryPromoPreview(m, p) {
  const { price } = expiryPromoPrice(p.price, $('#xp_pct', m).value);
  $('#xp_price', m).value = brl(price);
  const cost = productCost(p);
  const below = canAct('custo') && cost > 0 && price < cost;
  $('#xp_note', m).textContent = below
    ? `Atenção: abaixo do custo (${brl(cost)}); você perde ${brl(cost - price)} por unidade.` : '';
}

function expiryPromoOff(p) {
  p = findProduct(p.id) || p;
  p.promo = null;
  audit(`Desligou a promoção de ${p.name}`);
  save();
  closeModal();
  redrawExpiry();
  toast('Promoção desligada.');
}

function expiryPromoOn(m, p) {
  p = findProduct(p.id) || p;
  const { pct, price } = expiryPromoPrice(p.price, $('#xp_pct', m).value);
  const problem = expiryPromoProblem(p.price, pct, price);
  if (problem) return toast(problem, true);
  p.promo = expiryPromo(p, price);
  const until = dayText(p.expiry);
  audit(`Promoção por validade em ${p.name}: ${pct}% (${brl(price)}) até ${until}`);
  save();
  closeModal();
  redrawExpiry();
  toast(`Promoção ligada: ${brl(price)} até ${until}.`);
}

function expiryPromoDialog(p) {
  const d = daysTo(p.expiry, Date.now());
  const m = openModal(expiryPromoHtml(p, d));
  expiryPromoPreview(m, p);
  m.oninput = () => expiryPromoPreview(m, p);
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-off]')) expiryPromoOff(p);
    else if (ev.target.closest('[data-ok]')) expiryPromoOn(m, p);
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target.id === 'xp_pct') expiryPromoOn(m, p);
  };
}
