// The receipt of a sale or return as chat text (asterisks mark bold).
/* global db, brl, fmtDate, methodName, isRet, pad4, retDiscount */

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

// Only what the customer may see: no cost, no operator, no other client.
function receiptText(sale) {
  const ret = isRet(sale);
  const store = String((db.settings && db.settings.storeName) || '').trim() || 'Loja';
  const lines = [`*${store}*`,
    ret ? `Devolução nº ${pad4(sale.number)} (venda nº ${pad4(sale.ret.ofNumber)})` : `Venda nº ${pad4(sale.number)}`,
    fmtDate(sale.at), ''];
  for (const it of sale.items || []) {
    lines.push(`${Math.abs(it.qty)} x ${it.name ?? ''}${it.free ? ' (grátis)' : ''}: ${brl(it.qty * it.price)}`);
  }
  lines.push('', ...receiptTextSums(sale), `*Total: ${brl(sale.total)}*`);
  for (const p of sale.payments || []) lines.push(`${methodName(p.method)}: ${brl(p.amount)}`);
  if (sale.change > 0) lines.push(`Troco: ${brl(sale.change)}`);
  if (sale.exch && sale.exch.back > 0) lines.push(`Devolvido em dinheiro: ${brl(sale.exch.back)}`);
  lines.push('', ret ? 'Devolução registrada.' : 'Obrigado pela preferência!');
  return lines.join('\n');
}
