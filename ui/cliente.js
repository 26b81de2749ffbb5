// Customer page: renders the customer-facing state that the main window
// sends on the shell's event and on a broadcast channel, and closes itself
// when the main window falls silent. It shows only what it receives.
/* global window, document, BroadcastChannel, setInterval, qrEncode, qrSvg */
'use strict';

const CLIENTE_EVENT = 'customer-state';
const CLIENTE_CHANNEL = 'quenvar-cliente';
// Without a message for this long the page closes itself.
const CLIENTE_SILENCE_MS = 15000;
const CLIENTE_CHECK_MS = 2000;
const CLIENTE_QR_PX = 480;
const CLIENTE_MONEY = new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL' });
const CLIENTE_ESC = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

// This page loads neither the main script nor its helpers, so it has its
// own escaping and money text.
function clienteEsc(v) {
  return String(v ?? '').replace(/[&<>"']/g, (c) => CLIENTE_ESC[c]);
}

function clienteMoney(cents) {
  return CLIENTE_MONEY.format((Number(cents) || 0) / 100);
}

// The receiver: the highest seq rendered and when the last message came.
function clienteReceiver(now) {
  return { lastSeq: -Infinity, lastAt: now };
}

// Takes message "m", received at "now", into "rx"; true when it is to be
// rendered. Any message with a numeric seq renews the time, even an old
// copy; only a seq above the last rendered one is rendered.
function clienteAccept(rx, m, now) {
  if (!m || typeof m !== 'object' || typeof m.seq !== 'number' || Number.isNaN(m.seq)) return false;
  rx.lastAt = now;
  if (m.seq <= rx.lastSeq) return false;
  rx.lastSeq = m.seq;
  return true;
}

function clienteSilent(rx, now) {
  return now - rx.lastAt > CLIENTE_SILENCE_MS;
}

function clienteCenterHtml(lines) {
  return `<div class="cl-center">${lines.join('')}</div>`;
}

const clienteBig = (text) => `<p class="cl-big">${clienteEsc(text)}</p>`;
const clienteSub = (text) => `<p class="cl-sub">${clienteEsc(text)}</p>`;

function clienteDoneHtml(m) {
  const lines = [clienteBig('Obrigado!'), clienteSub(`Total da compra: ${clienteMoney(m.total)}`)];
  if (Number(m.change) > 0) lines.push(clienteBig(`Troco: ${clienteMoney(m.change)}`));
  lines.push(clienteSub('Volte sempre'));
  return clienteCenterHtml(lines);
}

// The QR code of "code", or nothing when the encoder is missing or fails.
function clienteQrHtml(code) {
  if (typeof qrEncode !== 'function' || typeof qrSvg !== 'function') return '';
  try {
    return qrSvg(qrEncode(String(code)), CLIENTE_QR_PX);
  } catch (e) {
    return '';
  }
}

function clientePayHtml(m) {
  const svg = clienteQrHtml(m.pix.code);
  const total = Number(m.total) !== Number(m.pix.amount)
    ? clienteSub(`Total da compra: ${clienteMoney(m.total)}`) : '';
  return '<div class="cl-pay">' + (svg ? `<div class="cl-qr">${svg}</div>` : '') +
    '<div class="cl-pix"><p class="cl-sub">Pague com Pix</p>' +
    `<p class="cl-big cl-pix-amt">${clienteEsc(clienteMoney(m.pix.amount))}</p>` +
    clienteSub('Aponte a câmera do celular ou use o app do seu banco.') + total + '</div></div>';
}

function clienteRowHtml(item, newest) {
  const free = Number(item.free) > 0 ? `<span class="cl-free">${clienteEsc(`${item.free} grátis`)}</span>` : '';
  return `<div class="cl-row${newest ? ' cl-new' : ''}"><span class="cl-name">${clienteEsc(item.name)}${free}</span>` +
    `<span class="cl-qty">${clienteEsc(`${item.qty} un.`)}</span>` +
    `<span class="cl-amt">${clienteEsc(clienteMoney(item.total))}</span></div>`;
}

function clienteSumHtml(label, text) {
  return `<div class="cl-sum"><span>${clienteEsc(label)}</span><span>${clienteEsc(text)}</span></div>`;
}

function clienteCartHtml(m) {
  const items = Array.isArray(m.items) ? m.items : [];
  const rows = items.map((it, i) => clienteRowHtml(it || {}, i === items.length - 1)).join('');
  const discount = Number(m.discount) || 0;
  const fee = Number(m.fee) || 0;
  const service = Number(m.service) || 0;
  let sums = discount || fee || service ? clienteSumHtml('Subtotal', clienteMoney(m.subtotal)) : '';
  if (discount) sums += clienteSumHtml('Desconto', `- ${clienteMoney(discount)}`);
  if (fee) sums += clienteSumHtml('Entrega', clienteMoney(fee));
  if (service) sums += clienteSumHtml('Serviço', clienteMoney(service));
  return `<div class="cl-cart"><div class="cl-list">${rows}</div><div class="cl-sums">${sums}` +
    `<div class="cl-total-label">Total</div><div class="cl-total">${clienteEsc(clienteMoney(m.total))}</div>` +
    '</div></div>';
}

// The screen's body for message "m" (null: nothing received yet).
function clienteBodyHtml(m) {
  if (!m) return clienteCenterHtml([clienteSub('Aguardando o caixa…')]);
  if (m.state === 'idle') return clienteCenterHtml([clienteBig('Bem-vindo!'), clienteSub('Pode chamar o próximo cliente')]);
  if (m.state === 'done') return clienteDoneHtml(m);
  if (m.state === 'pay' && m.pix && m.pix.code && typeof qrEncode === 'function') return clientePayHtml(m);
  return clienteCartHtml(m);
}

function clienteHtml(m) {
  const store = m && m.store ? String(m.store) : '';
  return `<h1 class="cl-head">${clienteEsc(store || 'Bem-vindo')}</h1>` +
    `<div class="cl-body">${clienteBodyHtml(m)}</div>`;
}

function clienteRender(m) {
  const main = document.getElementById('cliente');
  main.innerHTML = clienteHtml(m);
  const list = main.querySelector('.cl-list');
  if (list) list.scrollTop = list.scrollHeight;
}

function clienteClose(host) {
  if (host) {
    Promise.resolve(host.window.destroy()).catch(() => window.close());
  } else {
    window.close();
  }
}

function clienteToggleFullscreen() {
  const done = document.fullscreenElement ? document.exitFullscreen() : document.documentElement.requestFullscreen();
  Promise.resolve(done).catch(() => {});
}

function clienteStart() {
  const host = window.pdvHost || null;
  const rx = clienteReceiver(Date.now());
  const take = (m) => {
    if (clienteAccept(rx, m, Date.now())) clienteRender(m);
  };
  clienteRender(null);
  if (host) host.listen(CLIENTE_EVENT, (e) => take(e.payload)).catch(() => {});
  try {
    const channel = new BroadcastChannel(CLIENTE_CHANNEL);
    channel.onmessage = (e) => take(e.data);
  } catch (e) {
    // No broadcast channel here: the shell's event still arrives.
  }
  setInterval(() => {
    if (clienteSilent(rx, Date.now())) clienteClose(host);
  }, CLIENTE_CHECK_MS);
  document.addEventListener('dblclick', clienteToggleFullscreen);
}

clienteStart();
