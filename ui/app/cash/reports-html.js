// The reports screen's head, cards and the sections on payment methods, products, sellers and operators.
/* global esc, brl, canAct, methodName, userName, dashStatHtml, dashListHtml, dashLowRowHtml, dashSignedPct,
   repCommissionTotal, BUSINESS_DAY_HINT, signedBrl, REVENUE_NET_HINT, lowStockEmptyText */

// A percent with a decimal comma: 2.5 -> "2,5%".
function repPctText(n, decimals = null) {
  const s = decimals === null ? String(n) : Number(n).toFixed(decimals);
  return `${s.replace('.', ',')}%`;
}

function repNameOf(id) {
  return userName(id) ?? '—';
}

// A titled section with the element id the top menu jumps to.
function repSectionHtml(id, title, body, note = '') {
  const idAttr = id ? ` id="${esc(id)}"` : '';
  return `<section class="rep-section"${idAttr}><h2>${esc(title)}</h2>` +
    (note ? `<p class="muted rep-note">${esc(note)}</p>` : '') + body + '</section>';
}

function repHeadHtml(rep) {
  const products = canAct('custo')
    ? '<button type="button" class="btn" data-action="productsCsv">Produtos CSV</button>' : '';
  return '<div class="page-head"><h1>Relatórios</h1><div class="head-tools rep-period">' +
    `<label>De<input type="date" id="rp_from" value="${esc(rep.from)}"></label>` +
    `<label>Até<input type="date" id="rp_to" value="${esc(rep.to)}"></label>${BUSINESS_DAY_HINT}` +
    `<button type="button" class="btn" data-action="salesCsv">Vendas CSV</button>${products}` +
    '<button type="button" class="btn" data-action="printReport">Imprimir</button></div></div>';
}

function repChangeHtml(change) {
  if (change === null) return '<span>—</span>';
  return `<span class="${change < 0 ? 'bad' : 'ok'}">${esc(dashSignedPct(change))}%</span>`;
}

function repCardsHtml(f) {
  return '<div class="cards rep-cards">' +
    dashStatHtml('Vendas', f.count) +
    dashStatHtml('Faturamento', brl(f.revenue), '', REVENUE_NET_HINT) +
    dashStatHtml('vs. período anterior', '', repChangeHtml(f.change)) +
    dashStatHtml('Ticket médio', brl(f.ticket)) +
    (canAct('custo') ? dashStatHtml('Lucro bruto', brl(f.revenue - f.cost)) : '') +
    (f.hasService ? dashStatHtml('Taxa de serviço (repasse)', brl(f.service)) : '') + '</div>';
}

function repMoneyRow(label, value) {
  return `<tr><td>${esc(label)}</td><td class="num">${esc(brl(value))}</td></tr>`;
}

// Payment methods, best sellers and low stock, side by side.
function repMethodsHtml(f, low, nProducts) {
  const methods = f.methods.map((m) => repMoneyRow(methodName(m.method), m.value));
  const best = f.best.map((b) => `<tr><td>${esc(b.name)}</td><td class="num">${esc(b.units)}</td>` +
    `<td class="num">${esc(brl(b.revenue))}</td></tr>`);
  return '<div class="dash-pair rep-trio" id="rp_methods">' +
    dashListHtml('rep-methods', 'Formas de pagamento', [['Forma de pagamento'], ['Total', 1]], methods,
      'Sem vendas no período.') +
    dashListHtml('rep-best', 'Mais vendidos', [['Produto'], ['Un.', 1], ['Receita', 1]], best,
      'Sem vendas no período.') +
    dashListHtml('rep-low', 'Estoque baixo', [['Produto'], ['Disponível', 1], ['Mínimo', 1]], low.map(dashLowRowHtml),
      lowStockEmptyText(nProducts, 'Tudo certo por aqui.')) + '</div>';
}

function repCommissionPcts(pcts) {
  return pcts.map((p) => (p === 0 ? '—' : repPctText(p))).join(' / ');
}

function repSellerRowHtml(r) {
  return `<tr><td>${esc(repNameOf(r.id))}</td><td class="num">${esc(r.count)}</td>` +
    `<td class="num">${esc(brl(r.revenue))}</td><td class="num">${esc(repCommissionPcts(r.pcts))}</td>` +
    `<td class="num">${esc(r.commission ? brl(r.commission) : '—')}</td></tr>`;
}

function repSellersHtml(rows) {
  const total = repCommissionTotal(rows);
  const note = total
    ? `Comissão total do período: ${brl(total)}, sobre o valor das vendas (sem taxa de serviço e de entrega).`
    : 'Defina o percentual de cada pessoa em Operadores (Editar) para calcular a comissão. ' +
      'Vale para as vendas feitas depois disso.';
  const table = dashListHtml('rep-sellers', '', [['Vendedor'], ['Vendas', 1], ['Faturamento', 1],
    ['Comissão (%)', 1], ['Comissão (R$)', 1]], rows.map(repSellerRowHtml), 'Sem vendas no período.');
  return repSectionHtml('rp_sellers', 'Vendas e comissão por vendedor', table, note);
}

const REP_OPS_NOTE = 'Para o dono olhar de perto: desconto acima de 10% do valor vendido, cancelamentos acima ' +
  'de 5% das vendas e caixa com diferença aparecem destacados. Cancelamento e sangria contam para quem os ' +
  'registrou (sangrias antigas, de antes desta versão, ficam em "—").';

function repCell(text, cls = '') {
  return `<td class="num${cls ? ` ${cls}` : ''}">${esc(text)}</td>`;
}

function repOpRowHtml(r) {
  const diffCls = r.diff < 0 ? 'bad' : r.diff > 0 ? 'ok' : '';
  return `<tr><td>${esc(repNameOf(r.id))}</td>` +
    repCell(r.sales || '—') +
    repCell(r.discounts ? `${brl(r.discounts)} · ${repPctText(r.discountPct, 1)}` : '—', r.discountHot ? 'bad' : '') +
    repCell(r.cancels ? `${r.cancels} · ${brl(r.cancelValue)}` : '—', r.cancelHot ? 'bad' : '') +
    repCell(r.returns ? `${r.returns} · ${brl(r.returnValue)}` : '—') +
    repCell(r.bleed ? brl(r.bleed) : '—') +
    repCell(r.closings ? `${signedBrl(r.diff)} (${r.closings} fech.)` : '—', diffCls) + '</tr>';
}

function repOpsHtml(rows) {
  const table = dashListHtml('rep-ops', '', [['Operador'], ['Vendas', 1], ['Descontos', 1], ['Cancelamentos', 1],
    ['Devoluções', 1], ['Sangrias', 1], ['Diferença de caixa', 1]], rows.map(repOpRowHtml), 'Sem movimento no período.');
  return repSectionHtml('rp_ops', 'Conferência por operador', table, REP_OPS_NOTE);
}
