// Opening a customer's chat with a prepared message, through the host.
/* global invoke, toast, errText, digitsOf */

// A number the chat link takes: 10 to 13 digits.
function waPhoneOk(phone) {
  const n = digitsOf(phone).length;
  return n >= 10 && n <= 13;
}

// Opens the chat of "phone" with "text" in the default browser. True when
// the host opened it; otherwise the reason is toasted as an error.
async function openWhatsApp(phone, text) {
  if (!invoke) {
    toast('O WhatsApp abre apenas no aplicativo.', true);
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
