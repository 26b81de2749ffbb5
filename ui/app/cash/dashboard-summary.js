// Texts made from the day's figures: the dashboard headline and the day's summary for the owner's chat.
/* global brl, pad2, fmtDate, dashSignedPct, dashMarginPct */

const DASH_CHAT_BEST_MAX = 3;
const DASH_CHAT_LOW_NAMES_MAX = 5;

// "3 vendas, R$ 120,00 de faturamento (+20% sobre ontem até esta hora).
// Melhor hora até agora: 09h." for figures "f".
function dashHeadline(f) {
  if (!f.count) return 'Ainda não há vendas hoje.';
  let text = `${f.count} ${f.count === 1 ? 'venda' : 'vendas'}, ${brl(f.revenue)} de faturamento`;
  if (f.vsYesterday !== null) text += ` (${dashSignedPct(f.vsYesterday)}% sobre ontem até esta hora)`;
  if (f.bestHour !== null) text += `. Melhor hora até agora: ${pad2(f.bestHour)}h.`;
  else text += '.';
  return text;
}

// "14/12/2026" of the business day of figures "f".
function dashDateText(f) {
  return fmtDate(f.from).split(',')[0];
}

function dashChatHead(f, canCost) {
  if (!f.count) return ['Ainda não houve vendas.'];
  const lines = [`Vendas: ${f.count} · Faturamento: ${brl(f.revenue)}`, `Ticket médio: ${brl(f.ticket)}`];
  if (canCost) {
    const margin = dashMarginPct(f.revenue, f.cost);
    lines.push(`Lucro bruto: ${brl(f.revenue - f.cost)}` + (margin === null ? '' : ` (${margin}%)`));
  }
  if (f.vsYesterday !== null) lines.push(`Sobre ontem (até a mesma hora): ${dashSignedPct(f.vsYesterday)}%`);
  return lines;
}

function dashChatAttention(f) {
  const lines = [];
  if (f.canceled.count) lines.push(`Vendas canceladas: ${f.canceled.count} · ${brl(f.canceled.total)}`);
  if (f.bills.dueToday.count) {
    lines.push(`Contas que vencem hoje: ${f.bills.dueToday.count} · ${brl(f.bills.dueToday.total)}`);
  }
  if (f.lowStock.length) {
    const names = f.lowStock.length <= DASH_CHAT_LOW_NAMES_MAX
      ? ' — ' + f.lowStock.map((p) => p.name).join(', ') : '';
    lines.push(`Estoque baixo: ${f.lowStock.length} item(ns)${names}`);
  }
  return lines;
}

// The day's summary, one line per entry joined by line breaks. "canCost"
// adds the profit; "methodName" names a payment method id.
function dayWhatsAppText(f, storeName, canCost, methodName) {
  const lines = [`*${storeName || 'Loja'}* — resumo de ${dashDateText(f)}`, '', ...dashChatHead(f, canCost)];
  if (f.mix.length) {
    lines.push('', '*Como pagaram*', ...f.mix.map((m) => `${methodName(m.method)}: ${brl(m.value)}`));
  }
  if (f.best.length) {
    lines.push('', '*Mais vendidos*', ...f.best.slice(0, DASH_CHAT_BEST_MAX).map((b) => `${b.units} x ${b.name}`));
  }
  const attention = dashChatAttention(f);
  if (attention.length) lines.push('', ...attention);
  return lines.join('\n');
}
