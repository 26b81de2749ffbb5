// The yearly MEI summary screen ("Declaração (MEI)"): cards, the limit, the month table, export and copy.
/* global db, esc, brl, toast, save, onAction, csv, saveText, cashStatHtml, declData, meiLimit, meiStatus,
   declYears, declCsvRows, declSummaryText, MES_ABR, MEI_START_RE, navigator, renderView,
   historyHolds */

// The year shown, kept while the program runs.
let declYear = null;

const DECL_NOTE = 'Faturamento = vendas do ano, sem as canceladas, já abatidas as devoluções de itens e sem a taxa de ' +
  'serviço (repasse). Na declaração do MEI (DASN-SIMEI) a receita vai separada em comércio e serviços: aqui todas as ' +
  'vendas aparecem juntas como comércio. Despesas pagas = contas a pagar baixadas no ano. Compras de estoque = entradas ' +
  'de mercadoria pelo custo registrado.';

function declNoticeHtml() {
  return '<p class="note decl-notice"><b>Atenção:</b> este resumo só soma o que foi <b>registrado no sistema</b> ' +
    '(vendas feitas fora dele não entram) e <b>não calcula imposto</b> nem preenche a declaração. Use os números como ' +
    'base e <b>confirme com seu contador</b> antes de declarar.</p>';
}

function declLimitSideText(st) {
  if (st.over) return `Passou do limite em ${brl(st.excess)}: fale com seu contador.`;
  if (st.near) return 'Perto do limite: acompanhe com seu contador.';
  return `Ainda cabem ${brl(st.left)}`;
}

function declLimitHtml(year, d, limit) {
  const start = String((db.settings && db.settings.meiStart) || '');
  const field = `<label class="decl-start">Mês de abertura do MEI (só se abriu em ${esc(year)} ou depois; vale R$ 6.750 ` +
    `por mês de atividade)<input type="month" id="decl_start" placeholder="AAAA-MM" value="${esc(start)}"></label>`;
  let body = '<p class="decl-none">MEI ainda não aberto neste ano</p>';
  if (limit > 0) {
    const st = meiStatus(d.rev, limit);
    const cls = st.over ? 'bad' : st.near ? 'amber' : 'ok';
    body = `<div class="decl-limit-line"><span class="${cls}">${esc(brl(d.rev))} de ${esc(brl(limit))} · ${esc(st.pct)}%</span>` +
      `<span class="decl-side">${esc(declLimitSideText(st))}</span></div>` +
      `<div class="decl-bar${st.over ? ' over' : ''}"><div style="width:${esc(Math.min(100, st.pct))}%"></div></div>`;
  }
  return `<div class="card decl-limit"><div class="label">Limite do MEI em ${esc(year)}</div>${body}${field}</div>`;
}

function declTableHtml(year, d) {
  const cell = (v, money) => `<td class="num">${v ? esc(money ? brl(v) : v) : '—'}</td>`;
  const row = (label, m, cls = '') => `<tr class="${cls}"><td>${esc(label)}</td>${cell(m.n)}${cell(m.rev, true)}` +
    `${cell(m.exp, true)}${cell(m.buy, true)}</tr>`;
  return '<div class="table-wrap"><table class="tbl decl-months"><thead><tr><th>Mês</th><th class="num">Vendas</th>' +
    '<th class="num">Faturamento</th><th class="num">Despesas pagas</th><th class="num">Compras de estoque</th></tr></thead>' +
    `<tbody>${d.months.map((m, i) => row(`${MES_ABR[i]}/${year}`, m)).join('')}${row('Total', d, 'decl-total')}</tbody></table></div>`;
}

function declHeadHtml(year) {
  const now = new Date().getFullYear();
  const options = declYearsOffered(now, year).map((y) => `<option value="${esc(y)}"${y === year ? ' selected' : ''}>${esc(y)}</option>`);
  return '<div class="page-head"><h1>Declaração (MEI)</h1><div class="head-tools">' +
    `<label>Ano<select id="decl_year">${options.join('')}</select></label>` +
    '<button type="button" class="btn" data-action="csv">Baixar CSV</button>' +
    '<button type="button" class="btn" data-action="copy">Copiar resumo</button></div></div>';
}

async function copyDeclSummary(textValue) {
  try {
    if (!navigator.clipboard) throw new Error('no clipboard');
    await navigator.clipboard.writeText(textValue);
    toast('Resumo copiado.');
  } catch (e) {
    toast('Não foi possível copiar.', true);
  }
}

// The years offered: while the page does not hold the older sales, which
// lie before the oldest it holds, the year before that one too: choosing
// it brings its sales, and the next year back is offered then.
function declYearsOffered(now, year) {
  const years = declYears(db.sales || [], now, year);
  if (!historyHolds(-Infinity, ['sales'])) years.push(years[years.length - 1] - 1);
  return years;
}

// The sales and stock entries of the year shown.
function declaracaoHistoryParts() {
  if (declYear === null) declYear = new Date().getFullYear();
  const from = new Date(declYear, 0, 1).getTime();
  return [{ list: 'sales', from }, { list: 'stockMoves', from }];
}

// Draws the MEI summary screen into "main".
function renderDeclaracao(main) {
  if (declYear === null) declYear = new Date().getFullYear();
  const year = declYear;
  const d = declData(db, year);
  const limit = meiLimit(db.settings, year);
  const cards = cashStatHtml(`Faturamento bruto de ${year}`, brl(d.rev)) + cashStatHtml('Vendas no ano', d.n) +
    cashStatHtml('Despesas pagas', brl(d.exp)) + cashStatHtml('Compras de estoque', brl(d.buy)) +
    cashStatHtml('Impostos pagos (contas com DAS/imposto no nome)', brl(d.tax));
  main.innerHTML = `<section class="finance-screen decl-screen">${declHeadHtml(year)}${declNoticeHtml()}` +
    `<div class="cards">${cards}</div>${declLimitHtml(year, d, limit)}${declTableHtml(year, d)}` +
    `<p class="note">${esc(DECL_NOTE)}</p></section>`;
  const root = main.firstElementChild;
  onAction(root, 'click', {
    csv: () => saveText(`declaracao-mei-${year}.csv`, csv(declCsvRows(year, d))),
    copy: () => copyDeclSummary(declSummaryText(year, d, limit, (db.settings && db.settings.storeName) || '')),
  });
  root.addEventListener('change', (ev) => {
    if (ev.target.id === 'decl_year') declYear = Number(ev.target.value) || year;
    else if (ev.target.id === 'decl_start') {
      const v = ev.target.value.trim();
      // Where the field is plain text, a typed month must still be YYYY-MM.
      if (v && !MEI_START_RE.test(v)) return toast('Mês inválido: use o formato AAAA-MM.', true);
      db.settings.meiStart = v;
      save();
    } else return;
    renderView('declaracao', main);
  });
}
