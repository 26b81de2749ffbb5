// The dialog that sends the day's summary to the owner's chat; the program itself sends nothing.
/* global $, db, esc, toast, openModal, closeModal, titleX, maskPhone, markBad, save, waPhoneOk,
   openWhatsApp */

function dayWhatsAppHtml(text) {
  const phone = String((db.settings && db.settings.ownerPhone) || '');
  return titleX('Enviar resumo do dia') +
    '<p class="muted">Para o WhatsApp do dono (pode ser o seu próprio número). Confira o texto: ' +
    'o WhatsApp abre no navegador e você envia.</p>' +
    `<label>WhatsApp do dono<input id="wa_phone" data-mask="phone" inputmode="tel" value="${esc(maskPhone(phone))}" ` +
    'placeholder="(11) 99999-8888"></label>' +
    `<label>Mensagem<textarea id="wa_text" rows="12">${esc(text)}</textarea></label>` +
    '<label class="check"><input type="checkbox" id="wa_keep" checked> Guardar este número para a próxima vez</label>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Abrir WhatsApp</button></div>';
}

async function dashSendSummary(m) {
  const phoneEl = $('#wa_phone', m);
  const phone = phoneEl.value;
  const text = $('#wa_text', m).value;
  if (!waPhoneOk(phone)) {
    markBad(phoneEl, true);
    phoneEl.focus();
    return toast('Informe o WhatsApp com DDD.', true);
  }
  if (text.trim() === '') return toast('Escreva a mensagem.', true);
  const keep = $('#wa_keep', m).checked;
  if (!(await openWhatsApp(phone, text))) return undefined;
  if (keep && phone !== db.settings.ownerPhone) {
    db.settings.ownerPhone = phone;
    save();
  }
  closeModal();
  toast('Abrimos o WhatsApp no navegador. Confira e envie.');
  return undefined;
}

// Opens the summary dialog with message "text" ready to edit.
function dayWhatsApp(text) {
  const m = openModal(dayWhatsAppHtml(text));
  let busy = false;
  m.onclick = async (ev) => {
    if (ev.target.closest('[data-close]')) return closeModal();
    if (!ev.target.closest('[data-ok]') || busy) return undefined;
    busy = true;
    try {
      await dashSendSummary(m);
    } finally {
      busy = false;
    }
    return undefined;
  };
}
