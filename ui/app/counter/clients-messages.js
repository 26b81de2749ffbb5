// The ready chat messages for birthdays and lost customers, and their dialog.
/* global db, esc, firstName, waPhoneOk, openWhatsApp, openModal, closeModal, titleX, toast, $ */

// The message of "kind" ("birthday" or "lost") for client "c".
function crmMessage(kind, c) {
  const store = (db.settings && String(db.settings.storeName || '').trim()) || 'nossa loja';
  const name = firstName(c && c.name);
  if (kind === 'birthday') {
    return `Parabéns, ${name}! 🎉 Toda a equipe da ${store} deseja um dia muito especial para você.`;
  }
  return `Olá, ${name}! Aqui é da ${store}. Faz um tempinho que você não passa por aqui e sentimos sua falta. ` +
    'Quando puder, apareça para conferir as novidades!';
}

function crmDialogHtml(kind, c) {
  return titleX(`Mensagem para ${firstName(c.name)}`) +
    '<p class="muted">Confira ou edite o texto. O WhatsApp abre no navegador e você envia.</p>' +
    `<textarea id="crm_text" rows="5">${esc(crmMessage(kind, c))}</textarea>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-action="crmSend">Abrir WhatsApp</button></div>';
}

// The message dialog for client "c"; the operator reviews the text and the
// chat opens in the browser.
function crmWhatsApp(kind, c) {
  if (!c || !waPhoneOk(c.phone)) {
    toast('Este cliente não tem telefone válido cadastrado (DDD + número).', true);
    return;
  }
  const m = openModal(crmDialogHtml(kind, c));
  let busy = false;
  m.onclick = async (ev) => {
    if (ev.target.closest('[data-close]')) return closeModal();
    if (!ev.target.closest('[data-action="crmSend"]') || busy) return;
    const text = $('#crm_text', m).value.trim();
    if (!text) return toast('Escreva a mensagem.', true);
    busy = true;
    const opened = await openWhatsApp(c.phone, text);
    busy = false;
    if (!opened) return;
    closeModal();
    toast('Abrimos o WhatsApp no navegador. Confira e envie.');
  };
}
