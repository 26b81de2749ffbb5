// Sending a receipt to the customer's chat, asking for the number when the
// sale has none.
/* global $, esc, findClient, openModal, titleX, toast, save, maskPhone, waPhoneOk, openWhatsApp,
   receiptText, showReceipt, closeReceipt */

const RC_CHAT_SENT = 'Abrimos o WhatsApp no navegador. Confira a mensagem e envie.';

function receiptClient(sale) {
  return sale.clientId ? findClient(sale.clientId) || null : null;
}

function chatAskHtml(client, typed) {
  const why = client ? `${client.name} não tem telefone cadastrado.` : 'A venda não tem cliente.';
  const keep = client ? '<label class="rc-check"><input type="checkbox" id="rc_keep" checked> ' +
    `${esc(`Guardar este número no cadastro de ${client.name}`)}</label>` : '';
  return titleX('Enviar comprovante por WhatsApp') +
    `<p>${esc(why)} Digite o número do cliente com DDD.</p>` +
    '<label>WhatsApp do cliente<input id="rc_phone" data-mask="phone" inputmode="tel" ' +
    `placeholder="(11) 99999-8888" value="${esc(typed)}"></label>${keep}` +
    '<div class="modal-actions"><button type="button" class="btn" data-action="rcBack">Voltar</button>' +
    '<button type="button" class="btn primary" data-action="rcOpen">Abrir WhatsApp</button></div>';
}

// Opens the chat with the number typed; on success keeps it in the client's
// record when asked and goes back to the receipt.
async function chatAskSend(m, sale, isNew, client) {
  const field = $('#rc_phone', m);
  const typed = field.value.trim();
  if (!waPhoneOk(typed)) {
    field.classList.add('bad');
    field.focus();
    toast('Digite DDD + número, por exemplo (11) 99999-8888.', true);
    return;
  }
  const button = $('[data-action="rcOpen"]', m);
  button.disabled = true;
  const opened = await openWhatsApp(typed, receiptText(sale));
  button.disabled = false;
  if (!opened) return;
  const keep = $('#rc_keep', m);
  // Looked up again: the document may have been reloaded meanwhile.
  const record = client && keep && keep.checked ? findClient(client.id) : null;
  if (record) {
    record.phone = typed;
    save();
  }
  toast(RC_CHAT_SENT);
  showReceipt(sale, isNew);
}

function chatAsk(sale, isNew, client) {
  const known = sale.delivery && sale.delivery.phone ? maskPhone(sale.delivery.phone) : '';
  const m = openModal(chatAskHtml(client, known));
  const send = () => chatAskSend(m, sale, isNew, client);
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action], [data-close]');
    if (!el) return;
    if (el.dataset.action === 'rcOpen') send();
    else if (el.dataset.action === 'rcBack') showReceipt(sale, isNew);
    else if (el.hasAttribute('data-close')) closeReceipt();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target.id === 'rc_phone') {
      ev.preventDefault();
      send();
    }
  };
}

// Sends the receipt text of "sale" to its client's chat.
async function sendReceiptWhatsApp(sale, isNew = false) {
  const client = receiptClient(sale);
  if (client && waPhoneOk(client.phone)) {
    if (await openWhatsApp(client.phone, receiptText(sale))) toast(RC_CHAT_SENT);
    return;
  }
  chatAsk(sale, isNew, client);
}
