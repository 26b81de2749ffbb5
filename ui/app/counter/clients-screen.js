// The clients screen: everyone, the customers who stopped buying, birthdays.
/* global db, cart, esc, brl, onAction, confirmBox, save, clientStatsWalk, clientStatsStep, clientStatsOf, lostClients,
   birthdayClients, birthdayCount, fmtDay, waPhoneOk, clientForm, crmWhatsApp, Date, renderView, historyHolds,
   workInParts, view, historyLaterNote */

// Screen state: the tab, the "lost" threshold in days, the birthday window.
const crm = { tab: 'all', days: 30, when: 'week' };

const CRM_DAYS = [15, 30, 45, 60, 90];
const CRM_WHEN = [['today', 'só hoje'], ['week', 'próximos 7 dias'], ['month', 'próximos 30 dias']];

function crmOptions(pairs, current) {
  return pairs.map(([v, label]) =>
    `<option value="${esc(v)}"${String(v) === String(current) ? ' selected' : ''}>${esc(label)}</option>`).join('');
}

function clientsHeadHtml() {
  let filter = '';
  if (crm.tab === 'lost') {
    filter = '<label class="inline">Sem comprar há <select id="crm_days">' +
      `${crmOptions(CRM_DAYS.map((d) => [d, `${d} dias`]), crm.days)}</select></label>`;
  } else if (crm.tab === 'birthday') {
    filter = `<label class="inline">Mostrar <select id="crm_when">${crmOptions(CRM_WHEN, crm.when)}</select></label>`;
  }
  return `<div class="page-head"><h1>Clientes</h1><div class="head-tools">${filter}` +
    '<button type="button" class="btn primary" data-action="add">+ Novo cliente</button></div></div>';
}

function clientsTabsHtml(counts) {
  const tabs = [['all', 'Todos'], ['lost', 'Sumiram'], ['birthday', 'Aniversariantes']];
  return '<div class="tabs crm-tabs">' + tabs.map(([key, label]) =>
    `<button type="button" class="tab${crm.tab === key ? ' on' : ''}" data-action="tab" data-tab="${esc(key)}">` +
    `${esc(label)} (${esc(counts[key])})</button>`).join('') + '</div>';
}

function contactCell(kind, c) {
  if (!waPhoneOk(c.phone)) return '<td class="muted">sem telefone</td>';
  return `<td><button type="button" class="btn small wa" data-action="wa" data-kind="${esc(kind)}" ` +
    `data-id="${esc(c.id)}">WhatsApp</button></td>`;
}

function tableHtml(heads, rows, empty) {
  if (rows.length === 0) return `<p class="empty">${esc(empty)}</p>`;
  return `<div class="table-wrap"><table class="tbl crm-tbl"><thead><tr>${heads}</tr></thead>` +
    `<tbody>${rows.join('')}</tbody></table></div>`;
}

// While the older sales are still coming, a client without a purchase in
// the page may have one among them.
function clientSalesHeld() {
  return historyHolds(-Infinity, ['sales']);
}

function allClientsHtml(stats, known) {
  const rows = db.clients.map((c) => {
    const f = stats[c.id];
    return `<tr><td><b>${esc(c.name)}</b><div class="muted">${esc(c.doc || '')}</div></td>` +
      `<td>${esc(c.phone || '')}</td><td>${f ? esc(fmtDay(f.last)) : known ? '—' : '…'}</td>` +
      `<td class="actions"><button type="button" class="btn small" data-action="edit" data-id="${esc(c.id)}">Editar</button>` +
      `<button type="button" class="btn small danger" data-action="remove" data-id="${esc(c.id)}">Excluir</button></td></tr>`;
  });
  return tableHtml('<th>Cliente</th><th>Telefone</th><th>Última compra</th><th class="actions"></th>', rows,
    'Nenhum cliente cadastrado.');
}

function lostClientsHtml(list) {
  const rows = list.map(({ client: c, stats: f, ago }) =>
    `<tr><td><b>${esc(c.name)}</b><div class="muted">${esc(c.phone || '')}</div></td>` +
    `<td>${esc(fmtDay(f.last))}<div class="muted">há ${esc(ago)} dias</div></td>` +
    `<td class="num">${esc(f.n)}</td><td class="num">${esc(brl(f.total))}</td>${contactCell('lost', c)}</tr>`);
  return `<p class="note">Clientes que já compraram, mas não voltam há <b>${esc(crm.days)} dias</b> ou mais. ` +
    'Quem mais gastou aparece primeiro. Mostra só clientes que foram escolhidos na venda.</p>' +
    tableHtml('<th>Cliente</th><th>Última compra</th><th class="num">Compras</th><th class="num">Total gasto</th><th></th>',
      rows, 'Nenhum cliente sumido nesse período.');
}

function birthdayWhen(days) {
  if (days === 0) return '<b class="crm-today">hoje!</b>';
  return days === 1 ? 'amanhã' : `em ${esc(days)} dias`;
}

function birthdayClientsHtml(list, withDate) {
  const rows = list.map(({ client: c, days }) => {
    const [, mm, dd] = c.birth.split('-');
    return `<tr><td><b>${esc(c.name)}</b></td><td>${esc(`${dd}/${mm}`)} · ${birthdayWhen(days)}</td>` +
      `${contactCell('birthday', c)}</tr>`;
  });
  const count = withDate ? `${withDate} cliente(s) com data cadastrada.` : 'Nenhum cliente tem data cadastrada ainda.';
  return '<p class="note">Preencha a <b>data de aniversário</b> no cadastro do cliente (Editar). ' +
    `${esc(count)}</p>` +
    tableHtml('<th>Cliente</th><th>Aniversário</th><th></th>', rows, 'Nenhum aniversariante nesse período.');
}

// "known": whether the figures cover every sale.
function clientsBodyHtml(stats, lost, birthdays, now, known) {
  // Who stopped buying is known once every older sale is in.
  if (crm.tab === 'lost' && !known) return '';
  if (crm.tab === 'lost') return lostClientsHtml(lost);
  if (crm.tab === 'birthday') return birthdayClientsHtml(birthdays, birthdayCount(db.clients, now));
  return allClientsHtml(stats, known);
}

async function removeClient(c, main) {
  if (!c) return;
  if (!(await confirmBox(`Excluir cliente "${c.name}"?`, 'Excluir'))) return;
  db.clients = db.clients.filter((x) => x !== c);
  // The cart in progress must not keep pointing at a client that is gone.
  if (cart.clientId === c.id) cart.clientId = '';
  save();
  renderView('clients', main);
}

function bindClients(root, main) {
  const byId = (id) => db.clients.find((c) => c.id === id);
  onAction(root, 'click', {
    add: () => clientForm(),
    edit: (el) => clientForm(byId(el.dataset.id)),
    remove: (el) => removeClient(byId(el.dataset.id), main),
    wa: (el) => crmWhatsApp(el.dataset.kind, byId(el.dataset.id)),
    tab: (el) => {
      crm.tab = el.dataset.tab;
      renderView('clients', main);
    },
  });
  root.addEventListener('change', (ev) => {
    if (ev.target.id === 'crm_days') crm.days = Number(ev.target.value) || 30;
    else if (ev.target.id === 'crm_when') crm.when = ev.target.value;
    else return;
    renderView('clients', main);
  });
}

// A client's purchases reach back over the whole history: the list is
// drawn at once and its figures completed once the older sales are in.
function clientsHistoryParts() {
  return [{ list: 'sales', from: -Infinity, later: true }];
}

// The figures of the screen on show: the walk over the sales that gathers
// them (in parts, at a big store), its parts and the section drawn. A
// redraw of that same section (a tab, a filter, a client edited) keeps
// figures that still match the sales; any other draw gathers them again.
let crmFigures = null;

function renderClients(main) {
  const sales = Array.isArray(db.sales) ? db.sales : [];
  let f = crmFigures;
  if (!f || main.firstElementChild !== f.drawn || !(f.walk.done ? clientStatsOf(f.walk, sales) : f.walk.sales === sales)) {
    if (f) f.parts.stop();
    const walk = clientStatsWalk(sales);
    const mine = { walk, drawn: null, parts: null };
    f = crmFigures = mine;
    mine.parts = workInParts((until) => clientStatsStep(walk, until), () => {
      if (crmFigures === mine && view === 'clients' && main.firstElementChild === mine.drawn) renderView('clients', main);
    });
  }
  drawClients(main, f.walk.done ? f.walk.stats : null);
  f.drawn = main.firstElementChild;
  // The note that the figures are still coming (renderView's own while
  // older sales are).
  if (!f.walk.done && clientSalesHeld()) historyLaterNote(main);
}

// The screen with the figures "stats"; null while they are being gathered:
// as while the older sales are still coming, no purchase is told.
function drawClients(main, stats) {
  const now = Date.now();
  const known = !!stats && clientSalesHeld();
  const lost = stats ? lostClients(db.clients, stats, crm.days, now) : [];
  const birthdays = birthdayClients(db.clients, crm.when, now);
  const counts = { all: db.clients.length, lost: known ? lost.length : '…', birthday: birthdays.length };
  main.innerHTML = `<section class="clients-screen">${clientsHeadHtml()}${clientsTabsHtml(counts)}` +
    `${clientsBodyHtml(stats || {}, lost, birthdays, now, known)}</section>`;
  bindClients(main.firstElementChild, main);
}
