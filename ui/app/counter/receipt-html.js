// The customer's receipt of a sale or return as markup, with its style sheet.
/* global db, esc, brl, fmtDate, methodName, isRet, findClient, pad4, pctText, retGross, retDiscount,
   deliveryZoneShown, RECEIPT_CSS */

// Markup of one receipt row; "right" may be trusted markup when "rightHtml".
function rcLine(left, right, rightHtml = false) {
  return `<div class="row"><span>${esc(left)}</span><span>${rightHtml ? right : esc(right)}</span></div>`;
}

function receiptMeta(sale) {
  let head;
  if (isRet(sale)) head = `DEVOLUÇÃO nº ${pad4(sale.number)} (venda nº ${pad4(sale.ret.ofNumber)})`;
  else head = `Venda nº ${pad4(sale.number)}` + (sale.exch ? ` · TROCA da venda nº ${pad4(sale.exch.ofNumber)}` : '');
  let t = `<div class="meta">${esc(head)}<br>${esc(fmtDate(sale.at))}</div>`;
  if (sale.table) t += `<div class="meta">${esc(`Mesa ${sale.table}`)}</div>`;
  return t;
}

function receiptItems(sale) {
  return (sale.items || []).map((it) => `<div class="item">${esc(String(it.name ?? '') + (it.free ? ' (grátis)' : ''))}` +
    rcLine(`${it.qty} x ${brl(it.price)}`, brl(it.qty * it.price)) + '</div>').join('');
}

function receiptSums(sale) {
  const ret = isRet(sale);
  let t = rcLine('Subtotal', brl(ret ? retGross(sale) : sale.subtotal));
  if (ret && retDiscount(sale) > 0) t += rcLine('Desconto proporcional', '+' + brl(retDiscount(sale)));
  if (sale.discount > 0) t += rcLine('Desconto', '- ' + brl(sale.discount));
  if (sale.fee > 0) t += rcLine('Taxa de entrega', brl(sale.fee));
  if (sale.service > 0) {
    t += rcLine('Taxa de serviço' + (sale.servicePct ? ` (${pctText(sale.servicePct)}%)` : ''), brl(sale.service));
  }
  return t + `<div class="total"><span>TOTAL</span><span>${esc(brl(sale.total))}</span></div>`;
}

function rcPaymentLabel(p) {
  const n = Number(p.installments) || 1;
  const fee = Number(p.feePct) || 0;
  return methodName(p.method) + (n > 1 ? ` ${n}x` : '') + (fee > 0 ? ` (taxa ${pctText(fee)}%)` : '');
}

function receiptDeliveryRow(d) {
  const zone = deliveryZoneShown(d);
  let t = esc(String(d.address ?? '') + (zone ? ` · ${zone}` : ''));
  if (d.deliverer) t += `<br>${esc(`Entregador: ${d.deliverer}`)}`;
  if (d.cod) t += '<br>Pagamento na entrega';
  return rcLine('Entrega', t, true);
}

function receiptPayments(sale) {
  let t = (sale.payments || []).map((p) => rcLine(rcPaymentLabel(p), brl(p.amount))).join('');
  if (sale.change > 0) t += rcLine('Troco', brl(sale.change));
  if (sale.exch && sale.exch.back > 0) t += rcLine('Devolvido em dinheiro', brl(sale.exch.back));
  const client = sale.clientId ? findClient(sale.clientId) : null;
  if (client) t += rcLine('Cliente', client.name);
  if (sale.delivery) t += receiptDeliveryRow(sale.delivery);
  return t;
}

function receiptFoot(sale) {
  let t = isRet(sale) ? 'Devolução registrada.' : 'Obrigado pela preferência.<br>Beba com moderação.';
  if (sale.canceled) t += '<br><span class="stamp">CANCELADA</span>';
  return `<div class="foot">${t}</div>`;
}

// The receipt of "sale": its style sheet followed by the .rc box.
function receiptHtml(sale) {
  return `<style>${RECEIPT_CSS}</style><div class="rc">` +
    `<div class="store">${esc((db.settings && db.settings.storeName) || '')}</div>` + receiptMeta(sale) +
    '<hr>' + receiptItems(sale) + '<hr>' + receiptSums(sale) + '<hr>' + receiptPayments(sale) +
    '<hr>' + receiptFoot(sale) + '</div>';
}
