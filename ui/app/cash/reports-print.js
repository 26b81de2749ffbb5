// The reports of a period on paper: every section with every row, printed through the hidden frame.
/* global esc, fmtDate, db, printReceipt, dayText */

// The screen's style sheet stays behind in the page; the paper gets its
// own. Tables drawn as they scroll on screen are whole here, and the
// engine's skipping of content out of view is switched off, so every row
// reaches the paper.
const REP_PRINT_CSS = [
  '.rep-print{font:11px/1.35 Arial,Helvetica,sans-serif;color:#000}',
  '.rep-print h1{font:bold 16px Arial,Helvetica,sans-serif;margin:0 0 2px}',
  '.rep-print h2{font:bold 13px Arial,Helvetica,sans-serif;margin:14px 0 4px}',
  '.rep-print h3{font:bold 12px Arial,Helvetica,sans-serif;margin:8px 0 3px}',
  '.rep-print .table-wrap{content-visibility:visible!important;contain-intrinsic-height:none!important}',
  '.rep-print table{border-collapse:collapse;width:100%;margin:0 0 6px}',
  '.rep-print th,.rep-print td{border:1px solid #000;padding:2px 5px;text-align:left;vertical-align:top}',
  '.rep-print .num{text-align:right}',
  '.rep-print tr{break-inside:avoid}',
  '.rep-print .cards{display:flex;flex-wrap:wrap;gap:6px;margin:6px 0}',
  '.rep-print .card{border:1px solid #000;padding:4px 8px}',
  '.rep-print .card .label{font-size:10px;text-transform:uppercase}',
  '.rep-print .card .value{font-weight:bold;font-size:13px}',
  '.rep-print .badge{border:1px solid #000;padding:0 3px;font-size:10px}',
  '.rep-print .rep-bar-cell,.rep-print button,.rep-print input,.rep-print .rep-find,.rep-print .stat-hint{display:none}',
  '.rep-print .rep-note,.rep-print .muted{font-size:10px}',
].join('');

// The paper's head: store, title, the period and when it was printed.
function repPrintHeadHtml(period, now) {
  const days = period.from === period.to ? dayText(period.from)
    : `${dayText(period.from)} a ${dayText(period.to)}`;
  const store = db.settings && db.settings.storeName ? `${db.settings.storeName} — ` : '';
  return `<h1>${esc(store)}Relatórios</h1>` +
    `<p class="muted">Período: ${esc(days)} · impresso em ${esc(fmtDate(now))}</p>`;
}

// The whole report "body" (every section, every row) as paper markup.
function reportPrintHtml(period, body, now) {
  return `<div class="rep-print"><style>${REP_PRINT_CSS}</style>${repPrintHeadHtml(period, now)}${body}</div>`;
}

// Prints the report of "period" whose full markup is "body".
function printReport(period, body) {
  printReceipt(reportPrintHtml(period, body, Date.now()));
}
