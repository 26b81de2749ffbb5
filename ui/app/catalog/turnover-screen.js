// The turnover and coverage screen.
/* global $, db, esc, brl, fmtNum, TURNOVER_PERIODS, turnoverFigures, turnoverPerDayText, turnoverCoverageText, pageRows, Date, renderView, DAY_MS */

// Screen state kept while the page lives: the period in days.
let turnoverDays = 30;

const TURNOVER_BADGES = { encalhe: 'bad', 'repõe logo': 'warn', ok: 'ok' };

function turnoverRowHtml(r) {
  return `<tr data-id="${esc(r.product.id)}"><td><b>${esc(r.product.name)}</b></td><td class="num">${esc(fmtNum(r.sold))}</td>` +
    `<td class="num">${esc(turnoverPerDayText(r.perDay))}</td><td class="num">${esc(fmtNum(r.stock))}</td>` +
    `<td class="num">${esc(turnoverCoverageText(r.coverage))}</td>` +
    `<td><span class="badge ${TURNOVER_BADGES[r.status]}">${esc(r.status)}</span></td></tr>`;
}

function turnoverCardsHtml(f) {
  return '<div class="cards">' +
    `<div class="card stat${f.stalled ? ' bad' : ''}"><div class="label">Itens sem venda no período</div>` +
    `<div class="value" data-card="stalled">${esc(f.stalled)}</div></div>` +
    '<div class="card stat"><div class="label">Capital parado (custo)</div>' +
    `<div class="value" data-card="idle">${esc(brl(f.idle))}</div></div></div>`;
}

function turnoverScreenHtml(f) {
  const opts = TURNOVER_PERIODS.map((d) =>
    `<option value="${d}"${d === turnoverDays ? ' selected' : ''}>Últimos ${d} dias</option>`).join('');
  const body = f.rows.length === 0 ? '<p class="empty">Sem produtos.</p>'
    : '<div class="table-wrap"><table class="tbl"><thead><tr><th>Produto</th><th class="num">Vendido</th>' +
      '<th class="num">Média/dia</th><th class="num">Estoque</th><th class="num">Cobertura</th><th>Status</th></tr></thead>' +
      '<tbody id="to_rows"></tbody></table></div>';
  return '<section class="turnover-screen"><div class="page-head"><h1>Giro e cobertura</h1><div class="head-tools">' +
    `<select id="to_days" aria-label="Período">${opts}</select></div></div>${turnoverCardsHtml(f)}${body}</section>`;
}

// The sales the screen reads: those of its period.
function turnoverHistoryParts() {
  return [{ list: 'sales', from: Date.now() - turnoverDays * DAY_MS }];
}

// A whole catalogue is one row a product: the rows are drawn a page at a
// time, as the products screen draws them.
function renderTurnover(main) {
  const f = turnoverFigures(db, turnoverDays, Date.now());
  main.innerHTML = turnoverScreenHtml(f);
  const body = $('#to_rows', main);
  if (body) pageRows(body, f.rows, turnoverRowHtml);
  $('#to_days', main).addEventListener('change', (ev) => {
    turnoverDays = Number(ev.target.value) || 30;
    renderView('turnover', main);
  });
}
