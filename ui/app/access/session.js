// Who is signed in: sign-in glue, audit log, sign-out and the idle lock.
/* global db:writable, invoke, emptyDb, cart:writable, emptyCart, flushSave, save, saveTimer:writable,
   saveDirty:writable, bkInfo:writable,
   bkTimer:writable, checkExtBackup, uid, toast, closeModal, go, renderLogin, idleMinutes, suspendSale,
   sessionStorage, setTimeout, clearTimeout, setInterval, console, checkUpdateQuiet, closeDrops,
   renderFooter, renderTopMenu */

const AUDIT_MAX = 800;
const EXT_BACKUP_EVERY_MS = 5 * 60000;

let currentUser = null;
let loginActive = false;
let loginInfo = null;
let idleTimer = null;

// Newest first; travels with the next save. The host lets only the
// administrator drop entries, so only the administrator's entries cut the
// list back to 800; until then it grows.
function audit(action) {
  if (!currentUser) return;
  db.auditLog.unshift({ id: uid(), userId: currentUser.id, name: currentUser.name, action, at: Date.now() });
  if (currentUser.role === 'admin' && db.auditLog.length > AUDIT_MAX) db.auditLog.length = AUDIT_MAX;
  save();
}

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

// Back to nobody signed in. With the host, unsaved changes are dropped
// (callers that must keep them flush first) and no business data stays.
async function endSession() {
  currentUser = null;
  setSessionUser(null);
  // Nothing of the operator who left stays on screen behind the sign-in layer.
  closeDrops();
  renderFooter();
  renderTopMenu();
  cart = emptyCart();
  clearTimeout(idleTimer);
  idleTimer = null;
  if (!invoke) return;
  clearTimeout(saveTimer);
  saveTimer = null;
  saveDirty = false;
  try {
    await invoke('logout', {});
  } catch (e) {
    console.error('logout', e);
  }
  db = emptyDb();
  try {
    await refreshLoginInfo();
  } catch (e) {
    console.error('login_info', e);
  }
}

async function logout() {
  audit('Saiu do sistema');
  if (invoke) await flushSave();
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
async function lockScreen(action, msg) {
  if (!currentUser || loginActive) return;
  if (cart.items.length) suspendSale(true);
  audit(action);
  await flushSave();
  await endSession();
  closeModal();
  renderLogin();
  toast(msg || 'Tela bloqueada. Entre com o PIN.');
}

// Key, button, touch and wheel re-arm the idle lock; pointer movement does not.
function installIdleListeners(doc) {
  for (const type of ['keydown', 'mousedown', 'touchstart', 'wheel']) {
    doc.addEventListener(type, armIdle, { capture: true, passive: true });
  }
}
