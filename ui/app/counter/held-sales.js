// Holding the cart as a held sale (comanda) and taking it up again, and the table count.
/* global db, cart:writable, emptyCart, currentUser, uid, audit, save, findClient, toast, esc, openModal,
   closeModal, confirmBox, go, serviceOn, view, redrawPDV, setQty, qtyOf */

// Tables configured: floored, capped at 60; 0 = no tables.
function tablesCount() {
  const n = Math.floor(Number(db.settings.tablesCount));
  return Number.isFinite(n) && n > 0 ? Math.min(n, 60) : 0;
}

function heldOfTable(n) {
  return db.heldSales.find((h) => h.table === n);
}

function tableLabel(n, nick) {
  return `Mesa ${n}` + (nick ? ` · ${nick}` : '');
}

function heldLabel(table, nick, clientId) {
  if (table) return tableLabel(table, nick);
  if (nick) return nick;
  const c = clientId ? findClient(clientId) : null;
  return c ? c.name : 'Consumidor final';
}

// The held sale of cart "c" on table "table" (0: none).
function heldFromCart(c, table) {
  // A tab keeps the time it was opened through every round it is resumed.
  const held = {
    id: uid(), at: c.openedAt || Date.now(), userId: currentUser ? currentUser.id : '', nick: c.nick,
    label: heldLabel(table, c.nick, c.clientId),
    items: c.items.map((i) => ({ id: i.id, qty: i.qty })),
    discountRaw: c.discountRaw, clientId: c.clientId, delivery: !!c.delivery,
    address: c.address, feeRaw: c.feeRaw, zoneId: c.zoneId,
    delivererId: c.delivererId, dphone: c.dphone, district: c.district,
    service: serviceOn(c), cod: !!c.cod,
  };
  if (table) held.table = table;
  return held;
}

// Writes the held sale and empties the cart (the chosen client stays).
function doSuspend(auto) {
  if (cart.items.length === 0) return;
  let table = cart.table || 0;
  if (table && heldOfTable(table)) {
    table = 0;
    toast('Essa mesa já tem outra comanda: a venda foi guardada sem mesa.', true);
  }
  db.heldSales.push(heldFromCart(cart, table));
  audit(auto ? 'Venda em andamento guardada como comanda (tela bloqueada)' : 'Suspendeu uma comanda');
  save();
  const clientId = cart.clientId;
  cart = emptyCart();
  cart.clientId = clientId;
  if (!auto) {
    // The whole sales screen: its delivery box and held-sales panel follow the emptied cart.
    if (view === 'pdv') redrawPDV();
    toast('Venda suspensa (comanda salva).');
  }
}

function suspendDialogHtml() {
  const n = tablesCount();
  const free = [];
  for (let t = 1; t <= n; t++) if (!heldOfTable(t) || t === cart.table) free.push(t);
  if (cart.table && !free.includes(cart.table)) free.push(cart.table);
  const options = free.map((t) =>
    `<option value="${esc(t)}"${t === cart.table ? ' selected' : ''}>Mesa ${esc(t)}</option>`).join('');
  const tableField = n ? `<label>Mesa<select id="hs_table"><option value="0">Sem mesa</option>${options}</select></label>` : '';
  return '<h2>Suspender venda</h2>' +
    `<p>${n ? 'Escolha a mesa e, se quiser, um nome para reconhecer a comanda.'
      : 'Dê um nome para reconhecer essa comanda depois (opcional).'}</p>` +
    tableField +
    `<label>${n ? 'Nome (opcional)' : 'Nome ou mesa'}<input id="hs_nick" data-max="40" ` +
    `placeholder="${n ? 'Ex.: João · aniversário' : 'Ex.: Mesa 3'}" value="${esc(cart.nick)}"></label>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Suspender</button></div>';
}

// Holds the cart: at once for the screen lock ("auto"), else after asking
// for a table and a name.
function suspendSale(auto) {
  if (cart.items.length === 0) return;
  if (auto) {
    cart.exchange = null;
    doSuspend(true);
    return;
  }
  if (cart.exchange) {
    toast('Conclua ou cancele a troca antes de suspender a venda.', true);
    return;
  }
  const m = openModal(suspendDialogHtml());
  const nick = m.querySelector('#hs_nick');
  nick.select();
  const confirm = () => {
    const sel = m.querySelector('#hs_table');
    cart.nick = nick.value.trim();
    cart.table = sel ? Number(sel.value) || 0 : 0;
    closeModal();
    doSuspend(false);
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) confirm();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target === nick) confirm();
  };
}

// Copies held sale "h" into the cart, its lines left out; an exchange in
// progress stays. Returns the lines, to be added under the stock rule.
function cartFromHeld(h) {
  Object.assign(cart, {
    items: [], openedAt: Number(h.at) || 0,
    nick: h.nick || '', table: h.table || 0, discountRaw: h.discountRaw || '', clientId: h.clientId || '',
    delivery: !!h.delivery, address: h.address || '', feeRaw: h.feeRaw || '', zoneId: h.zoneId || '',
    delivererId: h.delivererId || '', dphone: h.dphone || '', district: h.district || '', cod: !!h.cod,
    service: typeof h.service === 'boolean' ? h.service : null,
  });
  return (h.items || []).map((i) => ({ id: i.id, qty: Number(i.qty) || 0 })).filter((i) => i.qty > 0);
}

// Puts held sale "id" back into the cart, after asking when the cart has lines.
async function resumeHeld(id) {
  const h = db.heldSales.find((x) => x.id === id);
  if (!h) return;
  if (cart.items.length && !(await confirmBox('O carrinho atual será substituído pela comanda. Continuar?',
    'Continuar'))) return;
  // Another click may have taken it while the question was open.
  const i = db.heldSales.indexOf(h);
  if (i < 0) return;
  const lines = cartFromHeld(h);
  db.heldSales.splice(i, 1);
  audit('Retomou uma comanda');
  save();
  closeModal();
  go('pdv');
  toast('Comanda retomada.');
  // Stock sold since the tab was held is gone: each line goes through the
  // same check as a line added by hand.
  for (const l of lines) setQty(l.id, qtyOf(l.id) + l.qty);
}
