// The dialog of promotions by category, opened from the products screen.
/* global $, db, esc, toast, openModal, titleX, closeModal, save, audit, catList, promoLabel, PROMO_DAYS,
   categoryPromoProblem, categoryPromoRecord, categoryPromoList, categoryPromosOf */

function catPromoRowHtml(cp) {
  const on = cp.active !== false;
  return `<tr><td>${esc(cp.category)}</td><td class="num">${esc(cp.pct)}%</td><td>${esc(promoLabel(cp))}</td>` +
    `<td><input type="checkbox" data-toggle="${esc(cp.id)}"${on ? ' checked' : ''} aria-label="Ligada"></td>` +
    `<td class="actions"><button type="button" class="btn small danger" data-remove="${esc(cp.id)}">Excluir</button></td></tr>`;
}

function catPromoTableHtml(list) {
  if (list.length === 0) return '<p class="empty">Nenhuma promoção por categoria.</p>';
  return '<div class="table-wrap"><table class="tbl"><thead><tr><th>Categoria</th><th class="num">Desconto</th>' +
    '<th>Quando</th><th>Ligada</th><th class="actions"></th></tr></thead>' +
    `<tbody>${list.map(catPromoRowHtml).join('')}</tbody></table></div>`;
}

function catPromoFormHtml() {
  const cats = catList().map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  const days = PROMO_DAYS.map((d, i) =>
    `<label class="chk"><input type="checkbox" name="cp_day" value="${i}"> ${esc(d)}</label>`).join('');
  return '<h3>Nova promoção</h3><div class="form-grid">' +
    `<label>Categoria<select id="cp_cat"><option value="">Escolha…</option>${cats}</select></label>` +
    '<label>Desconto (%)<input id="cp_pct" inputmode="numeric" placeholder="10" data-max="3"></label>' +
    '<label>Das (hora)<input id="cp_from" type="time"></label><label>Até (hora)<input id="cp_to" type="time"></label>' +
    '<label>Data inicial<input id="cp_dfrom" type="date"></label><label>Data final<input id="cp_dto" type="date"></label>' +
    `<div class="full"><label>Dias da semana (nenhum marcado = todos os dias)</label><div class="promo-days">${days}</div></div>` +
    '</div>';
}

function catPromosHtml(list) {
  return titleX('Promoções por categoria') +
    '<p class="note">Desconta uma porcentagem do preço de varejo de todos os produtos da categoria, nos dias e ' +
    'horários escolhidos. Vale o menor preço entre esta promoção, a do produto e o atacado.</p>' +
    `${catPromoTableHtml(list)}${catPromoFormHtml()}` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Fechar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Adicionar promoção</button></div>';
}

function catPromoTyped(m) {
  const get = (id) => $(`#${id}`, m).value.trim();
  const v = { category: get('cp_cat'), pct: get('cp_pct'), from: get('cp_from'), to: get('cp_to'),
    dateFrom: get('cp_dfrom'), dateTo: get('cp_dto') };
  const days = [...m.querySelectorAll('input[name="cp_day"]:checked')].map((el) => Number(el.value));
  return { v, days };
}

function catPromoAdd(m) {
  const { v, days } = catPromoTyped(m);
  const problem = categoryPromoProblem(v);
  if (problem) return toast(problem, true);
  const cp = categoryPromoRecord(v, days);
  categoryPromoList(db.settings).push(cp);
  audit(`Criou promoção de ${cp.pct}% na categoria ${cp.category}`);
  save();
  categoryPromosDialog();
  toast('Promoção criada.');
}

function catPromoToggle(el) {
  const cp = categoryPromosOf(db.settings).find((x) => x.id === el.dataset.toggle);
  if (!cp) return;
  cp.active = el.checked;
  audit(`${el.checked ? 'Ligou' : 'Desligou'} a promoção da categoria ${cp.category}`);
  save();
}

function catPromoRemove(id) {
  const list = categoryPromosOf(db.settings);
  const cp = list.find((x) => x.id === id);
  if (!cp) return;
  db.settings.categoryPromos = list.filter((x) => x !== cp);
  audit(`Excluiu a promoção da categoria ${cp.category}`);
  save();
  categoryPromosDialog();
}

function categoryPromosDialog() {
  const m = openModal(catPromosHtml(categoryPromosOf(db.settings)));
  m.firstElementChild.classList.add('cat-promos-box');
  m.onclick = (ev) => {
    const rm = ev.target.closest('[data-remove]');
    if (rm) catPromoRemove(rm.dataset.remove);
    else if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) catPromoAdd(m);
  };
  m.onchange = (ev) => {
    if (ev.target.matches('[data-toggle]')) catPromoToggle(ev.target);
  };
}
