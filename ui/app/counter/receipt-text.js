// The receipt of a sale or return as chat text (asterisks mark bold).
/* global db, brl, fmtDate, methodName, isRet, pad4, retDiscount */

// The host opens a chat with at most this many characters of message.
const RECEIPT_CHAT_MAX = 1500;

function receiptTextSums(sale) {
  if (isRet(sale)) {
    const share = retDiscount(sale);
    return share > 0 ? [`Desconto proporcional: +${brl(share)}`] : [];
  }
  const out = [];
  if (sale.discount > 0) out.push(`Desconto: -${brl(sale.discount)}`);
  if (sale.fee > 0) out.push(`Taxa de entrega: ${brl(sale.fee)}`);
  if (sale.service > 0) out.push(`Taxa de serviço: ${brl(sale.service)}`);
  return out;
}

function receiptItemLine(it) {
  return `${Math.abs(it.qty)} x ${it.name ?? ''}${it.free ? ' (grátis)' : ''}: ${brl(it.qty * it.price)}`;
}

function receiptMoreLine(n) {
  return n === 1 ? '… e mais 1 item' : `… e mais ${n} itens`;
}

// Length of "lines" joined by line feeds.
function linesLength(lines) {
  return lines.reduce((t, l) => t + l.length, 0) + Math.max(0, lines.length - 1);
}

// "head", "items" and "tail" within "max" characters: when they do not fit,
// the item list is shortened and its last line counts the items left out.
function fitReceiptLines(head, items, tail, max) {
  const all = head.concat(items, tail);
  if (linesLength(all) <= max) return all;
  const fixed = linesLength(head.concat(tail)) + 1;
  let used = fixed;
  let k = 0;
  while (k < items.length) {
    const next = used + items[k].length + 1;
    if (next + receiptMoreLine(items.length - k - 1).length > max) break;
    used = next;
    k += 1;
  }
  return head.concat(items.slice(0, k), [receiptMoreLine(items.length - k)], tail);
}

// Only what the customer may see: no cost, no operator, no other client.
function receiptText(sale) {
  const ret = isRet(sale);
  const store = String((db.settings && db.settings.storeName) || '').trim() || 'Loja';
  const head = [`*${store}*`,
    ret ? `Devolução nº ${pad4(sale.number)} (venda nº ${pad4(sale.ret.ofNumber)})` : `Venda nº ${pad4(sale.number)}`,
    fmtDate(sale.at), ''];
  const tail = ['', ...receiptTextSums(sale), `*Total: ${brl(sale.total)}*`];
  for (const p of sale.payments || []) tail.push(`${methodName(p.method)}: ${brl(p.amount)}`);
  if (sale.change > 0) tail.push(`Troco: ${brl(sale.change)}`);
  if (sale.exch && sale.exch.back > 0) tail.push(`Devolvido em dinheiro: ${brl(sale.exch.back)}`);
  tail.push('', ret ? 'Devolução registrada.' : 'Obrigado pela preferência!');
  return fitReceiptLines(head, (sale.items || []).map(receiptItemLine), tail, RECEIPT_CHAT_MAX).join('\n');
}
