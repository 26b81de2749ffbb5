// Shown when the stored data cannot be read: nothing is saved until a retry, a restore or a fresh start.
/* global $, invoke, errText, toast, openModal, closeModal, confirmBox,
   loadFailureHtml, drawLoadFailureBackups, restoreListedBackup, dbLocked:writable, loginActive:writable, view:writable, console, announce */

let loadFailureText = '';
// The emergency backup {name, path} that holds what the page held when the
// store broke under it; null when the screen comes from a failed load.
let loadFailureEmergency = null;
// Whether the host found the store damaged, the one case a restore or a
// fresh start may replace it: data that is only out of reach (a folder
// without the right to write, a lock, a set-up that failed) is never
// offered for replacement.
let loadFailureOffer = false;
let loadFailureUp = false;

// "err" is what load_db raised: a host text or an Error; "emergency", when
// given, the emergency backup to offer first.
function renderLoadFailure(err, emergency) {
  dbLocked = true;
  loginActive = true;
  view = '';
  loadFailureText = errText(err);
  loadFailureEmergency = emergency && emergency.name ? emergency : null;
  const nav = $('#nav');
  if (nav) nav.innerHTML = '';
  const main = $('#main');
  main.classList.remove('fill');
  main.innerHTML = '';
  announce('status-changed');
  loadFailureOffer = false;
  loadFailureUp = true;
  drawLoadFailure();
  offerRecoveryWhenDamaged();
}

async function offerRecoveryWhenDamaged() {
  let state = '';
  try {
    if (invoke) state = await invoke('store_state', {});
  } catch (e) {
    console.error('store_state', errText(e));
  }
  if (state !== 'damaged' || !loadFailureUp || loadFailureOffer) return;
  loadFailureOffer = true;
  drawLoadFailure();
}

// The dialog of this screen: a click outside it must not leave the page
// without a way out.
function lockedModal(html) {
  const m = openModal(html);
  m.onmousedown = null;
  return m;
}

// confirmBox, likewise kept open by clicks outside it.
function lockedConfirm(msg, okLabel) {
  const answer = confirmBox(msg, okLabel);
  $('#modal').onmousedown = null;
  return answer;
}

function drawLoadFailure() {
  const m = lockedModal(loadFailureHtml(loadFailureText, loadFailureEmergency, loadFailureOffer));
  m.onclick = (ev) => {
    const b = ev.target.closest('[data-action]');
    if (!b) return;
    if (b.dataset.action === 'emergency' && loadFailureOffer && loadFailureEmergency) {
      // The host read this copy back against what the page held when it
      // wrote it, and read_backup checks it against its checksum.
      restoreListedBackup(loadFailureEmergency.name, true);
    } else if (b.dataset.action === 'retry') {
      leaveLoadFailure();
    } else if (b.dataset.action === 'backups' && loadFailureOffer) {
      drawLoadFailureBackups();
    } else if (b.dataset.action === 'fresh' && loadFailureOffer) {
      startFromScratch();
    }
  };
}

function leaveLoadFailure() {
  loadFailureUp = false;
  dbLocked = false;
  loginActive = false;
  closeModal();
  announce('boot-wanted');
}

// Asks the host to set the unreadable store aside and start over, empty
// ("json" null) or from a backup's text. Resolves whether it did; a failure
// is shown as "failText", or as the host's own text when that is null, and
// the first view is drawn again.
async function recoverStore(json, failText) {
  let kept;
  try {
    if (!invoke) throw new Error('Banco de dados indisponível.');
    kept = await invoke('recover_db', { json });
  } catch (e) {
    const msg = errText(e);
    console.error('recover_db', msg);
    // The host's reason follows the screen's own words, so the operator
    // learns why (a full disk, a folder without permission).
    toast(failText && failText !== msg ? `${failText} ${msg}` : msg, true);
    drawLoadFailure();
    return false;
  }
  leaveLoadFailure();
  toast(recoveredText(kept));
  return true;
}

// The confirmation of a recovery, naming where the old file was kept.
function recoveredText(kept) {
  if (typeof kept !== 'string' || !kept) return 'Banco de dados recuperado.';
  return 'Banco de dados recuperado. O arquivo danificado foi guardado em: ' + kept;
}

async function startFromScratch() {
  const yes = await lockedConfirm(
    'Iniciar com banco vazio? Uma cópia do arquivo atual será guardada na pasta de backups.',
    'Começar do zero');
  if (!yes) return drawLoadFailure();
  return recoverStore(null, null);
}
