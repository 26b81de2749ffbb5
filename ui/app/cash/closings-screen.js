// The closings screen: every closed cash session of a period, its difference, and the export.
/* global db, esc, brl, fmtDate, onAction, csv, saveText, openCashReport, defaultClosingsPeriod,
   closingRows, closingStats, closingsCsvRows, diffClass, signedBrl, cashStatHtml, renderView, businessBounds, Date */

// The period shown, kept while the program runs.
let closingsPeriod = null;

function closingsCardsHtml(st) {
  return '<div class="cards">' + cashStatHtml('Caixas fechados', st.count) +
    cashStatHtml('Faturamento', brl(st.revenue)) +
    cashStatHtml('Com diferença', st.withDiff, st.withDiff > 0 ? 'amber' : 'green') +
    cashStatHtml('Diferença total', signedBrl(st.diffTotal), diffClass(st.diffTotal)) + '</div>';
}

function operatorCell(name) {
  return name === null ? '<td><span class="muted">não registrado</span></td>' : `<td>${esc(name)}</td>`;
}

function closingDiffCell(diff) {
  if (diff === null) return '<td class="num">—</td>';
  if (diff === 0) return '<td class="num">sem diferença</td>';
  return `<td class="num ${diffClass(diff)}">${esc(signedBrl(diff))}</td>`;
}

function closingRowHtml(r) {
  const s = r.session;
  return `<tr${r.diff ? ' class="row-diff"' : ''}><td>${esc(fmtDate(s.openedAt))}</td><td>${esc(fmtDate(s.closedAt))}</td>` +
    `<td>${esc(r.duration)}</td>${operatorCell(r.openedBy)}${operatorCell(r.closedBy)}` +
    `<td class="num">${esc(r.summary.nSales)}</td><td class="num">${esc(brl(r.summary.revenue))}</td>` +
    `<td class="num">${esc(brl(r.expected))}</td><td class="num">${r.counted === null ? '—' : esc(brl(r.counted))}</td>` +
    closingDiffCell(r.diff) +
    `<td class="actions"><button type="button" class="btn small" data-action="view" data-id="${esc(s.id)}">Ver</button></td></tr>`;
}

function closingsTableHtml(rows) {
  if (rows.length === 0) return '<p class="empty">Nenhum caixa fechado no período.</p>';
  return '<div class="table-wrap"><table class="tbl closings-table"><thead><tr><th>Abertura</th><th>Fechamento</th>' +
    '<th>Duração</th><th>Abriu</th><th>Fechou</th><th class="num">Vendas</th><th class="num">Faturamento</th>' +
    '<th class="num">Esperado</th><th class="num">Contado</th><th class="num">Diferença</th><th class="actions">Ver</th>' +
    `</tr></thead><tbody>${rows.map(closingRowHtml).join('')}</tbody></table></div>`;
}

function closingsHeadHtml(p, empty) {
  return '<div class="page-head"><h1>Fechamentos de caixa</h1><div class="closings-period">' +
    `<label>De<input type="date" id="cl_from" value="${esc(p.from)}"></label>` +
    `<label>Até<input type="date" id="cl_to" value="${esc(p.to)}"></label>` +
    `<button type="button" class="btn" data-action="csv"${empty ? ' disabled' : ''}>CSV</button></div></div>`;
}

// Draws the closings screen into "main".
// The sales of the sessions closed in the period: from the opening of the
// first of them (or the period's start) on.
function closingsHistoryParts() {
  if (!closingsPeriod) closingsPeriod = defaultClosingsPeriod(Date.now());
  const { start, end } = businessBounds(closingsPeriod.from, closingsPeriod.to);
  let from = start;
  for (const s of db.sessions || []) {
    if (s && s.closedAt >= start && s.closedAt <= end && Number(s.openedAt) < from) from = Number(s.openedAt);
  }
  return [{ list: 'sales', from }];
}

function renderClosings(main) {
  if (!closingsPeriod) closingsPeriod = defaultClosingsPeriod(Date.now());
  const rows = closingRows(db.sessions, closingsPeriod.from, closingsPeriod.to);
  main.innerHTML = '<section class="closings-screen">' + closingsHeadHtml(closingsPeriod, rows.length === 0) +
    closingsCardsHtml(closingStats(rows)) + closingsTableHtml(rows) + '</section>';
  const root = main.firstElementChild;
  onAction(root, 'click', {
    csv: () => saveText('fechamentos-de-caixa.csv', csv(closingsCsvRows(rows))),
    view: (el) => {
      const s = db.sessions.find((x) => x.id === el.dataset.id);
      if (s) openCashReport(s, true, () => renderClosings(main));
    },
  });
  root.addEventListener('change', (ev) => {
    const key = { cl_from: 'from', cl_to: 'to' }[ev.target.id];
    // An emptied field keeps the period it had.
    if (key && ev.target.value) closingsPeriod[key] = ev.target.value;
    if (key) renderView('closings', main);
  });
}
