// The load-failure screen's backup view: a backup from this computer or from a file replaces the unreadable store.
/* global invoke, errText, toast, lockedModal, lockedConfirm, drawLoadFailure, recoverStore, readHostBackup,
   parseBackup, backupEntries, emergencyFirst, loadFailureBackupsHtml, NOT_A_BACKUP, entryChecked, pickedBackup,
   restoreNotes, withReason, console, pickHostFile */

const UNREADABLE_BACKUP = 'Backup inválido ou ilegível.';

async function drawLoadFailureBackups() {
  let entries = [];
  try {
    // The host lists backups while the store cannot be read, signed in or not.
    if (invoke) entries = emergencyFirst(backupEntries(await invoke('list_backups', {})));
  } catch (e) {
    console.error('list_backups', errText(e));
  }
  const m = lockedModal(loadFailureBackupsHtml(entries));
  m.onclick = (ev) => {
    const b = ev.target.closest('[data-action]');
    if (!b) return;
    if (b.dataset.action === 'back') drawLoadFailure();
    else if (b.dataset.action === 'restore') restoreListedBackup(b.dataset.name, entryChecked(entries, b.dataset.name));
    else if (b.dataset.action === 'pick') restorePickedBackup();
  };
}

async function restoreListedBackup(name, checked) {
  const got = await readHostBackup(name);
  if (!got.data) return toast(withReason(UNREADABLE_BACKUP, got.error), true);
  return confirmRestore(got.data, UNREADABLE_BACKUP, checked);
}

async function restorePickedBackup() {
  const picked = pickedBackup(await pickHostFile('pick_backup_file', (why) => withReason(NOT_A_BACKUP, why)));
  if (!picked) return;
  const data = parseBackup(picked.text);
  if (!data) return toast(NOT_A_BACKUP, true);
  return confirmRestore(data, NOT_A_BACKUP, picked.checked);
}

async function confirmRestore(data, failText, checked) {
  const question = 'Restaurar este backup e usá-lo como banco atual?';
  if (!(await lockedConfirm(`${question} ${restoreNotes(data, checked)}`, 'Restaurar'))) {
    return drawLoadFailure();
  }
  return recoverStore(JSON.stringify(data), failText);
}
