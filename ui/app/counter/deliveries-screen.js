// The deliveries screen: cash with couriers, today per courier, and the list
// of deliveries with their courier, next step, notice, slip and receipt.
/* global markChanged, db, esc, brl, onAction, save, findClient, currentUser, whenText, bizDayStart, deliverySales, todayByCourier,
   deliverers, codByCourier, codTotal, NEXT_STATUS, advanceDelivery, setDeliveryCourier, settleModal,
   showRomaneio, notifyDelivery, deliveryConfig, showReceipt, Date, renderView */

// Screen state: "open" hides the delivered ones, "all" shows them.
let dlvFilter = 'open';

const STATUS_BADGE = { pendente: 'warn', 'em rota': '', entregue: 'ok' };

function deliveriesHeadHtml() {
  const setup = currentUser && (currentUser.role === 'admin' || currentUser.role === 'gerente')
    ? '<button type="button" class="btn" data-action="setup">Bairros e entregadores</button>' : '';
  const opt = (v, label) => `<option value="${v}"${dlvFilter === v ? ' selected' : ''}>${label}</option>`;
  return '<div class="page-head"><h1>Entregas</h1><div class="head-tools">' + setup +
    `<select id="dlv_filter">${opt('open', 'Em aberto')}${opt('all', 'Todas')}</select></div></div>`;
}

function dlvTableHtml(cls, heads, rows) {
  return `<div class="table-wrap"><table class="tbl ${cls}"><thead><tr>${heads}</tr></thead>` +
    `<tbody>${rows.join('')}</tbody></table></div>`;
}

function codCashHtml() {
  const groups = codByCourier();
  if (groups.length === 0) return '';
  const rows = groups.map((g) => {
    const todo = codTotal(g.todo);
    const button = todo > 0 ? `<button type="button" class="btn small primary" data-action="settle" ` +
      `data-name="${esc(g.name)}">Acertar</button>` : '';
    return `<tr><td><b>${esc(g.name)}</b></td><td class="num">${esc(brl(codTotal(g.moving)))}</td>` +
      `<td class="num${todo > 0 ? ' dlv-due' : ''}">${esc(brl(todo))}</td><td class="actions">${button}</td></tr>`;
  });
  return '<h2>Dinheiro com entregadores</h2>' + dlvTableHtml('dlv-cod',
    '<th>Entregador</th><th class="num">Com o entregador</th><th class="num">A acertar</th><th></th>', rows);
}

function todayHtml() {
  const groups = deliverers(db).length > 0 ? todayByCourier(db.sales, bizDayStart(Date.now())) : [];
  if (groups.length === 0) return '';
  const rows = groups.map((g) => `<tr><td>${esc(g.name)}</td><td class="num">${esc(g.count)}</td>` +
    `<td class="num">${esc(brl(g.fees))}</td></tr>`);
  return '<h2>Hoje por entregador</h2>' + dlvTableHtml('dlv-today',
    '<th>Entregador</th><th class="num">Entregas</th><th class="num">Taxas</th>', rows);
}

function codBadgeHtml(s) {
  const d = s.delivery;
  if (!d.cod) return '';
  if (d.settled) return ' <span class="badge ok">cobrado e acertado</span>';
  const change = Number(s.change) || 0;
  return ` <span class="badge warn">cobrar na entrega${change > 0 ? ` · levar troco ${esc(brl(change))}` : ''}</span>`;
}

function courierCellHtml(s) {
  const d = s.delivery;
  const list = deliverers(db);
  if (d.status === 'entregue' || list.length === 0) return esc(d.deliverer || '—');
  const known = list.some((c) => c.id === d.delivererId);
  const gone = d.delivererId && !known ? [{ id: d.delivererId, name: d.deliverer || '' }] : [];
  const options = list.concat(gone).map((c) =>
    `<option value="${esc(c.id)}"${c.id === d.delivererId ? ' selected' : ''}>${esc(c.name)}</option>`).join('');
  return `<select data-courier="${esc(s.id)}"><option value="">—</option>${options}</select>`;
}

function rowButtonsHtml(s) {
  const next = NEXT_STATUS[s.delivery.status];
  const id = esc(s.id);
  return (next ? `<button type="button" class="btn small primary" data-action="next" data-id="${id}">` +
    `${esc(next.label)}</button>` : '') +
    `<button type="button" class="btn small wa" data-action="notify" data-id="${id}" ` +
    'title="Abre o WhatsApp com o aviso pronto para o cliente">Avisar</button>' +
    `<button type="button" class="btn small" data-action="slip" data-id="${id}" ` +
    'title="Impressão para o entregador levar">Romaneio</button>' +
    `<button type="button" class="btn small" data-action="receipt" data-id="${id}">Cupom</button>`;
}

function deliveryRowHtml(s, now) {
  const d = s.delivery;
  const c = s.clientId ? findClient(s.clientId) : null;
  return `<tr data-id="${esc(s.id)}"><td>${esc(s.number)}</td><td>${esc(whenText(Number(s.at) || 0, now, false))}</td>` +
    `<td>${esc(c ? c.name : 'Consumidor')}</td>` +
    `<td>${esc(d.address)}${d.zone ? `<div class="muted">${esc(d.zone)}</div>` : ''}${codBadgeHtml(s)}</td>` +
    `<td>${courierCellHtml(s)}</td><td class="num">${esc(brl(s.total))}</td>` +
    `<td><span class="badge ${STATUS_BADGE[d.status] || ''}">${esc(d.status)}</span></td>` +
    `<td class="actions">${rowButtonsHtml(s)}</td></tr>`;
}

function deliveryListHtml() {
  const list = deliverySales(db.sales, dlvFilter === 'all');
  if (list.length === 0) return '<p class="empty">Nenhuma entrega.</p>';
  const now = Date.now();
  return dlvTableHtml('dlv-list', '<th>#</th><th>Hora</th><th>Cliente</th><th>Endereço</th><th>Entregador</th>' +
    '<th class="num">Total</th><th>Status</th><th class="actions"></th>', list.map((s) => deliveryRowHtml(s, now)));
}

function deliverySale(id) {
  return (db.sales || []).find((s) => s.id === id && s.delivery);
}

function bindDeliveries(root, main) {
  const bySale = (fn) => (el) => {
    const s = deliverySale(el.dataset.id);
    if (s) fn(s);
  };
  onAction(root, 'click', {
    setup: () => deliveryConfig(),
    settle: (el) => settleModal(el.dataset.name, main),
    next: bySale((s) => {
      if (advanceDelivery(s.delivery)) {
        markChanged(s);
        save();
      }
      renderView('deliveries', main);
    }),
    notify: bySale((s) => notifyDelivery(s, main)),
    slip: bySale((s) => showRomaneio(s)),
    receipt: bySale((s) => showReceipt(s)),
  });
  root.addEventListener('change', (ev) => {
    const el = ev.target;
    if (el.id === 'dlv_filter') {
      dlvFilter = el.value === 'all' ? 'all' : 'open';
    } else if (el.dataset.courier) {
      const s = deliverySale(el.dataset.courier);
      if (!s) return;
      setDeliveryCourier(db, s.delivery, el.value);
      markChanged(s);
      save();
    } else {
      return;
    }
    renderView('deliveries', main);
  });
}

// Draws the deliveries screen into "main".
// A delivery still owed (cash with a courier, one not delivered) may be of
// any day: the screen is drawn at once and completed once the older sales
// are in.
function deliveriesHistoryParts() {
  return [{ list: 'sales', from: -Infinity, later: true }];
}

function renderDeliveries(main) {
  main.innerHTML = `<section class="deliveries-screen">${deliveriesHeadHtml()}${codCashHtml()}${todayHtml()}` +
    `${deliveryListHtml()}</section>`;
  bindDeliveries(main.firstElementChild, main);
}
