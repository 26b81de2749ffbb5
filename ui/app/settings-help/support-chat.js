// The maker's support chat, opened with a ready message.
/* global db, invoke, toast, errText, hostVersion, HELP_SUPPORT, window */

function supportMessage(version) {
  const store = String((db && db.settings && db.settings.storeName) || '').trim();
  const lines = ['Olá! Preciso de ajuda com o Quenvar.', `Loja: ${store || '—'}`];
  if (version) lines.push(`Versão: ${version}`);
  return lines.join('\n');
}

async function openSupport() {
  const text = supportMessage(await hostVersion());
  if (!invoke) {
    window.open(`${HELP_SUPPORT.whatsappUrl}?text=${encodeURIComponent(text)}`, '_blank');
    return;
  }
  try {
    await invoke('open_support_chat', { text });
    toast('Abrimos o WhatsApp do suporte no navegador. Confira a mensagem e envie.');
  } catch (e) {
    toast(errText(e), true);
  }
}
