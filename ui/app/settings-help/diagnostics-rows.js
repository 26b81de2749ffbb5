// What the diagnostics dialog shows and copies: rows built from the host's
// summary, the document and the newest error-log lines.
/* global db, fmtDate, fmtBytes, currentUser, ROLE_LABEL, idleMinutes, payMethods, historyCount */

const DIAG_ERROR_LINES = 15;

// Below 1 MiB in whole KB, else in MB with one decimal.
function diagSizeText(bytes) {
  return fmtBytes(bytes);
}

// An error-log line "ms\tkind\trest…" as "date [kind] rest".
function diagErrorLine(line) {
  const f = String(line ?? '').split('\t');
  const at = Number(f[0]);
  const when = Number.isFinite(at) && f[0] !== '' ? fmtDate(at) : f[0];
  return `${when} [${f[1] ?? ''}] ${f.slice(2).join(' ')}`.trim();
}

function diagCount(list, word) {
  return `${Array.isArray(list) ? list.length : 0} ${word}`;
}

function diagExtText(ext) {
  if (!ext || !ext.path) return 'não configurada';
  let state = 'aguardando a próxima cópia';
  if (ext.lastError) state = `FALHOU: ${ext.lastError}`;
  else if (ext.lastOkAt) state = `última em ${fmtDate(ext.lastOkAt)}`;
  return `${ext.path} · ${state}`;
}

function diagSummaryRows(s) {
  if (!s) return [];
  const backups = s.autoBackups > 0
    ? `${s.autoBackups} arquivo(s) · último em ${fmtDate(s.lastAutoBackupAt)}` : 'nenhum ainda';
  return [
    ['Pasta de dados', String(s.dataDir)],
    ['Banco de dados', `${diagSizeText(s.dbBytes)} · integridade: ${s.integrity} · esquema v${s.schemaVersion}`],
    ['Backups automáticos', backups],
  ];
}

function diagDocumentRows() {
  const d = db || {};
  const idle = idleMinutes();
  const methods = payMethods().filter((m) => m.enabled).map((m) => m.name).join(', ');
  return [
    ['Cadastros', `${diagCount(d.products, 'produto(s)')} · ` +
      `${diagCount(d.clients, 'cliente(s)')} · ${diagCount(d.users, 'operador(es)')} · ` +
      `${diagCount(d.suppliers, 'fornecedor(es)')}`],
    // The long histories count the stored records the page does not hold.
    ['Movimento', `${historyCount('sales')} venda(s) · ${diagCount(d.sessions, 'caixa(s)')} · ` +
      `${historyCount('stockMoves')} movimentação(ões)`],
    ['Impressora térmica', (d.settings && d.settings.thermalPrinter) || '(padrão do sistema)'],
    ['Bloqueio por inatividade', idle === 0 ? 'desativado' : `${idle} min`],
    ['Formas de pagamento ativas', methods],
  ];
}

// The rows, label and value, in the dialog's order. "info": { summary
// (none without the host), ext, errors (lines), reportsOn (true/false/null), now }.
function diagRows(info) {
  const who = currentUser ? `${currentUser.name} (${ROLE_LABEL[currentUser.role] || currentUser.role})` : '—';
  const errors = info.errors || [];
  const rows = [
    ['Aplicativo', info.summary ? `PDV Tarvo ${info.summary.version}` : 'PDV Tarvo (modo navegador)'],
    ['Perfil logado', who],
    ...diagSummaryRows(info.summary),
  ];
  if (info.summary) rows.push(['Cópia externa', diagExtText(info.ext)]);
  rows.push(...diagDocumentRows(),
    // The host asks the engine library itself: the user-agent text carries a
    // number WebKit froze long ago.
    ['Navegador embutido (WebKitGTK)', (info.summary && info.summary.engine) || '—'],
    ['Agora', fmtDate(info.now)],
    ['Erros registrados', errors.length ? `${errors.length} (os mais recentes abaixo)` : 'nenhum']);
  if (info.reportsOn === true || info.reportsOn === false) {
    rows.push(['Envio de erros técnicos ao suporte', info.reportsOn ? 'ligado (sem dados pessoais)' : 'desligado']);
  }
  return rows;
}

// The first lines of the answer (the newest), formatted.
function diagErrorLines(errors) {
  return (errors || []).slice(0, DIAG_ERROR_LINES).map(diagErrorLine);
}

// Everything as plain text, for the support chat.
function diagCopyText(rows, errors) {
  let t = rows.map(([label, value]) => `${label}: ${value}`).join('\n');
  const lines = diagErrorLines(errors);
  if (lines.length) t += `\n\nERROS RECENTES\n${lines.join('\n')}`;
  return t;
}
