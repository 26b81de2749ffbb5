// The delivery box of the sales screen: postal code, zone and fee, address,
// chat phone, courier and cash on delivery, all kept in the cart.
/* global $, db, cart, esc, brl, inputMoney, digitsOf, maskCep, maskPhone, cepAuto, cepRemember, findClient, zones,
   deliverers, zoneForDistrict, drawCart */

// The last hint worth keeping across redraws, for the code and address it
// was written for.
let dlvHint = { key: null, text: '' };

function dlvHintKey() {
  return `${cart.cep || ''}\u0001${cart.address || ''}`;
}

function keepHint(text) {
  dlvHint = { key: dlvHintKey(), text };
}

function shownHint() {
  return dlvHint.key === dlvHintKey() ? dlvHint.text : '';
}

function optionsHtml(list, chosen, label) {
  return '<option value="">—</option>' + list.map((x) =>
    `<option value="${esc(x.id)}"${x.id === chosen ? ' selected' : ''}>${esc(label(x))}</option>`).join('');
}

function zoneSelectHtml() {
  if (zones(db).length === 0) return '';
  return '<label>Bairro (a taxa entra sozinha)<select id="dl_zone">' +
    optionsHtml(zones(db), cart.zoneId, (z) => `${z.name} — ${brl(z.fee)}`) + '</select></label>';
}

function courierSelectHtml() {
  if (deliverers(db).length === 0) return '';
  return '<label>Entregador (pode escolher depois)<select id="dl_courier">' +
    optionsHtml(deliverers(db), cart.delivererId, (c) => c.name) + '</select></label>';
}

// The postal code has no length cap: maskCep keeps 8 digits, and a cap
// would cut a pasted "01.310-100" before its digits are taken.
function deliveryFieldsHtml() {
  return '<label>CEP (preenche rua e bairro)<input id="dl_cep" inputmode="numeric" ' +
    `value="${esc(cart.cep || '')}"></label><div id="dl_cep_hint" class="hint">${esc(shownHint())}</div>` +
    zoneSelectHtml() +
    `<label>Endereço de entrega (rua e número)<input id="dl_address" value="${esc(cart.address)}"></label>` +
    '<label>WhatsApp do cliente (para avisar a entrega)<input id="dl_phone" data-mask="phone" ' +
    `inputmode="tel" value="${esc(cart.dphone)}"></label>` +
    `<label>Taxa de entrega (R$)<input id="dl_fee" data-money inputmode="numeric" value="${esc(cart.feeRaw)}"></label>` +
    courierSelectHtml() +
    '<label class="pdv-check" title="O entregador recebe do cliente na porta. No pagamento, digite com quanto ' +
    `o cliente vai pagar para saber o troco."><input type="checkbox" id="dl_cod"${cart.cod ? ' checked' : ''}> ` +
    'Cobrar na entrega</label>';
}

// Markup of the box; the sales screen places it while "Entrega" is ticked.
function deliveryBoxHtml() {
  return `<div class="dlv-box">${deliveryFieldsHtml()}</div>`;
}

// Sets the cart's zone to "z" (or none) with its fee, and shows both.
function applyZone(z, clearFee) {
  if (z) {
    cart.zoneId = z.id;
    cart.feeRaw = inputMoney(z.fee);
  } else {
    cart.zoneId = '';
    if (clearFee) cart.feeRaw = '';
  }
  const sel = $('#dl_zone');
  if (sel) sel.value = cart.zoneId;
  const fee = $('#dl_fee');
  if (fee) fee.value = cart.feeRaw;
  drawCart();
}

// What a postal code put into the cart (a look-up's answer or the client's
// record), so that a changed code takes it out again:
// {cart, digits, district, zoneId, feeRaw}.
let dlvFilled = null;

function fillNote(digits, zone) {
  dlvFilled = { cart, digits, district: cart.district, zoneId: zone ? zone.id : '', feeRaw: cart.feeRaw };
}

// The code in the box is no longer the one that filled the district: the
// district goes, and so do the zone and fee it brought while they stand.
function dropStaleFill(digits) {
  const f = dlvFilled;
  if (!f || f.digits === digits) return;
  dlvFilled = null;
  if (f.cart !== cart) return;
  if (cart.district === f.district) cart.district = '';
  if (f.zoneId && cart.zoneId === f.zoneId) applyZone(null, cart.feeRaw === f.feeRaw);
}

// The box that asked for "ask", as it stands now, or null when the cart it
// belonged to is gone (sold, emptied, replaced) or holds another code.
function askingBox(ask) {
  if (cart !== ask.cart || cart.items !== ask.items || digitsOf(cart.cep) !== ask.digits) return null;
  const field = $('#dl_cep');
  return field ? { field, hint: $('#dl_cep_hint') } : null;
}

// A postal-code answer for "ask" (the cart as it was when the code was
// typed): the district; the street into the address and the district's
// zone with its fee, unless the operator changed them since.
function onCepFound(r, say, ask) {
  cart.district = String(r.district || '');
  const addr = $('#dl_address');
  if (r.street && cart.address === ask.address) {
    cart.address = `${r.street}, `;
    if (addr) {
      addr.value = cart.address;
      addr.focus();
      addr.setSelectionRange(addr.value.length, addr.value.length);
    }
  }
  const zoneFree = cart.zoneId === ask.zoneId && cart.feeRaw === ask.feeRaw;
  const z = zoneFree ? zoneForDistrict(db, cart.district) : null;
  if (z) applyZone(z, false);
  else if (zoneFree && cart.zoneId) applyZone(null, true);
  fillNote(ask.digits, z);
  const place = [r.city, r.uf].filter(Boolean).join('/');
  let text = [cart.district, place].filter(Boolean).join(' · ');
  if (z) text += ' · taxa do bairro aplicada';
  else if (zoneFree && zones(db).length > 0 && cart.district) text += ' · bairro sem taxa cadastrada: digite a taxa';
  say(text, false);
  keepHint(text);
}

function cepInput(field) {
  const hint = $('#dl_cep_hint');
  cart.cep = maskCep(field.value);
  const digits = digitsOf(cart.cep);
  dropStaleFill(digits);
  const ask = { cart, items: cart.items, digits, address: cart.address, zoneId: cart.zoneId, feeRaw: cart.feeRaw };
  return cepAuto(field, hint, (r, say) => onCepFound(r, say, ask), () => askingBox(ask));
}

// Completes the empty phone and address of the delivery from the chosen client.
function fillDeliveryFromClient() {
  const c = cart.delivery && cart.clientId ? findClient(cart.clientId) : null;
  if (!c) return;
  if (!String(cart.dphone ?? '').trim() && c.phone) cart.dphone = maskPhone(c.phone);
  if (!String(cart.address ?? '').trim() && String(c.address ?? '').trim()) {
    cart.address = String(c.address).trim();
    cart.district = String(c.district ?? '').trim();
    cart.cep = maskCep(c.cep);
    const z = zoneForDistrict(db, cart.district);
    if (z) {
      cart.zoneId = z.id;
      cart.feeRaw = inputMoney(z.fee);
    }
    if (digitsOf(cart.cep).length === 8) fillNote(digitsOf(cart.cep), z);
    keepHint([cart.district, String(c.city ?? '').trim(), 'endereço do cadastro',
      z ? 'taxa do bairro aplicada' : ''].filter(Boolean).join(' · '));
  }
  const box = $('.pdv-delivery');
  if (box) {
    box.innerHTML = deliveryBoxHtml();
    rememberShownCep(box);
  }
}

// The code the box shows was looked up already (or came from the client).
function rememberShownCep(box) {
  const field = $('#dl_cep', box);
  if (field) cepRemember(field);
}

const DELIVERY_INPUTS = {
  dl_cep: (el) => cepInput(el),
  dl_address: (el) => {
    cart.address = el.value;
  },
  dl_phone: (el) => {
    cart.dphone = el.value;
  },
  dl_fee: (el) => {
    cart.feeRaw = el.value;
    drawCart();
  },
};

const DELIVERY_CHANGES = {
  dl_zone: (el) => {
    const z = zones(db).find((x) => x.id === el.value);
    if (z) applyZone(z, false);
    else cart.zoneId = '';
  },
  dl_courier: (el) => {
    cart.delivererId = el.value;
  },
  dl_cod: (el) => {
    cart.cod = el.checked;
  },
};

// Binds the box "box" placed by the sales screen.
function bindDeliveryBox(box) {
  rememberShownCep(box);
  box.addEventListener('input', (ev) => {
    const f = DELIVERY_INPUTS[ev.target.id];
    if (f) f(ev.target);
  });
  box.addEventListener('change', (ev) => {
    const f = DELIVERY_CHANGES[ev.target.id];
    if (f) f(ev.target);
  });
}
