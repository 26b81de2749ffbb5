// Markup of the backup dialogs: the import dialog, the load-failure views and the settings buttons.
/* global esc, titleX, fmtDate, fmtBytes, backupPlace, backupSalesText, FUTURE_BACKUP_NOTE, backupOrderNote */

const NO_BACKUPS_HTML = '<p class="empty">Nenhum backup encontrado.</p>';

// A table of the host's backup entries, in its order, with date and time
// (and a note on a date in the future), size, sales count and a small
// primary button "label" on each row (data-action "action", data-name the
// name as the host gave it), and a note when that order does not follow
// the dates; or the empty line. "scroll" caps the table at half the window.
function backupTableHtml(entries, label, action, scroll) {
  if (!entries.length) return NO_BACKUPS_HTML;
  const rows = entries.map((e) => `<tr data-name="${esc(e.name)}"><td>${esc(fmtDate(e.at))}` +
    `${e.future ? `<br><small class="warn" data-future>${esc(FUTURE_BACKUP_NOTE)}</small>` : ''}</td>` +
    `<td>${esc(backupPlace(e.name))}</td><td class="num">${esc(fmtBytes(e.bytes))}</td>` +
    `<td class="num">${esc(backupSalesText(e.sales))}</td><td class="actions">` +
    `<button type="button" class="btn small primary" data-action="${esc(action)}" data-name="${esc(e.name)}"` +
    ` title="${esc(e.name)}">${esc(label)}</button></td></tr>`).join('');
  return `<div class="table-wrap bk-table${scroll ? ' bk-scroll' : ''}"><table class="tbl">` +
    '<thead><tr><th>Data e hora</th><th>Origem</th><th class="num">Tamanho</th><th class="num">Vendas</th>' +
    `<th class="actions"></th></tr></thead><tbody>${rows}</tbody></table></div>` + orderNoteHtml(entries);
}

function orderNoteHtml(entries) {
  const note = backupOrderNote(entries);
  return note ? `<p class="muted" data-order-note>${esc(note)}</p>` : '';
}

function importDialogHtml(entries) {
  return titleX('Importar backup') +
    '<p>Para restaurar de um pendrive, HD ou pasta da nuvem (inclusive em outro computador), escolha o arquivo.</p>' +
    '<p><button type="button" class="btn primary" data-action="pick">Escolher arquivo…</button></p>' +
    '<p>Ou use um dos backups guardados neste computador:</p>' +
    backupTableHtml(entries, 'Importar', 'import', false);
}

// First view of the load-failure dialog; "msg" is the error's text,
// "emergency" the emergency backup {name} to offer first, or null.
// Without "offerRecovery" (data only out of reach, or not yet known to be
// damaged) nothing that replaces the store is offered.
function loadFailureHtml(msg, emergency, offerRecovery = true) {
  return '<div class="load-fail-box"><h2>Não foi possível abrir o banco de dados</h2>' +
    '<p>Seus dados <strong>não foram apagados</strong> e nada será gravado até você decidir.</p>' +
    `<p class="muted lf-error">${esc(msg)}</p>` + (emergency && offerRecovery ? emergencyOfferHtml(emergency) : '') +
    '<div class="modal-actions lf-actions">' +
    '<button type="button" class="btn" data-action="retry">Tentar novamente</button>' +
    (offerRecovery ? loadFailureRecoveryHtml() : '') + '</div></div>';
}

function loadFailureRecoveryHtml() {
  return '<button type="button" class="btn primary" data-action="backups">Restaurar de um backup</button>' +
    '<button type="button" class="btn danger" data-action="fresh">Começar do zero</button>';
}

function emergencyOfferHtml(emergency) {
  return '<div class="lf-emergency"><p>Tudo o que estava na tela, vendas incluídas, foi guardado na ' +
    `cópia de emergência <strong>${esc(emergency.name)}</strong>. Restaure-a para continuar de onde parou.</p>` +
    '<button type="button" class="btn primary" data-action="emergency">Restaurar a cópia de emergência</button></div>';
}

// Backup view of the load-failure dialog.
function loadFailureBackupsHtml(entries) {
  return '<div class="load-fail-box"><h2>Restaurar backup</h2>' +
    backupTableHtml(entries, 'Restaurar', 'restore', true) +
    '<div class="modal-actions lf-actions">' +
    '<button type="button" class="btn" data-action="back">Voltar</button>' +
    '<button type="button" class="btn primary" data-action="pick">Escolher arquivo…</button></div></div>';
}

// The export and import buttons of the settings screen's backup section;
// importing is the administrator's. Their actions are in BACKUP_ACTIONS.
function backupButtonsHtml(isAdmin) {
  return '<button type="button" class="btn" data-action="backupExport">Exportar backup</button>' +
    (isAdmin ? '<button type="button" class="btn" data-action="backupImport">Importar backup</button>' : '');
}
