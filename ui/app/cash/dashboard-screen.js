// The dashboard ("Início"): the business day's cards, goal, summary, lists and the latest sales.
/* global db, esc, brl, fmtDate, go, can, canAct, currentUser, openSession, onAction, methodName, isKit,
   stockAvail, dashFigures, dashDrawer, dashGoalState, dashMarginPct, dashSignedPct, dashHeadline, dayWhatsAppText,
   dayWhatsApp, dashBanners, dashBannerActions, historyLoading, historyWaitText, dayText, historyLinkedSales,
   blindClose */

const DASH_LIST_MAX = 8;
const DASH_LATEST_MAX = 10;

// What the dashboard's and the reports' "Faturamento" count.
const REVENUE_NET_HINT = 'Sem a taxa de serviço, menos devoluções.';

// The short line under a stat card's value; nothing without "hint".
function statHintHtml(hint) {
  return hint ? `<div class="stat-hint">${esc(hint)}</div>` : '';
}

// A stat card; "hint" is a short line under the value.
function dashStatHtml(label, value, extra = '', hint = '') {
  return `<div class="card stat"><div class="label">${esc(label)}</div>` +
    `<div class="value">${esc(value)}${extra}</div>${statHintHtml(hint)}</div>`;
}

function dashCardsHtml(f, drawer) {
  const bills = f.bills;
  const overdue = bills.overdue.count ? ` <span class="badge bad">${esc(bills.overdue.count)} venc.</span>` : '';
  return '<div class="cards dash-cards">' +
    dashStatHtml('Vendas hoje', f.count) +
    dashStatHtml('Faturamento hoje', brl(f.revenue), '', REVENUE_NET_HINT) +
    (canAct('custo') ? dashStatHtml('Lucro bruto hoje', brl(f.revenue - f.cost)) : '') +
    dashStatHtml('Dinheiro na gaveta', drawer === null ? '—' : brl(drawer)) +
    dashStatHtml('Contas a pagar', brl(bills.open.total), overdue) + '</div>';
}

function dashGoalText(g) {
  if (g.hit && g.over === 0) return 'Meta batida!';
  if (g.hit) return `Meta batida! ${brl(g.over)} acima.`;
  return `Faltam ${brl(g.missing)}`;
}

// The goal card for "revenue" (centavos); empty when no goal is set.
function dashGoalHtml(revenue) {
  const goal = Number(db.settings && db.settings.dailyGoal) || 0;
  if (goal <= 0) return '';
  const g = dashGoalState(revenue, goal);
  return `<div class="card dash-goal${g.hit ? ' hit' : ''}"><div class="dash-goal-head">` +
    `<div><div class="label">Meta do dia</div><div class="dash-goal-fig">${esc(brl(g.shown))} de ${esc(brl(goal))}` +
    ` <b>${esc(g.pct)}%</b></div></div><div class="dash-goal-right">${esc(dashGoalText(g))}</div></div>` +
    `<div class="hbar dash-goal-bar"><i style="width:${esc(g.bar)}%"></i></div></div>`;
}

function dashSummaryHtml(f) {
  const send = currentUser && ['admin', 'gerente'].includes(currentUser.role)
    ? '<button type="button" class="btn small" data-action="dayChat">Enviar resumo no WhatsApp</button>' : '';
  return `<div class="card dash-summary"><div class="dash-summary-head"><h2>Resumo do dia</h2>${send}</div>` +
    `<p class="dash-headline">${esc(dashHeadline(f))}</p>` +
    '<p class="muted dash-note">O dia vai das 06h às 06h.</p></div>';
}

function dashPctHtml(p) {
  if (p === null) return '<span class="muted">sem base</span>';
  const cls = p < 0 ? 'bad' : p > 0 ? 'ok' : '';
  return `<span class="${cls}">${esc(dashSignedPct(p))}%</span>`;
}

function dashCountText(cv) {
  return cv.count ? `${cv.count} · ${brl(cv.total)}` : '—';
}

function dashDayRowHtml(label, valueHtml, hot = false) {
  return `<tr${hot ? ' class="dash-hot"' : ''}><td>${esc(label)}</td><td class="num">${valueHtml}</td></tr>`;
}

function dashDayTableHtml(f) {
  const margin = dashMarginPct(f.revenue, f.cost);
  const rows = [
    dashDayRowHtml('Ticket médio', esc(f.count ? brl(f.ticket) : '—')),
    dashDayRowHtml('vs. ontem (até a mesma hora)', dashPctHtml(f.vsYesterday)),
    dashDayRowHtml('vs. mesmo dia da semana passada', dashPctHtml(f.vsLastWeek)),
    canAct('custo') ? dashDayRowHtml('Margem bruta', esc(margin === null ? '—' : `${margin}%`)) : '',
    dashDayRowHtml('Descontos dados', esc(f.discounts ? brl(f.discounts) : '—')),
    dashDayRowHtml('Em promoção', esc(f.promoUnits ? `${f.promoUnits} un. · ${brl(f.promoRevenue)}` : '—')),
    dashDayRowHtml('Vendas canceladas', esc(dashCountText(f.canceled)), f.canceled.count > 0),
    dashDayRowHtml('Contas que vencem hoje', esc(dashCountText(f.bills.dueToday)), f.bills.dueToday.count > 0),
  ];
  return '<div class="dash-block"><h3>Como está o dia</h3><div class="table-wrap">' +
    `<table class="tbl dash-day"><tbody>${rows.join('')}</tbody></table></div></div>`;
}

// Height held for a table of "n" rows while it is off the screen: its head
// and rows at about the height they are drawn with.
const DASH_LATE_HEAD_PX = 31;
const DASH_LATE_ROW_PX = 36;
// Fewer rows cost less to lay out than to put off; and the buttons of a
// table that is put off have no box until it is drawn, so short lists are
// drawn at once.
const DASH_LATE_MIN_ROWS = 10;

// A long table well down a screen is laid out only once it scrolls near the
// view (the engine skips its content until then, and the screen comes up
// without paying for it); its rows are in the page all along.
function dashLateStyle(n) {
  return `content-visibility:auto;contain-intrinsic-height:auto ${DASH_LATE_HEAD_PX + DASH_LATE_ROW_PX * n}px`;
}

// A titled table; "late" for one that sits below the first screenful.
function dashListHtml(cls, title, head, rows, emptyText, late = false) {
  const body = rows.length ? rows.join('')
    : `<tr><td colspan="${head.length}" class="empty">${esc(emptyText)}</td></tr>`;
  const th = head.map(([label, num]) => `<th${num ? ' class="num"' : ''}>${esc(label)}</th>`).join('');
  const wrap = late && rows.length >= DASH_LATE_MIN_ROWS ? ` style="${esc(dashLateStyle(rows.length))}"` : '';
  return `<div class="dash-block"><h3>${esc(title)}</h3><div class="table-wrap"${wrap}>` +
    `<table class="tbl ${cls}"><thead><tr>${th}</tr></thead><tbody>${body}</tbody></table></div></div>`;
}

function dashSalesListsHtml(f) {
  const best = f.best.map((b) => `<tr><td>${esc(b.name)}</td><td class="num">${esc(b.units)}</td>` +
    `<td class="num">${esc(brl(b.revenue))}</td></tr>`);
  const mix = f.mix.map((m) => `<tr><td>${esc(methodName(m.method))}</td><td class="num">${esc(brl(m.value))}</td>` +
    `<td class="num">${esc(m.share)}%</td></tr>`);
  return '<div class="dash-pair">' +
    dashListHtml('dash-best', 'Mais vendidos hoje', [['Produto'], ['Un.', 1], ['Valor', 1]], best, 'Sem vendas ainda.') +
    dashListHtml('dash-mix', 'Como pagaram', [['Forma'], ['Valor', 1], ['%', 1]], mix, 'Sem vendas ainda.') + '</div>';
}

function dashLowRowHtml(p) {
  const avail = stockAvail(p);
  const kit = isKit(p) ? ' <span class="badge">kit</span>' : '';
  return `<tr><td>${esc(p.name)}${kit}</td><td class="num ${avail <= 0 ? 'bad' : 'amber'}">${esc(avail)}</td>` +
    `<td class="num">${esc(Number(p.minStock) || 0)}</td></tr>`;
}

function dashExpiryRowHtml(x) {
  const date = dayText(x.product.expiry);
  const left = x.days < 0 ? '<span class="bad">vencido</span>' : `<span class="amber">${esc(x.days)} dia(s)</span>`;
  return `<tr><td>${esc(x.product.name)}</td><td>${esc(date)}</td><td class="num">${left}</td></tr>`;
}

// What an empty low-stock list says: "all good" only when there are
// products to be low; an empty catalogue says so.
function lowStockEmptyText(nProducts, allGood) {
  return nProducts > 0 ? allGood : 'Nenhum produto cadastrado.';
}

function dashStockListsHtml(f) {
  return '<div class="dash-pair">' +
    dashListHtml('dash-low', 'Estoque baixo', [['Produto'], ['Estoque', 1], ['Mínimo', 1]],
      f.lowStock.slice(0, DASH_LIST_MAX).map(dashLowRowHtml), lowStockEmptyText(f.nProducts, 'Tudo em ordem.')) +
    dashListHtml('dash-expiry', 'Validade', [['Produto'], ['Vence em'], ['Faltam', 1]],
      f.expiring.slice(0, DASH_LIST_MAX).map(dashExpiryRowHtml), 'Nada vencendo.') + '</div>';
}

function dashPayNames(sale) {
  return [...new Set((sale.payments || []).map((p) => methodName(p.method)))].join(' + ');
}

function dashLatestHtml(f) {
  const rows = f.sales.slice().reverse().slice(0, DASH_LATEST_MAX).map((s) =>
    `<tr><td>#${esc(s.number)}</td><td>${esc(fmtDate(s.at))}</td><td>${esc(dashPayNames(s))}</td>` +
    `<td class="num">${esc(brl(s.total))}</td></tr>`);
  return dashListHtml('dash-latest', 'Últimas vendas de hoje', [['Nº'], ['Quando'], ['Pagamento'], ['Total', 1]],
    rows, 'Nenhuma venda hoje.');
}

function dashHeadHtml() {
  const cash = openSession() ? 'Caixa aberto — fechar' : 'Abrir caixa';
  return '<div class="page-head dash-head"><h1>Início</h1><div class="dash-head-actions">' +
    (can('pdv') ? '<button type="button" class="btn primary" data-action="toPdv">Ir para o PDV</button>' : '') +
    (can('cash') ? `<button type="button" class="btn" data-action="toCash">${esc(cash)}</button>` : '') +
    '</div></div>';
}

// Draws the dashboard into "main".
function renderDash(main) {
  const now = Date.now();
  const f = dashFigures(db, now, historyLinkedSales());
  // While the older history comes in for another screen; this one is
  // drawn again once it is in.
  const waiting = historyLoading() ? `<p class="muted" data-history-wait>${esc(historyWaitText())}</p>` : '';
  main.innerHTML = '<section class="dash-screen">' + dashHeadHtml() + waiting + dashCardsHtml(f, dashDrawer(db, blindClose())) +
    dashGoalHtml(f.revenue) + dashSummaryHtml(f) + '<div class="dash-pair">' + dashDayTableHtml(f) + '</div>' +
    dashSalesListsHtml(f) + dashStockListsHtml(f) + dashLatestHtml(f) + '</section>';
  const root = main.firstElementChild;
  onAction(root, 'click', {
    toPdv: () => go('pdv'),
    toCash: () => go('cash'),
    dayChat: () => dayWhatsApp(dayWhatsAppText(f, db.settings.storeName, canAct('custo'), methodName)),
    ...dashBannerActions(root),
  });
  dashBanners(root, now);
}
