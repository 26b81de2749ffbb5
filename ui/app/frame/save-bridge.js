// The business document in memory, its load, and the debounced whole-document save.
/* global invoke, errText, toast, clearToasts, reportError,
   localStorage, currentUser:writable, setTimeout,
   clearTimeout, console, productsChanged, reapplyChanges, showSaveRefusal, saveSettled, trackStored, storedStateOf,
   saveNeedsWhole, collectChanges, reapplyLater, markChanged, isStoreDamage,
   loadRecentDocument, loadStoredAgain, historyWhole, wholeHistory, PAGE_TOKEN, announce, isSaveRefusal,
   isSessionEnded, isSaveOutOfStep, isStaleSave, nothingSent */

const STORE_KEY = 'pdv-tarvo-v1';
const SAVE_DELAY_MS = 120;
const AUTO_BACKUP_EVERY_MS = 60000;
const SAVE_RETRY_FIRST_MS = 5000;
const SAVE_RETRY_MAX_MS = 60000;

// sendDocument's answer when its change goes again, whole.
const SEND_AGAIN_WHOLE = 'whole';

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

// What the page filled with defaults because the store holds none (root
// members, settings members): a whole send leaves out those that keep
// their default, so that it holds what the store holds and an operator's
// whole send is not taken as a change of the settings.
let unstoredDefaults = { members: [], settings: [] };

function defaultsFilled(src) {
  const members = Object.keys(emptyDb()).filter((k) => src[k] === null || src[k] === undefined);
  const s = src.settings;
  const settings = s && typeof s === 'object' ? Object.keys(defaultSettings()).filter((k) => !(k in s)) : [];
  return { members, settings };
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
// A change set is out: sent, neither taken as stored nor given back yet
// (a refused one until the document is loaded again). The older history's
// slices, which move every place it names, wait for it.
let changeSetOut = false;
// Changes are numbered per user action (every save() of one task is one
// change); storedSeq is the last one the host has stored or refused.
let changeSeq = 0;
let storedSeq = 0;
let changeCounted = false;
let saveFailures = 0;
let saveRetryTimer = null;
let autoBackupTimer = null;
// "stored", "refused" or "failed": how the last send ended.
let lastSaveOutcome = 'stored';

// Change sets the host holds for a locked operator that are not among
// this page's numbered changes (handed over by a page before this one):
// nothing to send, but not stored either.
let heldAside = 0;

// The document was loaded while the host held a lock's change sets it
// could not store (access/session.js sets it): once the host stores them,
// ahead of this page's next save, that save is refused as built on an
// older store. That refusal is no operator's: the store is loaded again
// with every change of the page put back, and sent. A stored save or a
// load ends it.
let loadedBehindHeld = false;

// The number of changes the host has not stored yet.
function unsavedCount() {
  return changeSeq - storedSeq + heldAside;
}

function countChange() {
  if (changeCounted) return;
  changeCounted = true;
  changeSeq++;
  Promise.resolve().then(() => {
    changeCounted = false;
  });
}

function parseDocument(text) {
  return documentOf(JSON.parse(text));
}

// The document "d" completed; the bridge hands over a value parsed from
// the host's text, which nothing else holds, so it is taken as it is.
function documentOf(d) {
  if (!d || typeof d !== 'object' || Array.isArray(d)) throw new Error('Documento de dados inválido.');
  return withDefaults(d);
}

// A document the host sent, completed; what it lacked is noted as not stored.
function storedDocumentOf(d) {
  const doc = documentOf(d);
  unstoredDefaults = defaultsFilled(d);
  return doc;
}

// The stored document, taken as what the host stores: the saves after it
// send what changes. Rejects on any failure: answering an empty document
// for data that could not be read would let the next save erase it.
// Of a big store's long histories only the recent part comes now; the
// older part comes when a screen needs it.
async function loadDb() {
  if (!invoke) return loadLocal();
  const { doc, older } = await loadRecentDocument(Date.now());
  trackStored(storedStateOf(doc, older));
  return doc;
}

// The stored document; with "recentFrom" (epoch ms), the host may leave
// out the long histories' records before it: { doc, note } then, "note"
// the host's note of what it left out ({ older, linked }, null without
// one), which it sends beside the document, never among its members.
async function readStoredDb(recentFrom) {
  if (recentFrom === undefined) return documentOfAnswer(await invoke('load_db', { page: PAGE_TOKEN }));
  const answer = await invoke('load_db', { recentFrom: String(recentFrom), page: PAGE_TOKEN });
  const got = typeof answer === 'string' && answer.trim() !== '' ? JSON.parse(answer) : answer;
  if (got && typeof got === 'object' && got.document && typeof got.document === 'object') {
    return { doc: storedDocumentOf(got.document), note: { older: got.historyOlder, linked: got.historyLinked } };
  }
  return { doc: documentOfAnswer(answer), note: null };
}

function documentOfAnswer(answer) {
  if (answer && typeof answer === 'object') return storedDocumentOf(answer);
  if (typeof answer !== 'string') throw new Error('Resposta inválida ao carregar os dados.');
  if (answer.trim() === '') return storedDocumentOf({});
  return storedDocumentOf(JSON.parse(answer));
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
    countChange();
    saveDirty = true;
    clearTimeout(saveTimer);
    saveTimer = setTimeout(persistNow, SAVE_DELAY_MS);
    return;
  }
  try {
    localStorage.setItem(STORE_KEY, JSON.stringify(db));
    announce('save-state', 'saved');
  } catch (e) {
    announce('save-state', 'error');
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

// One send at a time: a send asked for while another is on its way goes
// after it, so a refusal always knows which document it refused.
function persistNow() {
  clearTimeout(saveTimer);
  saveTimer = null;
  if (!invoke || dbLocked) return Promise.resolve(true);
  if (saveInFlight) {
    saveDirty = true;
    return saveInFlight.then(() => (saveDirty ? persistNow() : lastSaveOutcome === 'stored'));
  }
  if (!historyWhole() && saveNeedsWhole()) return persistWhenWhole();
  clearTimeout(saveRetryTimer);
  saveRetryTimer = null;
  saveDirty = false;
  const change = nextChange();
  if (!change) {
    announce('save-state', 'saved');
    return Promise.resolve(true);
  }
  announce('save-state', 'saving');
  changeSetOut = true;
  const sent = sendDocument(change, changeSeq, hasBusinessData()).then((done) => {
    if (done !== SEND_AGAIN_WHOLE) return done;
    if (saveInFlight === sent) saveInFlight = null;
    return persistNow();
  });
  saveInFlight = sent;
  sent.finally(() => {
    if (saveInFlight === sent) saveInFlight = null;
  });
  return sent;
}

// A whole send while the older history is still coming would store the
// recent part alone: it goes once the page holds the rest.
let wholeWait = null;
function persistWhenWhole() {
  saveDirty = true;
  announce('save-state', 'saving');
  if (!wholeWait) {
    wholeWait = wholeHistory().then(() => {
      wholeWait = null;
      return persistNow();
    }, (e) => {
      wholeWait = null;
      const msg = errText(e);
      if (isSaveRefusal(msg)) return refusedBeforeSend(msg);
      saveFailed(msg);
      return false;
    });
  }
  return wholeWait;
}

// What the next send carries: the records changed since the last stored
// send, or the whole document (with what the host will then store) when
// the page does not know what the host stores; null when nothing changed.
function nextChange() {
  if (!saveNeedsWhole()) return collectChanges();
  const json = wholeDocumentText();
  const state = storedStateOf(db);
  const sent = wholeDocumentSent(json);
  return {
    whole: true, json, put: sent.put, layout: '{}',
    commit() {
      trackStored(state);
      unstoredDefaults = sent.left;
    },
    keep() {},
  };
}

// The whole document as the page holds it.
function wholeDocumentText() {
  return JSON.stringify(db);
}

// The whole send of "json" (the page's document): its text, without the
// defaults the store does not hold and the page did not change ("left").
function wholeDocumentSent(json) {
  const { members, settings } = unstoredDefaults;
  if (!members.length && !settings.length) return { put: json, left: unstoredDefaults };
  const empty = emptyDb();
  const defaults = defaultSettings();
  const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);
  const left = { members: members.filter((k) => same(db[k], empty[k])), settings: [] };
  const out = {};
  for (const k of Object.keys(db)) if (!left.members.includes(k)) out[k] = db[k];
  const s = out.settings;
  if (s && typeof s === 'object' && !Array.isArray(s)) {
    left.settings = settings.filter((k) => same(s[k], defaults[k]));
    if (left.settings.length) {
      out.settings = Object.assign({}, s);
      for (const k of left.settings) delete out.settings[k];
    }
  }
  return { put: JSON.stringify(out), left };
}

// A change set stored: the root members it sent are now stored whole.
function storedMembers(names) {
  if (!names || !names.length) return;
  const members = unstoredDefaults.members.filter((k) => !names.includes(k));
  const settings = names.includes('settings') ? [] : unstoredDefaults.settings;
  unstoredDefaults = { members, settings };
}

// "stocked": the document sent holds products or sales.
async function sendDocument(change, seq, stocked) {
  try {
    await invoke('save_changes', { put: change.put, layout: change.layout, whole: !!change.whole, page: PAGE_TOKEN });
    change.commit();
    storedMembers(change.metaSent);
    changeSetOut = false;
    storedSeq = Math.max(storedSeq, seq);
    saveFailures = 0;
    lastSaveOutcome = 'stored';
    loadedBehindHeld = false;
    announce('save-state', 'saved');
    maybeAutoBackup(stocked);
    return true;
  } catch (e) {
    const msg = errText(e);
    console.error('save_changes', msg);
    change.keep();
    if (!isSessionEnded(msg) && !isSaveRefusal(msg)) changeSetOut = false;
    if (isSaveOutOfStep(msg) && !change.whole) {
      // Sent again at once, whole: the change is not lost, only its size,
      // and the caller is answered by that send.
      trackStored(null);
      saveDirty = true;
      return SEND_AGAIN_WHOLE;
    }
    if (isStoreDamage(msg)) {
      // Kept in memory, and sent again should the emergency copy fail too.
      if (!(await announce('store-damaged', msg)).includes(true)) saveFailed(msg);
      return false;
    }
    const unrefused = loadedBehindHeld && !change.whole && isStaleSave(msg) && nothingSent();
    if (unrefused) {
      await recoverAfterDenied(msg, unrefused);
    } else if (isSessionEnded(msg) || isSaveRefusal(msg)) {
      await takeRefusal(msg, change, seq);
    } else {
      saveFailed(msg);
    }
    return false;
  } finally {
    changeSetOut = false;
    saveSettled();
  }
}

// A refused send of "change" (numbered "seq"): told, and the change
// dropped from memory, or the session ended.
async function takeRefusal(msg, change, seq) {
  storedSeq = Math.max(storedSeq, seq);
  lastSaveOutcome = 'refused';
  clearToasts(true);
  announce('save-state', 'saved');
  toast(msg, true);
  if (isSessionEnded(msg)) {
    recoverAfterDenied(msg);
  } else {
    showSaveRefusal(msg);
    // Waited for, so that no further send leaves before the refused
    // change is gone from memory.
    await recoverAfterDenied(msg, change);
  }
}

// The host refused the older history this page was loaded with (another
// program saved since): a whole send built on it is refused the same way,
// so it is taken as refused, told, and the stored document loaded again
// with the changes made after it put back.
async function refusedBeforeSend(msg) {
  clearTimeout(saveTimer);
  saveTimer = null;
  saveDirty = false;
  await takeRefusal(msg, nextChange(), changeSeq);
  saveSettled();
  return false;
}

// The change stays in memory; the status bar shows it until a send goes
// through, and the send is tried again by itself, less often each time.
function saveFailed(msg) {
  saveDirty = true;
  lastSaveOutcome = 'failed';
  saveFailures++;
  announce('save-state', 'error');
  if (saveFailures === 1) {
    reportError('save', msg);
    toast('Falha ao salvar no banco: ' + msg, true);
  }
  clearTimeout(saveRetryTimer);
  const wait = Math.min(SAVE_RETRY_MAX_MS, SAVE_RETRY_FIRST_MS * 2 ** (saveFailures - 1));
  saveRetryTimer = setTimeout(() => {
    saveRetryTimer = null;
    if (saveDirty) persistNow();
  }, wait);
}

// Drops a refused change: reloads the stored document and puts back the
// changes made after the refused one ("sent", as nextChange made it) left,
// or ends the session.
async function recoverAfterDenied(msg, sent) {
  if (isSessionEnded(msg)) {
    saveDirty = false;
    await announce('signed-out');
    return;
  }
  const id = currentUser ? currentUser.id : null;
  try {
    // As far back as the page held it, or whole.
    const reloaded = invoke ? await loadStoredAgain() : { doc: loadLocal(), older: null };
    loadedBehindHeld = false;
    const stored = reloaded.doc;
    let later = false;
    if (!sent) {
      db = stored;
      trackStored(invoke ? storedStateOf(stored, reloaded.older) : null);
    } else if (sent.whole) {
      const current = JSON.stringify(db);
      later = current !== sent.json;
      db = later ? withDefaults(reapplyChanges(stored, JSON.parse(sent.json), JSON.parse(current))) : stored;
      trackStored(later ? null : storedStateOf(stored));
    } else {
      const state = storedStateOf(stored, reloaded.older);
      const toMark = [];
      later = reapplyLater(sent, stored, toMark);
      db = stored;
      trackStored(state);
      toMark.forEach(markChanged);
    }
    saveDirty = later;
    if (later) saveTimer = setTimeout(persistNow, SAVE_DELAY_MS);
    if (!currentUser) return;
    const again = db.users.find((u) => u.id === id);
    if (again) currentUser = again;
    announce('document-reloaded');
  } catch (e) {
    console.error('recarregar após recusa', e);
  }
}

function hasBusinessData() {
  return db.products.length > 0 || db.sales.length > 0;
}

// Asks the host, right after a save went through, for an automatic backup
// of what it now stores, at most once a minute. A failure does not stop
// the work; the dashboard asks the health check again, which tells why.
// "stocked" tells whether the store holds products or sales: after a save,
// of the document that save sent, since the page may already hold more
// than the store (a backup of the emptier store would hold off the next
// one for a minute).
function maybeAutoBackup(stocked = hasBusinessData()) {
  if (!invoke || dbLocked || db.settings.autoBackup === false) return;
  if (!stocked) return;
  const now = Date.now();
  if (now - lastAutoBackup < AUTO_BACKUP_EVERY_MS) {
    deferAutoBackup(lastAutoBackup + AUTO_BACKUP_EVERY_MS - now);
    return;
  }
  clearTimeout(autoBackupTimer);
  autoBackupTimer = null;
  lastAutoBackup = now;
  try {
    invoke('write_auto_backup', {}).then(() => {
      lastBackupAt = Date.now();
      announce('status-changed');
      checkExtBackup();
    }, (e) => {
      announce('backup-failed');
      if (isStoreDamage(errText(e))) announce('store-damaged', errText(e));
    });
  } catch (e) {
    // Ignored: the save goes on.
  }
}

// A backup the pacing skipped is written once the minute is over, even when
// nothing else changes meanwhile: the last sale before a quiet spell gets
// its copy too.
function deferAutoBackup(wait) {
  if (autoBackupTimer) return;
  autoBackupTimer = setTimeout(() => {
    autoBackupTimer = null;
    maybeAutoBackup();
  }, wait);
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
  announce('status-changed');
  if (info && info.path && info.lastError) {
    if (info.lastError !== extWarned) {
      extWarned = info.lastError;
      toast('Cópia de segurança externa falhou: ' + info.lastError, true);
    }
  } else {
    extWarned = '';
  }
}
