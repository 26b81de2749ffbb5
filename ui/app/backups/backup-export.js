// A manual backup of the whole document: to the host's backups folder, or downloaded outside the program.
/* global invoke, db, toast, errText, reportError, downloadText, isoDay, backupDownloadName, flushSave, isStoreDamage,
   rescueDamagedStore, console */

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
// taken before something replaces them: the host writes it from what it
// stores, once what is pending is stored. Its path; null, after telling
// the operator why and that "nothingDone", when it could not be written.
async function safetyCopy(nothingDone) {
  const refuse = (why) => {
    toast(`Não foi possível guardar a cópia de segurança: ${why} ${nothingDone}`, true);
    return null;
  };
  if (!(await flushSave())) return refuse('as últimas alterações ainda não foram gravadas no banco de dados.');
  try {
    return await invoke('export_backup', {});
  } catch (e) {
    const why = errText(e);
    console.error('export_backup', why);
    if (isStoreDamage(why)) rescueDamagedStore(why);
    return refuse(/[.!?]$/.test(why) ? why : why + '.');
  }
}
