// Holding the cart as a held sale (comanda) and taking it up again, and the table count.
/* global db, cart:writable, emptyCart, resetCartLines, currentUser, uid, audit, save, findClient, toast, esc, openModal,
   closeModal, confirmBox, go, serviceOn, view, redrawPDV, findProduct, saleAvail, negativeStockAllowed, setTimeout */

// Tables configured in "settings": floored, capped at 60; 0 = no tables.
function tablesCount(settings) {
  const n = Math.floor(Number(settings.tablesCount));
  return Number.isFinite(n) && n > 0 ? Math.min(n, 60) : 0;
}

// The held sale of "heldSales" waiting on table "n"; the tab served at the
// counter is cart "c"'s.
function heldOnTable(heldSales, c, n) {
  return heldSales.find((h) => h.table === n && (!c.heldId || h.id !== c.heldId));
}

// The held sale waiting on table "n"; the tab served at the counter is the
// cart's.
function heldOfTable(n) {
  return heldOnTable(db.heldSales, cart, n);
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

// The held-sale record of cart "c" under "id", on table "table" (0 = none).
function heldRecordOf(c, id, table, userId) {
  const held = {
    id, at: c.openedAt || Date.now(), userId, nick: c.nick,
    label: heldLabel(table, c.nick, c.clientId),
    items: c.items.map((i) => ({ id: i.id, qty: i.qty })),
    discountRaw: c.discountRaw, clientId: c.clientId, delivery: !!c.delivery,
    cep: c.cep || '', address: c.address, feeRaw: c.feeRaw, zoneId: c.zoneId,
    delivererId: c.delivererId, dphone: c.dphone, district: c.district,
    service: serviceOn(c, db.settings), cod: !!c.cod,
  };
  if (table) held.table = table;
  return held;
}

// A new held sale of cart "c" on table "table" (0: none), by the operator signed in.
function heldFromCart(c, table) {
  return heldRecordOf(c, uid(), table, currentUser ? currentUser.id : '');
}

function servedTabIndex() {
  return cart.heldId ? db.heldSales.findIndex((h) => h.id === cart.heldId) : -1;
}

// Writes "held" over the stored record of the tab being served, or appends
// it when there is none.
function putHeld(held) {
  const i = servedTabIndex();
  if (i >= 0) db.heldSales[i] = held;
  else db.heldSales.push(held);
}

// Writes the held sale and empties the cart (the chosen client stays). A
// tab taken up again is held again under its own record.
function doSuspend(auto) {
  if (cart.items.length === 0) return;
  let table = cart.table || 0;
  if (table && heldOfTable(table)) {
    table = 0;
    toast('Essa mesa já tem outra comanda: a venda foi guardada sem mesa.', true);
  }
  // A tab keeps the time it was opened through every round it is resumed.
  const old = db.heldSales[servedTabIndex()];
  putHeld(heldRecordOf(cart, old ? old.id : uid(), table, currentUser ? currentUser.id : ''));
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

// Keeps the stored record of the tab being served equal to the cart, so a
// power cut while a round is added loses nothing; it stays marked as in
// service until it is paid or held again. Emptying the cart never deletes
// the tab: the drinks served are owed, so it goes back to waiting with the
// lines last stored ("Excluir comanda" is the one way to delete it).
function keepTabStored() {
  if (!cart.heldId) return;
  const i = servedTabIndex();
  const old = i >= 0 ? db.heldSales[i] : null;
  if (cart.items.length === 0) {
    cart.heldId = '';
    if (old) tabBackToWaiting(old);
    return;
  }
  const held = heldRecordOf(cart, cart.heldId, cart.table || 0, old ? old.userId : (currentUser ? currentUser.id : ''));
  held.inService = true;
  if (old && JSON.stringify(old) === JSON.stringify(held)) return;
  putHeld(held);
  save();
}

// The cart's own lines and table go as "Limpar" takes them, unless the
// cart was already set up for another table meanwhile.
function tabBackToWaiting(h) {
  if ((cart.table || 0) === (h.table || 0)) resetCartLines();
  delete h.inService;
  audit(`Comanda ${h.label} voltou para a espera (carrinho esvaziado)`);
  save();
  toast(`A comanda "${h.label}" voltou para a espera com o que já foi servido. ` +
    'Para apagá-la, use "Excluir comanda".');
  // The held-sales panel shows it again (after the cart being drawn now).
  if (view === 'pdv') setTimeout(() => { if (view === 'pdv' && !cart.heldId) redrawPDV(); }, 0);
}

// The tab being served is paid: its record goes with the sale's save. The
// cart keeps "heldId" until it is emptied, so a sale given back to the cart
// is still the tab.
function closeServedTab() {
  const i = servedTabIndex();
  if (i >= 0) db.heldSales.splice(i, 1);
}

function suspendDialogHtml() {
  const n = tablesCount(db.settings);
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

// Copies held sale "h" into the cart, lines and all, as the tab being
// served; an exchange in progress stays.
function cartFromHeld(h) {
  Object.assign(cart, {
    items: (h.items || []).map((i) => ({ id: i.id, qty: Number(i.qty) || 0 })).filter((i) => i.qty > 0),
    openedAt: Number(h.at) || 0, heldId: h.id,
    nick: h.nick || '', table: h.table || 0, discountRaw: h.discountRaw || '', clientId: h.clientId || '',
    delivery: !!h.delivery, cep: h.cep || '', address: h.address || '', feeRaw: h.feeRaw || '',
    zoneId: h.zoneId || '', delivererId: h.delivererId || '', dphone: h.dphone || '', district: h.district || '',
    cod: !!h.cod, service: typeof h.service === 'boolean' ? h.service : null,
  });
}

// The cart's lines the stock does not cover (the counter's stock less what
// waiting tabs hold), as "3× Cerveja"; none while negative stock is allowed.
function tabShortfall() {
  if (negativeStockAllowed()) return [];
  const out = [];
  for (const i of cart.items) {
    const p = findProduct(i.id);
    const short = p ? i.qty - Math.max(0, saleAvail(p, db.heldSales, cart)) : 0;
    if (short > 0) out.push(`${short}× ${p.name}`);
  }
  return out;
}

// Puts held sale "id" back into the cart, after asking when the cart has
// lines. The record stays stored, marked as in service; a tab the cart was
// serving goes back to waiting.
async function resumeHeld(id) {
  const h = db.heldSales.find((x) => x.id === id);
  if (!h) return;
  if (cart.items.length && !(await confirmBox('O carrinho atual será substituído pela comanda. Continuar?',
    'Continuar'))) return;
  // Another click may have taken it while the question was open.
  if (db.heldSales.indexOf(h) < 0) return;
  keepTabStored();
  const served = db.heldSales[servedTabIndex()];
  if (served && served !== h) delete served.inService;
  cartFromHeld(h);
  h.inService = true;
  audit('Retomou uma comanda');
  save();
  closeModal();
  go('pdv');
  toast('Comanda retomada.');
  // Drinks already served are owed whatever the stock record says: no line
  // is cut, the shortfall is only told.
  const short = tabShortfall();
  if (short.length) {
    toast(`Estoque insuficiente para a comanda: faltam ${short.join(', ')}. Os itens continuam na conta.`, true);
  }
}
