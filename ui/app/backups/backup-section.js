// The settings screen's backup section: export, import, the browser-mode file field and "Apagar tudo".
/* global invoke, db:writable, cart:writable, emptyCart, emptyDb, save, saveTimer:writable,
   saveDirty:writable, clearTimeout, endSession, renderLogin, go, toast, errText, confirmBox,
   backupButtonsHtml, BACKUP_ACTIONS, parseBackup, applyImportedBackup, IMPORT_CONFIRM, safetyCopy,
   chosenFile, readChosenFile */

function backupSectionHtml(isAdmin) {
  return '<h2 id="sec_backup">Backup dos dados</h2><div class="card set-card">' +
    '<p class="muted">Os dados da loja ficam guardados neste computador. Faça backup com frequência.</p>' +
    `<div class="set-buttons">${backupButtonsHtml(isAdmin)}` +
    (isAdmin ? '<button type="button" class="btn danger" data-action="eraseAll">Apagar tudo</button>' : '') +
    '</div><input type="file" id="s_file" class="hidden" accept=".json,application/json" ' +
    'data-action="backupFile"></div>';
}

// With the host: a manual backup first; nothing is erased when it fails.
async function eraseWithHost() {
  const path = await safetyCopy('Nada foi apagado.');
  if (path === null) return;
  clearTimeout(saveTimer);
  saveTimer = null;
  saveDirty = false;
  try {
    await invoke('reset_db', {});
  } catch (e) {
    return toast(errText(e), true);
  }
  await endSession();
  renderLogin();
  toast('Dados apagados. Cópia guardada em: ' + path);
}

async function eraseAll() {
  const ok = await confirmBox('Apagar TODOS os dados (produtos, clientes, vendas, caixa)? Antes, o sistema guarda ' +
    'uma cópia de segurança no computador.', 'Apagar tudo');
  if (!ok) return;
  if (invoke) return eraseWithHost();
  db = emptyDb();
  save();
  cart = emptyCart();
  go('settings');
  toast('Dados apagados.');
}

// The hidden file field: a backup chosen outside the program.
async function onBackupFileChange(el) {
  const file = chosenFile(el, { again: true });
  if (!file) return;
  const invalid = 'Arquivo de backup inválido.';
  const text = await readChosenFile(file, { asText: true, failed: () => invalid });
  if (text === null) return;
  const data = parseBackup(text);
  if (!data) return toast(invalid, true);
  if (!(await confirmBox(IMPORT_CONFIRM, 'Importar'))) return;
  await applyImportedBackup(data);
}

const BACKUP_SECTION_ACTIONS = {
  ...BACKUP_ACTIONS,
  eraseAll: () => eraseAll(),
};
