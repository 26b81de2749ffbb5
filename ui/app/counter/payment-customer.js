// What the payment dialog tells the customer window: the Pix being paid and the thanks.
/* global */

// {code, amount} while the Pix panel shows a payment code, else null.
let customerPay = null;
// {total, change, until} after a finished sale; shown until "until" (ms).
let customerThanks = null;
const THANKS_MS = 9000;

function setCustomerPay(v) {
  customerPay = v || null;
}

function setCustomerThanks(total, change, now) {
  customerThanks = { total, change, until: now + THANKS_MS };
}
