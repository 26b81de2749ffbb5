// The reports screen's sections on promotions, hours and weekdays, the ABC curve, the latest and the canceled sales.
/* global esc, brl, fmtDate, pad2, canAct, currentUser, canReturn, isRet, dashStatHtml, dashListHtml, dashPayNames,
   repSectionHtml, repNameOf, repCell, REP_DAY_NAMES, PAGE_ROWS, pageRows, Float64Array */

function repPromoNote(p) {
  if (p.rows.length === 0) {
    return 'Nenhuma venda com promoção neste período. Cadastre a promoção na tela do produto.';
  }
  return `${p.salesWith}${p.salesWith === 1 ? ' venda' : ' vendas'} com promoção (${p.share}% do faturamento). ` +
    '"Deixou de ganhar" é estimado pelo preço sem promoção.';
}

function repPromoRowHtml(r, cost) {
  return `<tr><td>${esc(r.name)}</td>${repCell(r.units)}${repCell(r.free || '—')}${repCell(brl(r.revenue))}` +
    repCell(brl(r.foregone)) + (cost ? repCell(brl(r.profit), r.profit < 0 ? 'bad' : '') : '') + '</tr>';
}

// Profit needs the act "custo", like every figure built on costs.
function repPromoHtml(p) {
  let body = '';
  if (p.rows.length) {
    const cost = canAct('custo');
    body = '<div class="cards rep-cards">' + dashStatHtml('Unidades em promoção', p.total.units) +
      dashStatHtml('Receita em promoção', brl(p.total.revenue)) +
      dashStatHtml('Deixou de ganhar', brl(p.total.foregone)) +
      (cost ? dashStatHtml('Lucro nas promoções', brl(p.total.profit)) : '') + '</div>' +
      dashListHtml('rep-promo', '', [['Produto'], ['Unidades', 1], ['Grátis', 1], ['Receita', 1],
        ['Deixou de ganhar', 1], ...(cost ? [['Lucro', 1]] : [])], p.rows.map((r) => repPromoRowHtml(r, cost)), '');
  }
  return repSectionHtml('rp_promo', 'Promoções', body, repPromoNote(p));
}

function repBarHtml(bar, hot) {
  return `<td class="rep-bar-cell"><div class="hbar${hot ? ' hot' : ''}"><i style="width:${esc(bar)}%"></i></div></td>`;
}

function repHoursNote(h, w) {
  let note = 'O dia vai das 06h às 06h: vendas feitas até as 06h contam no dia anterior.';
  if (h.peak !== null) {
    note += ` Pico: ${pad2(h.peak)}h`;
    if (w.best !== null) note += ` · melhor dia: ${REP_DAY_NAMES[w.best]}`;
    note += '.';
  }
  return note;
}

function repHourRowHtml(r, peak) {
  const badge = r.hour === peak ? ' <span class="badge ok">pico</span>' : '';
  return `<tr><td>${esc(pad2(r.hour))}h${badge}</td>${repCell(r.count)}${repCell(brl(r.revenue))}` +
    repBarHtml(r.bar, r.hour === peak) + '</tr>';
}

function repDayRowHtml(r, best) {
  const badge = r.wd === best ? ' <span class="badge ok">melhor</span>' : '';
  return `<tr><td>${esc(r.name)}${badge}</td>${repCell(r.count)}${repCell(brl(r.revenue))}` +
    repCell(r.avg === null ? '—' : brl(r.avg)) + repBarHtml(r.bar, false) + '</tr>';
}

function repHoursHtml(h, w) {
  const body = '<div class="dash-pair">' +
    dashListHtml('rep-hours', 'Por hora', [['Hora'], ['Vendas', 1], ['Faturamento', 1], ['']],
      h.rows.map((r) => repHourRowHtml(r, h.peak)), 'Sem vendas no período.', true) +
    dashListHtml('rep-days', 'Por dia da semana', [['Dia'], ['Vendas', 1], ['Faturamento', 1], ['Média/dia', 1], ['']],
      w.rows.map((r) => repDayRowHtml(r, w.best)), '', true) + '</div>';
  return repSectionHtml('rp_hours', 'Movimento por hora e dia da semana', body, repHoursNote(h, w));
}

function repAbcRowHtml(r) {
  const cls = r.cls === 'A' ? ' ok' : r.cls === 'B' ? ' warn' : '';
  return `<tr><td><span class="badge${cls}">${esc(r.cls)}</span></td><td>${esc(r.name)}</td>${repCell(r.units)}` +
    repCell(brl(r.revenue)) + repCell(`${Math.round(r.share * 100)}%`) + '</tr>';
}

// The ABC table with its first page of rows; drawAbcRows draws the rest
// as the table scrolls.
// "full": every row at once, for paper.
function repAbcHtml(rows, full = false) {
  const shown = full ? rows : rows.slice(0, PAGE_ROWS);
  return repSectionHtml('rp_abc', 'Curva ABC (por receita)', dashListHtml('rep-abc', '',
    [['Classe'], ['Produto'], ['Qtd', 1], ['Receita', 1], ['% acum.', 1]], shown.map(repAbcRowHtml),
    'Sem dados.', true));
}

// The first page came with the screen.
function drawAbcRows(root, rows) {
  const body = root.querySelector('.rep-abc tbody');
  if (body && rows.length > PAGE_ROWS) pageRows(body, rows, repAbcRowHtml, 0, true);
}

// "Cancelar" is hidden only from a manager without the act; the dialog
// itself tells anyone else who may not cancel why.
function repSaleActionsHtml(s) {
  const id = esc(s.id);
  let html = `<button type="button" class="btn small" data-action="view" data-id="${id}">Ver</button>`;
  if (isRet(s)) return html;
  if (canReturn()) {
    html += `<button type="button" class="btn small" data-action="ret" data-id="${id}">Devolver item</button>` +
      `<button type="button" class="btn small" data-action="exch" data-id="${id}">Trocar item</button>`;
  }
  const hideCancel = currentUser && currentUser.role === 'gerente' && !canAct('cancelar');
  if (!hideCancel) html += `<button type="button" class="btn small danger" data-action="cancel" data-id="${id}">Cancelar</button>`;
  return html;
}

function repSaleRowHtml(s) {
  const badge = isRet(s) ? ' <span class="badge warn">devolução</span>' : '';
  return `<tr><td>#${esc(s.number)}${badge}</td><td>${esc(fmtDate(s.at))}</td><td>${esc(dashPayNames(s))}</td>` +
    `${repCell(brl(s.total))}<td class="actions">${repSaleActionsHtml(s)}</td></tr>`;
}

// The "n" latest of "sales", ties in list order: the first "n" of them all
// sorted, with only the sales not older than the n-th latest sorted.
function repLatest(sales, n) {
  const times = new Float64Array(sales.length);
  for (let i = 0; i < sales.length; i++) times[i] = Number(sales[i].at);
  times.sort();
  const floor = times.length > n ? times[times.length - n] : -Infinity;
  return sales.filter((s) => !(Number(s.at) < floor)).sort((a, b) => Number(b.at) - Number(a.at)).slice(0, n);
}

// Every sale of the period, the latest first: a busy day's first sales
// must stay within reach of their actions.
function repPeriodSales(sales) {
  return repLatest(sales, sales.length);
}

function repFindHtml() {
  return '<div class="rep-find"><label>Venda nº<input id="rp_find" inputmode="numeric" data-max="10" ' +
    'placeholder="Número" autocomplete="off"></label>' +
    '<button type="button" class="btn field" data-action="findSale">Ir</button></div>';
}

// The period's sales "list" (repPeriodSales) with their first page;
// drawSaleRows draws the rest as the table scrolls. "full": every row at
// once and no find field, for paper.
function repLatestHtml(list, full = false) {
  const shown = full ? list : list.slice(0, PAGE_ROWS);
  return repSectionHtml('rp_sales', 'Últimas vendas do período', (full ? '' : repFindHtml()) +
    dashListHtml('rep-sales', '', [['Venda'], ['Quando'], ['Pagamento'], ['Total', 1], ['']],
      shown.map(repSaleRowHtml), 'Sem vendas no período.', true));
}

function drawSaleRows(root, list) {
  const body = root.querySelector('.rep-sales tbody');
  if (body && list.length > PAGE_ROWS) pageRows(body, list, repSaleRowHtml, 0, true);
}

// The row of position "i" of the period's sales, drawn first when it is not yet.
function repSaleRowAt(root, list, i) {
  const body = root.querySelector('.rep-sales tbody');
  if (!body || i < 0) return null;
  if (body.pager) return body.pager.rowAt(i);
  return i < PAGE_ROWS ? body.children[i] || null : null;
}

// The sale numbered "text" ('#12' or '12'), or null.
function repSaleByNumber(sales, text) {
  const m = /^#?\s*(\d{1,10})$/.exec(String(text ?? '').trim());
  if (!m) return null;
  const n = Number(m[1]);
  return (sales || []).find((s) => s && Number(s.number) === n) || null;
}

function repCanceledRowHtml(s) {
  const reason = s.cancelReason ? esc(s.cancelReason) : '<span class="muted">não informado</span>';
  return `<tr><td>#${esc(s.number)}</td><td>${esc(fmtDate(s.at))}</td>` +
    `<td>${esc(s.canceledAt ? fmtDate(s.canceledAt) : '—')}</td><td>${esc(dashPayNames(s))}</td>` +
    `${repCell(brl(s.total))}<td>${reason}</td><td>${esc(repNameOf(s.canceledBy))}</td>` +
    `<td class="actions"><button type="button" class="btn small" data-action="view" data-id="${esc(s.id)}">Ver</button></td></tr>`;
}

function repCanceledHtml(f) {
  const title = 'Vendas canceladas' +
    (f.canceled.length ? ` · ${f.canceled.length} · ${brl(f.canceledTotal)}` : '');
  return repSectionHtml('rp_canceled', title, dashListHtml('rep-canceled', '',
    [['#'], ['Venda'], ['Cancelada'], ['Pagamento'], ['Total', 1], ['Motivo'], ['Por'], ['']],
    f.canceled.map(repCanceledRowHtml), 'Nenhuma venda cancelada no período.', true));
}
