// The cash register screen: opening, the open session's figures and the recent closings.
/* global $, db, esc, brl, fmtDate, fmtElapsed, toast, go, can, HOST, currentUser, openSession,
   sessionSummary, blindClose, methodName, audit, save, uid, parseMoney, onAction, openDrawer,
   newCashSession, recentClosedSessions, storedDifference, diffClass, signedBrl, moveForm,
   closeForm, openCashReport, statHintHtml, businessDate */

// What the register's "Faturamento" counts.
const REVENUE_GROSS_HINT = 'Com a taxa de serviço, menos devoluções.';

// A stat card; "cls" adds a colour class to it, "hint" a line under the value.
function cashStatHtml(label, value, cls, hint = '') {
  return `<div class="card stat${cls ? ' ' + esc(cls) : ''}"><div class="label">${esc(label)}</div>` +
    `<div class="value">${esc(value)}</div>${statHintHtml(hint)}</div>`;
}

function cashClosedHtml() {
  return '<div class="card cash-closed"><div class="cash-stamp"><span>CAIXA</span><span>FECHADO</span></div>' +
    '<div class="cash-open-form"><p>Conte o dinheiro da gaveta e informe o troco inicial para começar a vender.</p>' +
    '<label>Troco inicial (R$)<input id="cash_float" data-money inputmode="numeric" value="0,00"></label>' +
    '<button type="button" class="btn primary" data-action="openCash">Abrir caixa</button></div></div>';
}

function cashBreakRow(label, value) {
  return `<tr><td>${esc(label)}</td><td class="num">${esc(value)}</td></tr>`;
}

function cashBreakdownHtml(s, x) {
  let rows = cashBreakRow('Troco inicial', brl(s.opening));
  for (const [m, v] of Object.entries(x.byMethod)) rows += cashBreakRow('Vendas — ' + methodName(m), brl(v));
  if (x.receiptsCash !== 0 || x.receiptsOther !== 0) {
    rows += cashBreakRow('Recebimentos de clientes (dinheiro)', brl(x.receiptsCash)) +
      cashBreakRow('Recebimentos de clientes (outros)', brl(x.receiptsOther));
  }
  rows += cashBreakRow('Suprimentos', brl(x.supply)) + cashBreakRow('Sangrias', brl(-x.bleed));
  return `<div class="table-wrap cash-break"><table class="tbl"><tbody>${rows}</tbody></table></div>`;
}

// The warning of a session opened on an earlier business day; empty otherwise.
function cashStaleHtml(s, now) {
  if (businessDate(s.openedAt) === businessDate(now)) return '';
  return `<p class="cash-stale">Caixa aberto desde ${esc(fmtDate(s.openedAt))}, de um dia anterior: confira e feche. ` +
    'O relatório X mostra o movimento de cada dia.</p>';
}

function cashOpenHtml(s, blind) {
  const x = sessionSummary(s);
  const cards = cashStatHtml('Vendas', x.nSales) + cashStatHtml('Faturamento', brl(x.revenue), '', REVENUE_GROSS_HINT) +
    (blind ? '' : cashStatHtml('Dinheiro esperado na gaveta', brl(x.expected)));
  const detail = blind ? '<p class="cash-blind">Fechamento cego ligado: o valor esperado da gaveta só aparece ' +
    'para o gerente. Ao fechar, conte o dinheiro e digite o valor.</p>' : cashBreakdownHtml(s, x);
  const drawer = HOST ? '<button type="button" class="btn" data-action="drawer" ' +
    'title="Abre a gaveta sem venda (fica registrado)">Abrir gaveta</button>' : '';
  return `<p class="muted cash-since">Aberto em ${esc(fmtDate(s.openedAt))} · ${esc(fmtElapsed(Date.now() - s.openedAt))}</p>` +
    `${cashStaleHtml(s, Date.now())}<div class="cards">${cards}</div>${detail}<div class="cash-actions">` +
    '<button type="button" class="btn" data-action="supply">+ Suprimento</button>' +
    '<button type="button" class="btn" data-action="bleed">− Sangria</button>' +
    '<button type="button" class="btn" data-action="reportX">Relatório X</button>' + drawer +
    '<button type="button" class="btn primary" data-action="close">Fechar caixa</button></div>';
}

function cashMoneyCell(v) {
  return `<td class="num">${v === null || v === undefined ? '—' : esc(brl(v))}</td>`;
}

function cashHistoryRowHtml(s, blind) {
  const times = `<td>${esc(fmtDate(s.openedAt))}</td><td>${esc(fmtDate(s.closedAt))}</td>`;
  const counted = typeof s.counted === 'number' ? s.counted : null;
  if (blind) return `<tr>${times}${cashMoneyCell(counted)}</tr>`;
  const diff = storedDifference(s);
  const diffCell = diff === null ? '<td class="num">—</td>'
    : `<td class="num ${diffClass(diff)}">${esc(signedBrl(diff))}</td>`;
  const expected = typeof s.expectedAtClose === 'number' ? s.expectedAtClose : null;
  return `<tr>${times}${cashMoneyCell(expected)}${cashMoneyCell(counted)}${diffCell}</tr>`;
}

function cashHistoryHtml(blind) {
  const list = recentClosedSessions(db.sessions);
  const more = can('closings') ? '<button type="button" class="btn small" data-action="closings">Ver histórico completo</button>' : '';
  const head = '<th>Abertura</th><th>Fechamento</th>' +
    (blind ? '<th class="num">Contado</th>' : '<th class="num">Esperado</th><th class="num">Contado</th><th class="num">Diferença</th>');
  const body = list.length ? list.map((s) => cashHistoryRowHtml(s, blind)).join('')
    : `<tr><td colspan="${blind ? 3 : 5}" class="empty">Sem histórico.</td></tr>`;
  return `<div class="cash-history-head"><h2>Caixas anteriores</h2>${more}</div>` +
    `<div class="table-wrap"><table class="tbl cash-history"><thead><tr>${head}</tr></thead><tbody>${body}</tbody></table></div>`;
}

// Draws the cash register screen into "main".
function renderCash(main) {
  const s = openSession();
  const blind = blindClose();
  main.innerHTML = '<section class="cash-screen"><div class="page-head"><h1>Caixa</h1></div>' +
    (s ? cashOpenHtml(s, blind) : cashClosedHtml()) + cashHistoryHtml(blind) + '</section>';
  onAction(main.firstElementChild, 'click', {
    openCash: () => openCashSession(main),
    supply: () => withOpenSession((o) => moveForm(o, 'suprimento')),
    bleed: () => withOpenSession((o) => moveForm(o, 'sangria')),
    reportX: () => withOpenSession((o) => openCashReport(o, false)),
    drawer: () => openDrawer('manual'),
    close: () => withOpenSession((o) => closeForm(o)),
    closings: () => go('closings'),
  });
  const field = $('#cash_float', main);
  if (field) field.select();
}

function redrawCash() {
  renderCash($('#main'));
}

// Runs "fn" with the session open now; a screen drawn before another window
// or a reload changed it is just redrawn.
function withOpenSession(fn) {
  const s = openSession();
  if (s) fn(s);
  else redrawCash();
}

function openCashSession(main) {
  // A second click, or a session opened meanwhile, must not open a second drawer.
  if (openSession()) return renderCash(main);
  const float = parseMoney($('#cash_float', main).value);
  db.sessions.push(newCashSession(uid(), float, currentUser ? currentUser.id : '', Date.now()));
  audit('Abriu o caixa');
  save();
  renderCash(main);
  toast('Caixa aberto.');
}
