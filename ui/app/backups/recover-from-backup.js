// The load-failure screen's backup view: a backup from this computer or from a file replaces the unreadable store.
/* global invoke, errText, toast, lockedModal, lockedConfirm, drawLoadFailure, recoverStore, readHostBackup,
   parseBackup, backupEntries, emergencyFirst, loadFailureBackupsHtml, NOT_A_BACKUP, console */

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
    else if (b.dataset.action === 'restore') restoreListedBackup(b.dataset.name);
    else if (b.dataset.action === 'pick') restorePickedBackup();
  };
}

async function restoreListedBackup(name) {
  const data = await readHostBackup(name);
  if (!data) return toast(UNREADABLE_BACKUP, true);
  return confirmRestore(data, UNREADABLE_BACKUP);
}

async function restorePickedBackup() {
  let text;
  try {
    text = await invoke('pick_backup_file', {});
  } catch (e) {
    console.error('pick_backup_file', errText(e));
    return toast(NOT_A_BACKUP, true);
  }
  if (text === null || text === undefined) return;
  const data = parseBackup(text);
  if (!data) return toast(NOT_A_BACKUP, true);
  return confirmRestore(data, NOT_A_BACKUP);
}

async function confirmRestore(data, failText) {
  if (!(await lockedConfirm('Restaurar este backup e usá-lo como banco atual?', 'Restaurar'))) {
    return drawLoadFailure();
  }
  return recoverStore(JSON.stringify(data), failText);
}
