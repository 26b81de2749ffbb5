// Chat links: the host opens the click-to-chat page with a ready message.
/* global invoke, errText, toast, phoneDigits */

// True when "phone" is DDD + number, maybe with 55 or a trunk zero in front.
function waPhoneOk(phone) {
  const n = phoneDigits(phone).length;
  return n >= 10 && n <= 11;
}

// Opens the chat with "text" for "phone" in the default browser. True when
// it opened; otherwise the host's text is shown as an error toast.
async function openWhatsApp(phone, text) {
  if (!invoke) {
    toast('O WhatsApp só abre pelo programa instalado no computador.', true);
    return false;
  }
  try {
    await invoke('open_customer_chat', { phone: String(phone ?? ''), text: String(text ?? '') });
    return true;
  } catch (e) {
    toast(errText(e), true);
    return false;
  }
}
