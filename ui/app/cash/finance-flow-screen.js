// The cash flow screen ("Fluxo de caixa"): inflows and outflows of a period, card money to come, open bills.
/* global db, esc, brl, onAction, csv, saveText, methodName, cashStatHtml, financePeriodHtml,
   bindFinancePeriod, flowData, flowCsvRows, defaultFlowPeriod, Intl, renderView, businessBounds, indexSpan, salesIndex */

// The period shown, kept while the program runs.
let flowPeriod = null;

const FLOW_DAY_FORMAT = new Intl.DateTimeFormat('pt-BR', { weekday: 'short', day: '2-digit', month: '2-digit' });

// "2026-12-14" as "seg., 14/12".
function flowDayLabel(day) {
  const [y, m, d] = day.split('-').map(Number);
  return FLOW_DAY_FORMAT.format(new Date(y, m - 1, d));
}

function flowRowHtml(label, value, cls = '') {
  return `<tr><td>${label}</td><td class="num ${esc(cls)}">${esc(value)}</td></tr>`;
}

function flowTableHtml(title, cls, rows) {
  return `<div class="flow-block"><h2>${esc(title)}</h2><div class="table-wrap"><table class="tbl ${esc(cls)}">` +
    `<tbody>${rows}</tbody></table></div></div>`;
}

function flowCardPendingHtml(c) {
  if (!c.n) return '';
  const line = (label, v) => `<div>${esc(label)}<b>${esc(brl(v))}</b></div>`;
  return '<div class="card flow-card-pending"><div class="label">A receber de cartão <span class="muted">(já vendido, líquido de taxa)</span></div>' +
    line('Próximos 7 dias: ', c.d7) + line('8 a 30 dias: ', c.d30) + line('Depois de 30 dias: ', c.later) +
    line('Total: ', c.d7 + c.d30 + c.later) + '</div>';
}

function flowInflowsHtml(f) {
  let rows = Object.entries(f.byMethod).filter(([, v]) => v !== 0)
    .map(([m, v]) => flowRowHtml(esc(methodName(m)), brl(v))).join('');
  if (f.nReceipts) rows += flowRowHtml('Recebimentos de clientes', brl(f.receipts));
  if (!rows) rows = '<tr><td colspan="2" class="empty">Sem entradas no período.</td></tr>';
  return flowTableHtml('Entradas por forma', 'flow-in', rows);
}

function flowOutflowsHtml(f) {
  return flowTableHtml('Saídas', 'flow-out',
    flowRowHtml(`Contas pagas (${esc(f.paid.n)})`, brl(f.paid.amount)) +
    flowRowHtml('Taxas de cartão <span class="muted">(estimadas)</span>', brl(f.fees)) +
    (f.cardRefunds ? flowRowHtml('Estornos em cartão (devoluções)', brl(f.cardRefunds)) : ''));
}

function flowOpenBillsHtml(o) {
  const row = (label, b, cls) => `<tr><td>${esc(label)}</td><td class="num">${esc(b.n)}</td>` +
    `<td class="num ${b.amount ? esc(cls) : ''}">${esc(brl(b.amount))}</td></tr>`;
  return flowTableHtml('Contas a pagar em aberto', 'flow-open',
    row('Vencidas', o.overdue, 'bad') + row('Próximos 7 dias', o.d7, 'amber') + row('8 a 30 dias', o.d30, '') +
    row('Depois de 30 dias', o.later, ''));
}

function flowDaysHtml(rows) {
  if (!rows.length) return '<h2>Dia a dia</h2><p class="empty">Sem movimento no período.</p>';
  const money = (v) => `<td class="num${v < 0 ? ' bad' : ''}">${esc(brl(v))}</td>`;
  const body = rows.map((r) => `<tr><td>${esc(flowDayLabel(r.day))}</td><td class="num">${esc(brl(r.inflow))}</td>` +
    `<td class="num">${r.outflow ? esc(brl(r.outflow)) : '—'}</td>${money(r.balance)}${money(r.acc)}</tr>`).join('');
  return '<h2>Dia a dia</h2><div class="table-wrap"><table class="tbl flow-days"><thead><tr><th>Dia</th>' +
    '<th class="num">Entradas</th><th class="num">Saídas</th><th class="num">Saldo do dia</th><th class="num">Acumulado</th>' +
    `</tr></thead><tbody>${body}</tbody></table></div>`;
}

const FLOW_NOTE = 'Conta o que entrou e saiu de fato no período: vendas (líquidas de troco), recebimentos, contas pagas ' +
  'e taxas de cartão estimadas. Cartão entra no dia em que a operadora paga (prazo definido em Ajustes → Formas de ' +
  'pagamento); vendas antigas, sem prazo gravado, contam no dia da venda. Sangrias e suprimentos do caixa não entram ' +
  '(só movem dinheiro dentro do negócio).';

// Draws the cash flow screen into "main".
// The sales whose money comes in inside the period: from its start, less
// the longest card term of the sales held, on.
function fluxoHistoryParts() {
  if (!flowPeriod) flowPeriod = defaultFlowPeriod(Date.now());
  const { start } = businessBounds(flowPeriod.from, flowPeriod.to);
  const { ahead } = indexSpan(salesIndex(db.sales || [], false));
  return [{ list: 'sales', from: start - (Number(ahead) || 0) - 1 }];
}

function renderFluxo(main) {
  if (!flowPeriod) flowPeriod = defaultFlowPeriod(Date.now());
  const f = flowData(db, flowPeriod.from, flowPeriod.to, Date.now());
  const cards = cashStatHtml('Entradas', brl(f.inflows)) + cashStatHtml('Saídas', brl(f.outflows)) +
    cashStatHtml('Saldo do período', brl(f.balance), f.balance < 0 ? 'bad' : '') +
    cashStatHtml('Entrada média por dia', brl(f.avg));
  main.innerHTML = '<section class="finance-screen flow-screen"><div class="page-head"><h1>Fluxo de caixa</h1>' +
    `<div class="head-tools"><button type="button" class="btn" data-action="csv"${f.rows.length ? '' : ' disabled'}>CSV</button>` +
    `${financePeriodHtml('fl', flowPeriod)}</div></div><div class="cards">${cards}</div>` +
    `<p class="note">${esc(FLOW_NOTE)}</p>${flowCardPendingHtml(f.card)}<div class="flow-grid">` +
    `${flowInflowsHtml(f)}${flowOutflowsHtml(f)}${flowOpenBillsHtml(f.open)}</div>${flowDaysHtml(f.rows)}</section>`;
  const root = main.firstElementChild;
  onAction(root, 'click', { csv: () => saveText('fluxo-de-caixa.csv', csv(flowCsvRows(f.rows))) });
  bindFinancePeriod(root, 'fl', flowPeriod, () => renderView('fluxo', main));
}
