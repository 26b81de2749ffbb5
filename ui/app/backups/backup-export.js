// A manual backup of the whole document: to the host's backups folder, or downloaded outside the program.
/* global invoke, db, toast, errText, reportError, downloadText, isoDay, backupDownloadName, console */

async function doExport() {
  const json = JSON.stringify(db, null, 2);
  if (!invoke) {
    downloadText(backupDownloadName(isoDay(new Date())), json);
    return true;
  }
  try {
    const path = await invoke('export_backup', { json });
    toast('Backup salvo em: ' + path);
    return true;
  } catch (e) {
    const msg = errText(e);
    console.error('export_backup', msg);
    reportError('backup', 'export_backup: ' + msg);
    toast('Falha ao exportar backup.', true);
    return false;
  }
}
