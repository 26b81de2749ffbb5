// The store broke under the running program: what the page holds goes to an emergency backup, offered by the load-failure screen.
/* global invoke, errText, toast, reportError, renderLoadFailure, wholeDocumentText, changeSeq, dbLocked, console,
   historyWithin, HISTORY_RECENT_DAYS */

// The emergency backup written in this page's life ({name, path}), and the
// rescue under way.
let emergencyKept = null;
let emergencyRescue = null;
// How long the copy waits for the older history the page does not hold yet.
const EMERGENCY_HISTORY_WAIT_MS = 10000;

// Writes the whole document to an emergency backup and shows the
// load-failure screen offering it, once the host finds the store damaged;
// "msg" is the host's damage text. Resolves true once the backup is
// written, false when the store is not damaged or the copy failed. One rescue at a time: a second
// call (the save and a copy failing together) waits for the first, and one
// made while the screen that offers the backup is still up writes nothing.
function rescueDamagedStore(msg) {
  if (emergencyKept && dbLocked) return Promise.resolve(true);
  if (!emergencyRescue) {
    emergencyRescue = writeEmergencyCopy(msg).finally(() => {
      emergencyRescue = null;
    });
  }
  return emergencyRescue;
}

// Whether the host itself finds the store damaged: the text of a failure
// only says where to look, and may quote the shop's data.
async function storeFoundDamaged() {
  try {
    return (await invoke('store_state', {})) === 'damaged';
  } catch (e) {
    console.error('store_state', errText(e));
    return false;
  }
}

async function writeEmergencyCopy(msg) {
  if (!(await storeFoundDamaged())) return false;
  reportError('save', msg);
  // The older history still coming is asked for first: a copy without it
  // must not be offered in the store's place.
  const whole = await historyWithin(EMERGENCY_HISTORY_WAIT_MS);
  let kept = null;
  try {
    // A change made while the copy was on its way is written again with it.
    for (let tries = 0; tries < 3; tries++) {
      const seq = changeSeq;
      kept = await invoke('write_emergency_backup', { json: wholeDocumentText() });
      if (seq === changeSeq) break;
    }
  } catch (e) {
    const why = errText(e);
    console.error('write_emergency_backup', why);
    toast('O banco de dados está danificado e a cópia de emergência falhou: ' + why +
      ' Não feche o programa: o que está na tela só existe nele.', true);
    return false;
  }
  const path = kept && kept.path ? kept.path : '';
  if (!whole) {
    renderLoadFailure(msg, null);
    toast(`O banco de dados está danificado. A cópia de emergência guarda o que estava na tela, com as vendas e ` +
      `movimentações dos últimos ${HISTORY_RECENT_DAYS} dias: ${path}. As mais antigas estão nos backups automáticos.`, true);
    return true;
  }
  emergencyKept = kept;
  renderLoadFailure(msg, kept);
  toast('O banco de dados está danificado. Tudo o que estava na tela foi guardado na cópia de emergência: ' + path, true);
  return true;
}
