// The tables screen: the map of tables, opening one, and the dialog of an occupied table.
/* global $, db, cart, esc, brl, toast, openModal, closeModal, confirmBox, titleX, onAction, go, goAnchor,
   audit, save, view, currentUser, tablesCount, heldOfTable, tableLabel, heldOwed, heldUnits,
   tablesSummary, tableCard, transferTargets, resumeHeld, heldWaiting, setReadTaker, takeCounterRead, modalOpen,
   Date */

function tablesNoneHtml() {
  const admin = !!currentUser && currentUser.role === 'admin';
  const how = admin
    ? '<p>Informe a quantidade em <b>Ajustes → Mesas</b>.</p>' +
      '<button type="button" class="btn primary" data-action="configTables">Configurar mesas</button>'
    : '<p>Peça ao administrador para informar a quantidade em Ajustes.</p>';
  return '<div class="page-head"><h1>Mesas</h1></div>' +
    `<div class="tables-none card"><p><b>Nenhuma mesa configurada.</b></p>${how}</div>`;
}

function tablesSummaryText(s) {
  return `${s.occupied} ocupada(s) de ${s.top} · em aberto ${brl(s.amount)}` +
    (s.loose ? ` · ${s.loose} comanda(s) sem mesa (F9 no PDV)` : '');
}

function itemsText(units) {
  return `${units} ${units === 1 ? 'item' : 'itens'}`;
}

function tableCardInner(c) {
  const name = `<span class="tc-name">${esc(`Mesa ${c.n}`)}</span>`;
  if (c.kind === 'free') return name + '<span class="tc-state">Livre</span>';
  const total = `<span class="tc-total">${esc(brl(c.total))}</span>`;
  if (c.kind === 'counter') return name + total + '<span class="tc-state">Em atendimento no PDV</span>';
  return name + total + `<span class="tc-info">${esc(`${itemsText(c.units)} · ${c.age}`)}</span>` +
    (c.nick ? `<span class="tc-nick">${esc(c.nick)}</span>` : '');
}

function tableCardHtml(c) {
  const cls = ['table-card', c.kind, c.cls || ''].filter(Boolean).join(' ');
  return `<button type="button" class="${esc(cls)}" data-action="table" data-table="${esc(c.n)}">` +
    `${tableCardInner(c)}</button>`;
}

function tablesMapHtml() {
  const s = tablesSummary(db, cart, currentUser);
  const now = Date.now();
  const cards = [];
  for (let n = 1; n <= s.top; n++) cards.push(tableCardHtml(tableCard(db, cart, currentUser, n, now)));
  return '<div class="page-head"><h1>Mesas</h1>' +
    `<span class="tables-summary muted">${esc(tablesSummaryText(s))}</span></div>` +
    `<div class="tables-map">${cards.join('')}</div>`;
}

// Draws the tables screen into "main" and binds it.
function renderTables(main) {
  const none = tablesCount(db.settings) === 0 && !heldWaiting(db.heldSales, cart).some((h) => h.table) && !cart.table;
  main.innerHTML = `<div class="tables-screen">${none ? tablesNoneHtml() : tablesMapHtml()}</div>`;
  // A code read here is a product sold at the counter, as the tables are.
  setReadTaker((code) => {
    if (modalOpen()) closeModal();
    go('pdv');
    takeCounterRead(code, null);
  });
  onAction(main.firstElementChild, 'click', {
    configTables: () => goAnchor('settings', 's_tables'),
    table: (el) => onTableClick(Number(el.dataset.table)),
  });
}

function redrawTables() {
  if (view === 'tables') renderTables($('#main'));
}

// A free table goes to the counter, when the counter has nothing under way.
function openTable(n) {
  if (cart.items.length) {
    toast('Há uma venda em andamento no PDV. Finalize ou suspenda antes de abrir uma mesa.', true);
    return;
  }
  cart.table = n;
  cart.nick = '';
  cart.openedAt = Date.now();
  audit(`Abriu a mesa ${n}`);
  save();
  go('pdv');
  toast(`Mesa ${n} aberta. Lance os itens e use F8 para guardar.`);
}

function onTableClick(n) {
  if (!n) return;
  if (cart.table === n && !heldOfTable(n)) go('pdv');
  else if (heldOfTable(n)) tableActions(n);
  else openTable(n);
}

function tableDialogHtml(n, h) {
  const targets = transferTargets(db, cart, n);
  const move = targets.length
    ? '<label>Transferir para<select id="tb_move"><option value="">Escolha a mesa</option>' +
      targets.map((k) => `<option value="${esc(k)}">${esc(`Mesa ${k}`)}</option>`).join('') + '</select></label>'
    : '';
  return titleX(tableLabel(n, h.nick)) +
    `<p>${esc(`${heldUnits(h)} item(ns) · ${brl(heldOwed(h, db.settings))}. Retome para lançar mais itens ou fechar a conta.`)}</p>` +
    '<div class="table-dialog">' +
    '<button type="button" class="btn primary" data-action="resume">Retomar (lançar itens / fechar a conta)</button>' +
    move +
    '<button type="button" class="btn danger" data-action="remove">Excluir comanda</button></div>';
}

// The dialog of occupied table "n": resume, move to a free table, delete.
function tableActions(n) {
  const h = heldOfTable(n);
  if (!h) return;
  const m = openModal(tableDialogHtml(n, h));
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action], [data-close]');
    if (!el) return;
    if (el.hasAttribute('data-close')) closeModal();
    else if (el.dataset.action === 'resume') resumeHeld(h.id);
    else if (el.dataset.action === 'remove') removeTableHeld(n);
  };
  m.onchange = (ev) => {
    if (ev.target.id === 'tb_move' && ev.target.value) transferTable(n, Number(ev.target.value));
  };
}

// Moves the held sale of table "n" to table "k", when "k" is still free.
function transferTable(n, k) {
  const h = heldOfTable(n);
  if (!h) return;
  if (!transferTargets(db, cart, n).includes(k)) {
    toast(`A mesa ${k} não está mais livre. Escolha outra.`, true);
    tableActions(n);
    return;
  }
  h.table = k;
  h.label = tableLabel(k, h.nick);
  audit(`Transferiu a mesa ${n} para a mesa ${k}`);
  save();
  closeModal();
  redrawTables();
  toast(`Comanda transferida para a mesa ${k}.`);
}

async function removeTableHeld(n) {
  const h = heldOfTable(n);
  if (!h) return;
  const ok = await confirmBox(`Excluir a comanda da mesa ${n} (${heldUnits(h)} item(ns))? Isso não pode ser desfeito.`,
    'Excluir');
  const i = db.heldSales.indexOf(h);
  if (!ok || i < 0) return;
  db.heldSales.splice(i, 1);
  audit(`Excluiu a comanda da mesa ${n}`);
  save();
  redrawTables();
}
