// A manual backup of the whole document: to the host's backups folder, or downloaded outside the program.
/* global invoke, db, toast, errText, reportError, downloadText, isoDay, backupDownloadName, flushSave, isStoreDamage,
   rescueDamagedStore, console, wholeHistory */

async function doExport() {
  if (!invoke) {
    downloadText(backupDownloadName(isoDay(new Date())), JSON.stringify(db, null, 2));
    return true;
  }
  // The host writes what it has stored: what is still pending goes first.
  if (!(await flushSave())) return false;
  try {
    const path = await invoke('export_backup', {});
    toast('Backup salvo em: ' + path);
    return true;
  } catch (e) {
    const msg = errText(e);
    console.error('export_backup', msg);
    if (isStoreDamage(msg)) {
      rescueDamagedStore(msg);
      return false;
    }
    reportError('backup', 'export_backup: ' + msg);
    toast('Falha ao exportar backup: ' + msg, true);
    return false;
  }
}

// A manual backup of the data as they stand (pending changes included),
// taken before something replaces them. Its path; null, after telling the
// operator that "nothingDone", when it could not be written.
async function safetyCopy(nothingDone) {
  await flushSave();
  try {
    // A copy of what the page holds: the whole history first.
    await wholeHistory();
    return await invoke('export_backup', { json: JSON.stringify(db, null, 2) });
  } catch (e) {
    console.error('export_backup', errText(e));
    if (isStoreDamage(errText(e))) rescueDamagedStore(errText(e));
    toast(`Não foi possível guardar a cópia de segurança. ${nothingDone}`, true);
    return null;
  }
}
