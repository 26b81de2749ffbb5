// Importing a backup on a working computer: it becomes the document and goes through the ordinary save.
/* global $, invoke, db:writable, cart:writable, emptyCart, withDefaults, save, flushSave,
   go, toast, errText, openModal, closeModal, confirmBox, parseBackup, backupEntries,
   importDialogHtml, doExport, safetyCopy, pickedBackup, restoreNotes, backupPinNote, withReason, console, announce,
   pickHostFile */

const IMPORT_CONFIRM = 'Importar este backup substitui todos os dados atuais. Continuar?';
const NOT_A_BACKUP = 'Esse arquivo não é um backup válido do Quenvar.';

// Outside the program the settings screen's file field does the import.
function openBackupFileField() {
  let field = $('#s_file');
  if (!field) {
    go('settings');
    field = $('#s_file');
  }
  if (field) field.click();
}

async function doImport() {
  if (!invoke) return openBackupFileField();
  let entries;
  try {
    entries = backupEntries(await invoke('list_backups', {}));
  } catch (e) {
    return toast(errText(e), true);
  }
  const m = openModal(importDialogHtml(entries));
  m.onclick = (ev) => {
    const b = ev.target.closest('[data-action], [data-close]');
    if (!b) return;
    if (b.hasAttribute('data-close')) closeModal();
    else if (b.dataset.action === 'pick') importFromPickedFile();
    else if (b.dataset.action === 'import') importBackupFile(b.dataset.name, entryChecked(entries, b.dataset.name));
  };
}

// Whether the listed backup "name" was written with a checksum.
function entryChecked(entries, name) {
  return entries.some((e) => e.name === name && e.checksum);
}

async function importFromPickedFile() {
  const picked = pickedBackup(await pickHostFile('pick_backup_file'));
  if (!picked) return;
  const data = parseBackup(picked.text);
  closeModal();
  if (!data) return toast(NOT_A_BACKUP, true);
  if (!(await confirmBox(`${IMPORT_CONFIRM} ${restoreNotes(data, picked.checked)}`, 'Importar'))) return;
  await applyImportedBackup(data);
}

// The backup "name" of the host's list as {data}, or {error} with the
// host's reason when it cannot be read (one whose checksum does not match
// is refused there) and '' when it is no backup.
async function readHostBackup(name) {
  let text;
  try {
    text = await invoke('read_backup', { name: String(name) });
  } catch (e) {
    console.error('read_backup', errText(e));
    return { error: errText(e) };
  }
  const data = parseBackup(text);
  return data ? { data } : { error: '' };
}

async function importBackupFile(name, checked) {
  const got = await readHostBackup(name);
  closeModal();
  if (!got.data) return toast(withReason('Arquivo de backup inválido.', got.error), true);
  if (!(await confirmBox(`${IMPORT_CONFIRM} ${restoreNotes(got.data, checked)}`, 'Importar'))) return;
  await applyImportedBackup(got.data);
}

// Makes "data" (a checked backup) the current document and stores it under
// the signed-in operator's rights, after a safety copy of the data it
// replaces. Returns whether it was stored; a refused or failed save has
// already been shown by the save bridge.
async function applyImportedBackup(data) {
  const copy = invoke ? await safetyCopy('Nada foi importado.') : '';
  if (copy === null) return false;
  db = withDefaults(data);
  save();
  if (!(await flushSave())) return false;
  if (invoke) {
    // The operators and their PINs may have changed with the backup.
    await announce('signed-out');
    toast(withReason(`Backup importado. Os dados anteriores foram guardados em: ${copy}. Entre novamente.`,
      backupPinNote(data)));
  } else {
    cart = emptyCart();
    go('settings');
    toast('Backup importado.');
  }
  return true;
}

// Actions of the settings screen's backup buttons (backupButtonsHtml).
const BACKUP_ACTIONS = {
  backupExport: () => doExport(),
  backupImport: () => doImport(),
};
