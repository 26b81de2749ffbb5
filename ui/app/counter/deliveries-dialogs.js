// Dialogs of the deliveries screen: settling a courier's cash, the delivery
// slip and the notice to the customer.
/* global markChanged, $, db, esc, brl, toast, openModal, closeModal, titleX, inputMoney, parseMoney, markBad, audit, save,
   currentUser, codOwed, codToSettle, settleDeliveries, settleAuditText, settleDiffText, renderView,
   romaneioHtml, escposRomaneio, printThermal, printReceipt, waPhoneOk, openWhatsApp, deliveryPhone,
   deliveryMessage, Date */

function settleRowHtml(s, i) {
  return `<label class="dlv-settle-row"><input type="checkbox" data-sale="${i}" checked>` +
    `<span>${esc(`#${s.number} · ${s.delivery.address}`)}</span><b>${esc(brl(codOwed(s)))}</b></label>`;
}

function settleHtml(name, list) {
  const total = list.reduce((t, s) => t + codOwed(s), 0);
  return titleX(`Acerto com ${name}`) +
    '<p>Marque as entregas que ele está acertando agora e confira o dinheiro que ele trouxe.</p>' +
    `<div class="dlv-settle">${list.map(settleRowHtml).join('')}</div>` +
    `<p class="dlv-settle-sum">Dinheiro a receber <b id="st_owed">${esc(brl(total))}</b></p>` +
    '<label>Valor que ele entregou (R$)<input id="st_got" data-money inputmode="numeric" ' +
    `value="${esc(inputMoney(total))}"></label><p id="st_diff" class="hint err"></p>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" id="st_ok">Registrar acerto</button></div>';
}

// Opens the settlement of courier "name"; "main" is redrawn after it.
function settleModal(name, main) {
  const list = codToSettle(name);
  if (list.length === 0) {
    toast('Nenhuma entrega concluída para acertar.', true);
    return;
  }
  const m = openModal(settleHtml(name, list));
  let typed = false;
  const boxes = [...m.querySelectorAll('[data-sale]')];
  const ticked = () => list.filter((s, i) => boxes[i].checked);
  const update = () => {
    const owed = ticked().reduce((t, s) => t + codOwed(s), 0);
    if (!typed) $('#st_got', m).value = inputMoney(owed);
    $('#st_owed', m).textContent = brl(owed);
    $('#st_diff', m).textContent = settleDiffText(owed, parseMoney($('#st_got', m).value));
    $('#st_ok', m).disabled = ticked().length === 0;
  };
  m.onchange = (ev) => {
    if (ev.target.dataset.sale) update();
  };
  m.oninput = (ev) => {
    if (ev.target.id !== 'st_got') return;
    typed = true;
    update();
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('#st_ok')) registerSettlement(name, ticked(), parseMoney($('#st_got', m).value), main);
  };
  update();
}

function registerSettlement(name, sales, got, main) {
  if (sales.length === 0) return;
  const r = settleDeliveries(sales, got, currentUser ? currentUser.id : '', Date.now());
  sales.forEach(markChanged);
  audit(settleAuditText(name, sales.length, r));
  save();
  closeModal();
  renderView('deliveries', main);
  if (r.diff === 0) toast('Acerto registrado.');
  else toast(`Acerto registrado com diferença de ${brl(r.diff)}.`, r.diff < 0);
}

// The slip of delivery "sale" with its thermal and paper buttons.
function showRomaneio(sale) {
  const m = openModal(titleX(`Romaneio da entrega #${sale.number}`) +
    `<div class="receipt-view">${romaneioHtml(sale)}</div>` +
    '<div class="modal-actions"><button type="button" class="btn" data-slip="thermal">Térmica</button>' +
    '<button type="button" class="btn primary" data-slip="print">Imprimir</button></div>');
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-slip], [data-close]');
    if (!el) return;
    if (el.hasAttribute('data-close')) closeModal();
    else if (el.dataset.slip === 'thermal') printThermal(escposRomaneio(sale));
    else printReceipt(romaneioHtml(sale));
  };
}

// Opens the chat with the notice for "sale"; without a usable phone, asks
// for one first and keeps it in the delivery.
function notifyDelivery(sale, main) {
  const phone = deliveryPhone(sale);
  if (waPhoneOk(phone)) {
    openWhatsApp(phone, deliveryMessage(sale, db.settings));
    return;
  }
  const m = openModal(titleX('Avisar o cliente') +
    '<p>Esta entrega não tem WhatsApp do cliente. Digite o número com DDD (ele fica guardado na entrega).</p>' +
    '<label>WhatsApp do cliente<input id="nt_phone" data-mask="phone" inputmode="tel" ' +
    'placeholder="(11) 99999-8888"></label>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" id="nt_ok">Abrir WhatsApp</button></div>');
  const send = async () => {
    const field = $('#nt_phone', m);
    const value = field.value.trim();
    if (!waPhoneOk(value)) {
      markBad(field, true);
      field.focus();
      toast('Digite DDD + número, por exemplo (11) 99999-8888.', true);
      return;
    }
    if (!(await openWhatsApp(value, deliveryMessage(sale, db.settings)))) return;
    sale.delivery.phone = value;
    markChanged(sale);
    save();
    closeModal();
    renderView('deliveries', main);
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('#nt_ok')) send();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target.id === 'nt_phone') send();
  };
}
