// The delivery slip for the courier, as receipt markup and as thermal text.
/* global db, esc, brl, fmtDate, findClient, methodName, pad4, rcLine, RECEIPT_CSS, posRow, POS_SEP,
   ESC_INIT, ESC_CENTER, ESC_LEFT, ESC_BIG, ESC_NORMAL, ESC_BOLD, ESC_BOLD_OFF, ESC_CUT, stripControls,
   deliveryZoneShown */

// What the slip says about money: cash tendered, change to take, other payments.
function slipMoney(sale) {
  const cash = (sale.payments || []).filter((p) => p.method === 'dinheiro');
  const tendered = cash.reduce((t, p) => t + (Number(p.amount) || 0), 0);
  return {
    tendered,
    cashUsed: tendered > 0,
    change: Math.max(0, Number(sale.change) || 0),
    others: (sale.payments || []).filter((p) => p.method !== 'dinheiro'),
  };
}

function slipPaymentLabel(p) {
  const n = Number(p.installments) || 1;
  return methodName(p.method) + (n > 1 ? ` ${n}x` : '');
}

function slipClientName(sale) {
  const c = sale.clientId ? findClient(sale.clientId) : null;
  return c ? String(c.name ?? '') : 'Consumidor';
}

function slipPhone(sale) {
  const own = String(sale.delivery.phone || '').trim();
  if (own) return own;
  const c = sale.clientId ? findClient(sale.clientId) : null;
  return c ? String(c.phone ?? '').trim() : '';
}

function slipItemText(it, freeWord) {
  return `${Math.abs(Number(it.qty) || 0)} x ${String(it.name ?? '')}` + (it.free ? ` (${freeWord})` : '');
}

function romaneioCharge(sale) {
  const m = slipMoney(sale);
  if (!sale.delivery.cod) return '<div class="row"><b>JÁ PAGO</b><b>NÃO COBRAR</b></div>';
  let t = `<div class="total"><span>COBRAR</span><span>${esc(brl(sale.total))}</span></div>`;
  if (m.change > 0) t += rcLine('Dinheiro: cliente paga com', brl(m.tendered));
  else if (m.cashUsed) t += `<div class="row"><span>${esc('Dinheiro: valor exato, sem troco')}</span></div>`;
  if (m.change > 0) t += `<div class="row"><b>LEVAR TROCO DE</b><b>${esc(brl(m.change))}</b></div>`;
  return t + m.others.map((p) => rcLine(slipPaymentLabel(p), brl(p.amount))).join('');
}

// The slip of delivery sale "sale" as markup with the receipt style sheet.
function romaneioHtml(sale) {
  const d = sale.delivery;
  const phone = slipPhone(sale);
  let t = `<style>${RECEIPT_CSS}</style><div class="rc">` +
    `<div class="store">${esc(`ENTREGA nº ${pad4(sale.number)}`)}</div>` +
    `<div class="meta">${esc((db.settings && db.settings.storeName) || '')}<br>${esc(fmtDate(sale.at))}</div><hr>` +
    rcLine('Cliente', slipClientName(sale)) + (phone ? rcLine('Telefone', phone) : '') +
    `<div class="row"><b>${esc(d.address)}</b></div>` + (deliveryZoneShown(d) ? `<div class="row"><span>${esc(deliveryZoneShown(d))}</span></div>` : '') +
    (d.deliverer ? rcLine('Entregador', d.deliverer) : '') + '<hr>';
  t += (sale.items || []).map((it) => `<div class="row"><span>${esc(slipItemText(it, 'grátis'))}</span></div>`).join('');
  return t + '<hr>' + romaneioCharge(sale) + '<hr><div class="foot">Confira os itens antes de sair.</div></div>';
}

function escposCharge(sale) {
  const m = slipMoney(sale);
  if (!sale.delivery.cod) return ESC_BOLD + 'JA PAGO - NAO COBRAR\n' + ESC_BOLD_OFF;
  let t = ESC_BOLD + posRow('COBRAR', brl(sale.total)) + ESC_BOLD_OFF;
  if (m.change > 0) t += posRow('Cliente paga com', brl(m.tendered));
  else if (m.cashUsed) t += 'Dinheiro: valor exato, sem troco\n';
  if (m.change > 0) t += ESC_BOLD + posRow('LEVAR TROCO DE', brl(m.change)) + ESC_BOLD_OFF;
  return t + m.others.map((p) => posRow(slipPaymentLabel(p), brl(p.amount))).join('');
}

// The slip of "sale" as ESC/POS text for printThermal; texts from data
// lose their control characters, which the printer would obey.
function escposRomaneio(sale) {
  const d = sale.delivery;
  const phone = stripControls(slipPhone(sale));
  let t = ESC_INIT + ESC_CENTER + ESC_BIG + `ENTREGA ${pad4(sale.number)}\n` + ESC_NORMAL +
    stripControls((db.settings && db.settings.storeName) || '') + '\n' + fmtDate(sale.at) + '\n' + ESC_LEFT + POS_SEP;
  t += `Cliente: ${stripControls(slipClientName(sale))}\n` + (phone ? `Tel: ${phone}\n` : '');
  t += ESC_BOLD + stripControls(d.address) + ESC_BOLD_OFF + '\n' + (deliveryZoneShown(d) ? `${stripControls(deliveryZoneShown(d))}\n` : '');
  t += (d.deliverer ? `Entregador: ${stripControls(d.deliverer)}\n` : '') + POS_SEP;
  t += (sale.items || []).map((it) => stripControls(slipItemText(it, 'gratis')) + '\n').join('') + POS_SEP;
  return t + escposCharge(sale) + '\n\n\n' + ESC_CUT;
}
