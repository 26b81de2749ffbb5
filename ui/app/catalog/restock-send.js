// Sending a supplier's order by WhatsApp: the number and text are reviewed, the chat opens in the browser.
/* global $, esc, toast, openModal, closeModal, titleX, markBad, save, audit, digitsOf, maskPhone, waPhoneOk,
   openWhatsApp, restockOrderText */

function restockSendHtml(g) {
  const s = g.supplier;
  const keep = s ? '<label class="restock-check"><input type="checkbox" id="rs_keep"> ' +
    `Guardar este número no cadastro de ${esc(s.name)}</label>` : '';
  return titleX('Enviar pedido' + (s ? ` para ${s.name}` : '')) +
    '<p class="muted">Confira o número e o texto. O WhatsApp abre no navegador e você envia.</p>' +
    '<label>WhatsApp do fornecedor<input id="rs_phone" data-mask="phone" inputmode="tel" ' +
    `placeholder="(11) 99999-8888" value="${esc(s && s.phone ? s.phone : '')}"></label>` +
    `<label>Mensagem<textarea id="rs_text" rows="9">${esc(restockOrderText(g))}</textarea></label>${keep}` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-action="rsOpen">Abrir WhatsApp</button></div>';
}

// Keeps the typed number on the supplier when asked and it is a new one.
function restockKeepPhone(s, phone) {
  if (!s || digitsOf(phone) === digitsOf(s.phone)) return;
  s.phone = maskPhone(phone);
  audit(`Guardou o telefone de ${s.name}`);
  save();
}

// The dialog behind "Enviar no WhatsApp" for group "g"; "redraw" runs after
// the supplier's phone was stored.
function restockSendDialog(g, redraw) {
  const m = openModal(restockSendHtml(g));
  let busy = false;
  m.onclick = async (ev) => {
    if (ev.target.closest('[data-close]')) return closeModal();
    if (!ev.target.closest('[data-action="rsOpen"]') || busy) return;
    const phoneEl = $('#rs_phone', m);
    const phone = phoneEl.value.trim();
    if (!waPhoneOk(phone)) {
      markBad(phoneEl, true);
      return toast('Informe o WhatsApp do fornecedor com DDD.', true);
    }
    const text = $('#rs_text', m).value.trim();
    if (!text) return toast('Escreva a mensagem.', true);
    busy = true;
    const opened = await openWhatsApp(phone, text);
    busy = false;
    if (!opened) return;
    const keep = $('#rs_keep', m);
    const stored = keep && keep.checked && g.supplier && digitsOf(phone) !== digitsOf(g.supplier.phone);
    if (stored) restockKeepPhone(g.supplier, phone);
    closeModal();
    toast('Abrimos o WhatsApp no navegador. Confira e envie.');
    if (stored && redraw) redraw();
  };
}
