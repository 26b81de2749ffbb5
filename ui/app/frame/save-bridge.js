// The business document in memory, its load, and the debounced whole-document save.
/* global invoke, errText, footSave, renderFooter, toast, clearToasts, reportError,
   endSession, renderLogin, go, view, localStorage, currentUser:writable, setTimeout, clearTimeout, console,
   productsChanged */

const STORE_KEY = 'pdv-tarvo-v1';
const SAVE_DELAY_MS = 120;
const AUTO_BACKUP_EVERY_MS = 60000;

function defaultSettings() {
  return {
    storeName: 'Minha Tarvo', allowNegativeStock: false, autoBackup: true, thermalPrinter: '',
    servicePct: 10, serviceDefault: false,
  };
}

function emptyDb() {
  return {
    products: [], clients: [], sales: [], sessions: [], receipts: [], stockMoves: [],
    suppliers: [], payables: [], users: [], auditLog: [], heldSales: [], categories: [],
    brands: [], settings: defaultSettings(), counters: { sale: 0, barcode: 0 },
  };
}

// Completes a document read from elsewhere; members it lacks (or holds as
// null) get their empty value, settings are completed member by member.
function withDefaults(d) {
  const src = d && typeof d === 'object' ? d : {};
  const out = emptyDb();
  for (const [k, v] of Object.entries(src)) {
    if ((v !== null && v !== undefined) || !(k in out)) out[k] = v;
  }
  const s = src.settings && typeof src.settings === 'object' ? src.settings : {};
  out.settings = Object.assign(defaultSettings(), s);
  return out;
}

let db = emptyDb();
let saveTimer = null;
let saveDirty = false;
let saveState = 'saved';
let lastSavedAt = 0;
let dbLocked = false;
let lastAutoBackup = 0;
let lastBackupAt = 0;
let bkInfo = null;
let extWarned = '';
let bkTimer = null;
let saveInFlight = null;

function parseDocument(text) {
  return documentOf(JSON.parse(text));
}

// The document "d" completed; the bridge hands over a value parsed from
// the host's text, which nothing else holds, so it is taken as it is.
function documentOf(d) {
  if (!d || typeof d !== 'object' || Array.isArray(d)) throw new Error('Documento de dados inválido.');
  return withDefaults(d);
}

// The stored document. Rejects on any failure: answering an empty document
// for data that could not be read would let the next save erase it.
async function loadDb() {
  if (!invoke) return loadLocal();
  const answer = await invoke('load_db', {});
  if (answer && typeof answer === 'object') return documentOf(answer);
  if (typeof answer !== 'string') throw new Error('Resposta inválida ao carregar os dados.');
  if (answer.trim() === '') return emptyDb();
  return parseDocument(answer);
}

function loadLocal() {
  try {
    const text = localStorage.getItem(STORE_KEY);
    return text ? parseDocument(text) : emptyDb();
  } catch (e) {
    console.error('Falha ao ler dados', e);
    return emptyDb();
  }
}

// Marks the document changed; the send goes 120 ms after the last call.
function save() {
  productsChanged();
  if (dbLocked) return;
  if (invoke) {
    saveDirty = true;
    clearTimeout(saveTimer);
    saveTimer = setTimeout(persistNow, SAVE_DELAY_MS);
    return;
  }
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(db));
    footSave('saved');
  } catch (e) {
    footSave('error');
    toast('Não foi possível salvar (armazenamento cheio?). Exporte um backup.', true);
  }
}

// Sends now when changes are pending; otherwise waits for a send already on
// its way, so a closing window never drops it.
async function flushSave() {
  if (saveDirty) return persistNow();
  if (saveInFlight) return saveInFlight;
  return true;
}

function persistNow() {
  clearTimeout(saveTimer);
  saveTimer = null;
  if (!invoke || dbLocked) return Promise.resolve(true);
  saveDirty = false;
  footSave('saving');
  const json = JSON.stringify(db);
  maybeAutoBackup(json);
  const sent = sendDocument(json);
  saveInFlight = sent;
  sent.finally(() => {
    if (saveInFlight === sent) saveInFlight = null;
  });
  return sent;
}

async function sendDocument(json) {
  try {
    await invoke('save_db', { json });
    footSave('saved');
    return true;
  } catch (e) {
    const msg = errText(e);
    console.error('save_db', msg);
    if (msg.startsWith('Sem permiss') || msg.startsWith('Sess')) {
      clearToasts(true);
      footSave('saved');
      toast(msg, true);
      recoverAfterDenied(msg);
    } else {
      saveDirty = true;
      footSave('error');
      reportError('save', msg);
      toast('Falha ao salvar no banco: ' + msg, true);
    }
    return false;
  }
}

// Drops a refused change: reloads the stored document, or ends the session.
async function recoverAfterDenied(msg) {
  saveDirty = false;
  if (msg.startsWith('Sess')) {
    await endSession();
    renderLogin();
    return;
  }
  const id = currentUser ? currentUser.id : null;
  try {
    db = await loadDb();
    if (!currentUser) return;
    const again = db.users.find((u) => u.id === id);
    if (again) currentUser = again;
    go(view || 'dash');
  } catch (e) {
    console.error('recarregar após recusa', e);
  }
}

// Asks the host for an automatic backup of "json" (the document about to be
// saved) at most once a minute; its failures are ignored.
function maybeAutoBackup(json) {
  if (!invoke || dbLocked || db.settings.autoBackup === false) return;
  if (db.products.length === 0 && db.sales.length === 0) return;
  const now = Date.now();
  if (now - lastAutoBackup < AUTO_BACKUP_EVERY_MS) return;
  lastAutoBackup = now;
  try {
    invoke('write_auto_backup', { json: json || JSON.stringify(db) }).then(() => {
      lastBackupAt = Date.now();
      renderFooter();
      checkExtBackup();
    }, () => {});
  } catch (e) {
    // Ignored: the save goes on.
  }
}

async function checkExtBackup() {
  if (!invoke || !currentUser || !['admin', 'gerente'].includes(currentUser.role)) return;
  let info;
  try {
    info = await invoke('external_backup_get', {});
  } catch (e) {
    return;
  }
  bkInfo = info || null;
  renderFooter();
  if (info && info.path && info.lastError) {
    if (info.lastError !== extWarned) {
      extWarned = info.lastError;
      toast('Cópia de segurança externa falhou: ' + info.lastError, true);
    }
  } else {
    extWarned = '';
  }
}
