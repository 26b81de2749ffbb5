// The yearly micro-entrepreneur (MEI) summary: revenue, expenses and stock purchases against the yearly limit.
/* global saleNet, isRet, brl, csvReais, salesBetween, salesYears */

// Revenue limit per month of activity: R$ 6.750 (12 months give R$ 81.000).
const MEI_MES = 675000;
const MES_ABR = ['jan', 'fev', 'mar', 'abr', 'mai', 'jun', 'jul', 'ago', 'set', 'out', 'nov', 'dez'];
// Bills whose description names a tax, as a whole word in any case. Letters
// with accents count as part of a word ("taxação" is not "taxa").
const TAX_RE = /(?:^|[^\p{L}\p{N}_])(?:das|simples|imposto|darf|inss|taxa)(?![\p{L}\p{N}_])/iu;
// The opening month of the company, `settings.meiStart`.
const MEI_START_RE = /^(\d{4})-(0[1-9]|1[0-2])$/;

function declMonth() {
  return { rev: 0, n: 0, exp: 0, buy: 0, tax: 0 };
}

// A function giving the month index (0-11) of an instant when it falls in
// local "year", else -1; the months' bounds are worked out once.
function monthFinder(year) {
  const starts = MES_ABR.map((_, m) => new Date(year, m, 1).getTime());
  const end = new Date(year + 1, 0, 1).getTime();
  return (at) => {
    const t = Number(at);
    if (!Number.isFinite(t) || t < starts[0] || t >= end) return -1;
    let m = 11;
    while (t < starts[m]) m -= 1;
    return m;
  };
}

// {months (12 × {rev, n, exp, buy, tax}), rev, n, exp, buy, tax} of "year"
// in the document "doc": its sales, bills paid and stock entries.
function declData(doc, year) {
  const months = MES_ABR.map(declMonth);
  const monthOf = monthFinder(year);
  const at = (t) => months[monthOf(t)];
  const year0 = new Date(year, 0, 1).getTime();
  const sales = salesBetween(doc.sales || [], year0, new Date(year + 1, 0, 1).getTime());
  for (const s of sales.filter((x) => !x.canceled)) {
    const m = at(s.at);
    if (!m) continue;
    m.rev += saleNet(s);
    if (!isRet(s)) m.n += 1;
  }
  for (const p of (doc.payables || []).filter((x) => x.paidAt)) {
    const m = at(p.paidAt);
    if (!m) continue;
    m.exp += Number(p.amount) || 0;
    if (TAX_RE.test(String(p.description ?? ''))) m.tax += Number(p.amount) || 0;
  }
  for (const mv of (doc.stockMoves || []).filter((x) => x.type === 'entrada')) {
    const m = at(mv.at);
    if (m) m.buy += Math.round((Number(mv.qty) || 0) * (Number(mv.cost) || 0));
  }
  const total = declMonth();
  for (const m of months) for (const k of Object.keys(total)) total[k] += m[k];
  return { months, ...total };
}

// The revenue limit of "year" in centavos by the opening month of the shop's
// "settings": the opening year counts from its opening month (whole), a year
// before the opening has none.
function meiLimit(settings, year) {
  const m = MEI_START_RE.exec(String((settings && settings.meiStart) || ''));
  if (m && Number(m[1]) === year) return MEI_MES * (13 - Number(m[2]));
  if (m && Number(m[1]) > year) return 0;
  return MEI_MES * 12;
}

// {pct, over, near, left, excess} of revenue "rev" against "limit" (pct
// null without a limit).
function meiStatus(rev, limit) {
  if (!(limit > 0)) return { pct: null, over: false, near: false, left: 0, excess: 0 };
  const pct = Math.round((rev / limit) * 100);
  const over = rev > limit;
  return { pct, over, near: !over && pct >= 80, left: Math.max(0, limit - rev), excess: Math.max(0, rev - limit) };
}


// Years to offer: this year, the chosen one and every year with a sale of
// "sales", newest first.
function declYears(sales, current, chosen) {
  const years = new Set([current, chosen, ...salesYears(sales)]);
  return [...years].sort((a, b) => b - a);
}

// Reais with two decimals and a decimal comma: 123456 -> "1234,56".
function csvReaisComma(cents) {
  return csvReais(cents).replace('.', ',');
}

// The rows of declaracao-mei-{year}.csv, header first.
function declCsvRows(year, d) {
  const row = (label, m) => [label, m.n, csvReaisComma(m.rev), csvReaisComma(m.exp), csvReaisComma(m.buy)];
  return [['Mes', 'Vendas', 'Faturamento', 'Despesas pagas', 'Compras de estoque'],
    ...d.months.map((m, i) => row(`${MES_ABR[i]}/${year}`, m)), row('Total', d)];
}

// The text behind "Copiar resumo".
function declSummaryText(year, d, limit, storeName) {
  const lines = [`Resumo ${year} — ${storeName}`, `Faturamento bruto: ${brl(d.rev)}`, `Vendas: ${d.n}`,
    `Despesas pagas: ${brl(d.exp)}`, `Compras de estoque: ${brl(d.buy)}`,
    `Impostos pagos (contas com DAS/imposto no nome): ${brl(d.tax)}`];
  if (limit > 0) lines.push(`Limite do MEI: ${brl(d.rev)} de ${brl(limit)} (${meiStatus(d.rev, limit).pct}%)`);
  lines.push('Gerado pelo Quenvar a partir dos registros do sistema. Confirme com o contador.');
  return lines.join('\n');
}
