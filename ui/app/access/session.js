// Who is signed in: sign-in glue, sign-out and the idle lock.
/* global db:writable, invoke, emptyDb, cart:writable, emptyCart, flushSave, saveTimer:writable,
   saveDirty:writable, bkInfo:writable, saveRetryTimer:writable, storedSeq:writable, changeSeq, unsavedCount,
   heldAside:writable, loadedBehindHeld:writable,
   askUnsaved, $,
   bkTimer:writable, checkExtBackup, toast, closeModal, go, renderLogin, idleMinutes, suspendSale,
   sessionStorage, setTimeout, clearTimeout, setInterval, console, checkUpdateQuiet,
   lastSaveOutcome, nextChange, saveNeedsWhole, historyWhole, wholeHistory,
   errText, PAGE_TOKEN, currentUser:writable, loginActive:writable, audit, announce, dropPaymentForLock */

const EXT_BACKUP_EVERY_MS = 5 * 60000;

let loginInfo = null;
let idleTimer = null;
// True while the screen is locked over changes the host has not stored yet:
// the document stays, and the sign-out is finished once they are stored
// (finishHeldSignOut) or the document is taken over by the next sign-in
// (takeHeldDocument).
let lockHeld = false;
// Changes handed to the host at a lock (lock_session): it keeps them as the
// operator's who made them and stores them under that operator's rules,
// ahead of any later save, whoever signs in. The page asks for them to be
// stored until the host has them all.
let heldOnHost = false;
// The page's document holds what the host keeps: this page handed it over
// and has not loaded the store since. A page loaded after the hand-over (a
// reload of a page that died, a sign-in that loaded) has them only once
// the host has stored them.
let heldInDocument = false;
let heldSeq = 0;
let heldTimer = null;
let heldTries = 0;
const HELD_RETRY_FIRST_MS = 5000;
const HELD_RETRY_MAX_MS = 60000;
// True from the sign-in command to the entry, so that a held sign-out does
// not end the session that is just starting.
let signInBusy = false;

function setSessionUser(u) {
  try {
    if (u) sessionStorage.setItem('pdv-user', u.id);
    else sessionStorage.removeItem('pdv-user');
  } catch (e) {
    // Storage may be unavailable; only the browser-mode reload reads it.
  }
}

async function refreshLoginInfo() {
  loginInfo = invoke ? await invoke('login_info', {}) : null;
}

// The sign-in list as the host stores it now, read again whenever the page
// goes back to the sign-in screen: operators added during the session are
// on it. The list already shown stays when the host does not answer.
async function refreshSignInList() {
  try {
    await refreshLoginInfo();
  } catch (e) {
    console.error('login_info', e);
  }
}

// Starts the work of operator "u" after a successful sign-in.
function enterAs(u, action) {
  currentUser = u;
  setSessionUser(u);
  loginActive = false;
  armIdle();
  setTimeout(() => {
    checkUpdateQuiet();
  }, 8000);
  bkInfo = null;
  checkExtBackup();
  if (!bkTimer) bkTimer = setInterval(checkExtBackup, EXT_BACKUP_EVERY_MS);
  closeModal();
  audit(action);
  go('dash');
  toast(`Bem-vindo, ${u.name}.`);
}

// Nobody signed in on the page: the operator's screen, cart and idle timer go.
function leavePage() {
  currentUser = null;
  setSessionUser(null);
  // Nothing of the operator who left stays on screen behind the sign-in layer.
  announce('operator-left');
  cart = emptyCart();
  clearTimeout(idleTimer);
  idleTimer = null;
}

// Forgets the changes not yet stored, so that nothing sends them later and
// nothing asks about them any more. What the host holds of a lock is not
// the page's to forget: it stays counted until the host has stored it.
function dropUnsaved() {
  clearTimeout(saveTimer);
  saveTimer = null;
  clearTimeout(saveRetryTimer);
  saveRetryTimer = null;
  saveDirty = false;
  if (heldOnHost) heldAside += Math.max(0, heldSeq - storedSeq);
  storedSeq = changeSeq;
}

// Signs out on the host and lets go of the document.
async function endHostSession() {
  try {
    await invoke('logout', {});
  } catch (e) {
    console.error('logout', e);
  }
  db = emptyDb();
  heldInDocument = false;
  loadedBehindHeld = false;
  await refreshSignInList();
}

// Back to nobody signed in. With the host, unsaved changes are dropped
// (callers that must keep them flush first) and no business data stays.
// While the host still holds an earlier lock's changes, the sign-in screen
// says so, as behind that lock.
async function endSession() {
  leavePage();
  lockHeld = false;
  if (!invoke) return;
  dropUnsaved();
  await endHostSession();
  lockHeld = heldOnHost;
}

// Signing out asks first while the host has not stored every change, as
// closing the window does: retrying is the default, losing them a choice.
async function logout() {
  audit('Saiu do sistema');
  if (invoke && !(await flushSave()) && unsavedCount() > 0 && currentUser) {
    askUnsaved('sair', signOutNow);
    return;
  }
  await signOutNow();
}

async function signOutNow() {
  await endSession();
  renderLogin();
}

function armIdle() {
  clearTimeout(idleTimer);
  idleTimer = null;
  if (!invoke || !currentUser || loginActive) return;
  const minutes = idleMinutes();
  if (minutes === 0) return;
  idleTimer = setTimeout(autoLock, minutes * 60000);
}

function autoLock() {
  idleTimer = null;
  lockScreen('Sessão bloqueada por inatividade', 'Sessão bloqueada por inatividade.');
}

// Holds the cart, writes the audit entry and signs out to the PIN screen.
// Changes the host could not store stay in memory and are sent again behind
// the lock (lockHeld); nothing is thrown away.
async function lockScreen(action, msg) {
  if (!currentUser || loginActive) return;
  dropPaymentForLock();
  if (cart.items.length) suspendSale(true);
  audit(action);
  let stored = await flushSave();
  // A refused sale answered meanwhile may have come back into the cart.
  if (currentUser && cart.items.length) {
    suspendSale(true);
    stored = await flushSave();
  }
  const held = invoke && !stored && unsavedCount() > 0 && currentUser ? await holdOnHost() : 'none';
  if (held === 'failed') {
    // Nothing of them would be stored as the operator's: the lock waits.
    toast('Não foi possível bloquear a tela: há alterações ainda não gravadas. Tente de novo.', true);
    return;
  }
  if (held === 'held') {
    leavePage();
    lockHeld = true;
    await refreshSignInList();
  } else {
    await endSession();
  }
  closeModal();
  renderLogin();
  toast(msg || 'Tela bloqueada. Entre com o PIN.');
}

// Hands the changes not stored yet to the host, which ends the session
// and keeps them as the signed-in operator's: "held", "none" (nothing to
// hold) or "failed".
async function holdOnHost() {
  // A document loaded without what the host already holds is not handed
  // over: the host would store it after those, on a store it was not
  // built on, and refuse it. Its changes wait in the page for a save.
  if (loadedBehindHeld) return 'failed';
  let change;
  try {
    // A whole send must carry the older history too.
    if (saveNeedsWhole() && !historyWhole()) await wholeHistory();
    change = nextChange();
    if (!change) return 'none';
    await invoke('lock_session', { put: change.put, layout: change.layout, whole: !!change.whole, page: PAGE_TOKEN });
  } catch (e) {
    console.error('lock_session', errText(e));
    return 'failed';
  }
  // Taken as stored: the host stores them before anything sent later.
  change.commit();
  clearTimeout(saveTimer);
  saveTimer = null;
  clearTimeout(saveRetryTimer);
  saveRetryTimer = null;
  saveDirty = false;
  heldSeq = changeSeq;
  heldOnHost = true;
  heldInDocument = true;
  heldTries = 0;
  retryHeldLater();
  return 'held';
}

// At boot: whether the host still holds change sets handed over by a page
// before this one (the page died and was loaded again). They are tried
// once; what is left is then treated as after a lock of this page: counted
// among the changes not stored (closing asks), tried again until stored,
// and told on the sign-in screen ("signedIn": someone's session outlived
// the page). A failed try means some are left.
async function heldAtBoot(signedIn) {
  if (heldOnHost) return;
  let left;
  try {
    left = await invoke('store_held', {});
  } catch (e) {
    console.error('store_held', errText(e));
    left = 1;
  }
  if (!(left > 0)) return;
  heldAside = left;
  heldOnHost = true;
  heldInDocument = false;
  loadedBehindHeld = signedIn;
  lockHeld = !signedIn;
  heldTries = 1;
  retryHeldLater();
}

function retryHeldLater() {
  clearTimeout(heldTimer);
  const wait = Math.min(HELD_RETRY_MAX_MS, HELD_RETRY_FIRST_MS * 2 ** heldTries);
  heldTimer = setTimeout(storeHeld, wait);
}

// Asks the host to store what it holds; true once it holds nothing more.
async function storeHeld() {
  clearTimeout(heldTimer);
  heldTimer = null;
  if (!heldOnHost) return true;
  let left = -1;
  try {
    left = await invoke('store_held', {});
  } catch (e) {
    console.error('store_held', errText(e));
  }
  if (left !== 0) {
    heldTries++;
    retryHeldLater();
    return false;
  }
  heldStored();
  await finishHeldSignOut();
  return true;
}

function heldStored() {
  clearTimeout(heldTimer);
  heldTimer = null;
  heldOnHost = false;
  heldTries = 0;
  storedSeq = Math.max(storedSeq, heldSeq);
  heldAside = 0;
  announce('status-changed');
}

// Ends the sign-out a lock held back, once its changes are stored and
// nobody has signed in again meanwhile. Called after every send too: a
// save the host stored went in after what it held.
async function finishHeldSignOut() {
  if (heldOnHost && currentUser && lastSaveOutcome === 'stored') heldStored();
  if (!lockHeld || currentUser || signInBusy || heldOnHost) return;
  lockHeld = false;
  const note = $('[data-held-note]');
  if (note) note.remove();
  await endHostSession();
}

// At a sign-in over a held lock: true when the page must keep its
// document, which holds the changes the host still keeps (a load would
// show the store without them until they are stored). A document without
// them is never kept: the sign-in loads.
async function takeHeldDocument() {
  const held = lockHeld;
  lockHeld = false;
  if (held && heldOnHost && heldInDocument) return true;
  heldInDocument = false;
  loadedBehindHeld = heldOnHost;
  return false;
}

// Key, button, touch and wheel re-arm the idle lock; pointer movement does not.
function installIdleListeners(doc) {
  for (const type of ['keydown', 'mousedown', 'touchstart', 'wheel']) {
    doc.addEventListener(type, armIdle, { capture: true, passive: true });
  }
}
