// The customer window: opening it, and the ticker that sends it the
// customer-facing state on the shell's event and a broadcast channel.
/* global $, HOST, invoke, errText, toast, modalOpen, customerStateAt, nextCustomerSeq, customerDue,
   BroadcastChannel, setInterval */

const CUSTOMER_EVENT = 'customer-state';
const CUSTOMER_CHANNEL = 'quenvar-cliente';
const CUSTOMER_TICK_MS = 400;

let customerTicker = null;
let customerChannel = null;
let customerSeq = 0;
const customerLast = { text: '', at: 0 };

// The current message, without seq.
function customerState() {
  return customerStateAt(Date.now(), modalOpen() && !!$('#modal #pay_pix'));
}

function customerBroadcast(msg) {
  try {
    if (!customerChannel && typeof BroadcastChannel === 'function') {
      customerChannel = new BroadcastChannel(CUSTOMER_CHANNEL);
    }
    if (customerChannel) customerChannel.postMessage(msg);
  } catch (e) {
    // No broadcast channel here: the shell's event still carries it.
  }
}

// Adds seq to "state" and sends it on both channels; a missing channel or
// shell, or a failing emit, is ignored.
function customerSend(state) {
  customerSeq = nextCustomerSeq(customerSeq, Date.now());
  const msg = { ...state, seq: customerSeq };
  customerBroadcast(msg);
  if (!HOST) return;
  try {
    Promise.resolve(HOST.emit(CUSTOMER_EVENT, msg)).catch(() => {});
  } catch (e) {
    // The broadcast copy may still arrive; the next tick tries again.
  }
}

// One tick: sends a changed state at once and an unchanged one again after
// CUSTOMER_REPEAT_MS.
function customerTick() {
  let state;
  try {
    state = customerState();
  } catch (e) {
    return;
  }
  const text = JSON.stringify(state);
  const now = Date.now();
  if (!customerDue(text, now, customerLast)) return;
  customerLast.text = text;
  customerLast.at = now;
  customerSend(state);
}

// Menu "Tela do cliente".
async function openCustomerDisplay() {
  if (!customerTicker) customerTicker = setInterval(customerTick, CUSTOMER_TICK_MS);
  if (!invoke) {
    toast('A tela do cliente só abre no programa instalado.', true);
    return;
  }
  try {
    await invoke('open_customer_display');
    toast('Tela do cliente aberta. Arraste para o segundo monitor e dê duplo clique para tela cheia.');
  } catch (e) {
    toast(errText(e), true);
  }
}
