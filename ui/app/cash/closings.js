// Closed cash sessions of a period: rows, totals and the CSV export.
/* global db, sessionSummary, fmtDate, fmtElapsed, csvReais, isoDay, businessBounds */

const CLOSINGS_PERIOD_DAYS = 30;

// The 30 days ending on the day of "now": {from, to} as YYYY-MM-DD.
function defaultClosingsPeriod(now) {
  const d = new Date(now);
  const from = new Date(d.getFullYear(), d.getMonth(), d.getDate() - (CLOSINGS_PERIOD_DAYS - 1));
  return { from: isoDay(from), to: isoDay(d) };
}


function userName(id) {
  const u = id ? (db.users || []).find((x) => x.id === id) : null;
  return u ? u.name : null;
}

// One listed closing: the session, its summary and the figures the
// screen and the export show. The stored expectation wins over a new one.
function closingRow(s) {
  const x = sessionSummary(s);
  const expected = typeof s.expectedAtClose === 'number' ? s.expectedAtClose : x.expected;
  const counted = typeof s.counted === 'number' ? s.counted : null;
  return {
    session: s,
    summary: x,
    expected,
    counted,
    diff: counted === null ? null : counted - expected,
    openedBy: userName(s.openedBy),
    closedBy: userName(s.closedBy),
    duration: fmtElapsed(s.closedAt - s.openedAt),
  };
}

// The sessions closed inside the period, newest closing first.
function closingRows(sessions, from, to) {
  const { start, end } = businessBounds(from, to);
  return (sessions || []).filter((s) => s.closedAt && s.closedAt >= start && s.closedAt <= end)
    .sort((a, b) => b.closedAt - a.closedAt).map(closingRow);
}

function closingStats(rows) {
  const diffs = rows.map((r) => r.diff).filter((d) => d !== null);
  return {
    count: rows.length,
    revenue: rows.reduce((t, r) => t + r.summary.revenue, 0),
    withDiff: diffs.filter((d) => d !== 0).length,
    diffTotal: diffs.reduce((t, d) => t + d, 0),
  };
}

// The rows of fechamentos-de-caixa.csv, header first.
function closingsCsvRows(rows) {
  const out = [['Abertura', 'Fechamento', 'Duracao', 'Abriu', 'Fechou', 'Vendas', 'Faturamento',
    'Troco inicial', 'Esperado', 'Contado', 'Diferenca']];
  for (const r of rows) {
    out.push([fmtDate(r.session.openedAt), fmtDate(r.session.closedAt), r.duration,
      r.openedBy || '—', r.closedBy || '—', r.summary.nSales, csvReais(r.summary.revenue),
      csvReais(r.session.opening), csvReais(r.expected),
      r.counted === null ? '' : csvReais(r.counted), r.diff === null ? '' : csvReais(r.diff)]);
  }
  return out;
}

