// The long histories of a big store: the sign-in loads their recent part;
// the older part comes in slices when a screen or a copy needs it.
/* global invoke, db, savedState, prependStored, saveInFlight, changeSetOut, setTimeout,
   clearTimeout, errText, console, reportError, isSaveRefusal, persistNow, saveDirty, recoverAfterDenied,
   view, currentUser, document, readStoredDb, PAGE_TOKEN, announce, SharedTexts */

// The histories the host can send in part, and how far back the sign-in
// reaches: the dashboard compares with a week ago, the counter looks at
// the last sales; 40 days leave room for a register left open.
const HISTORY_LISTS = ['sales', 'stockMoves'];
const HISTORY_RECENT_DAYS = 40;
// Records per slice, about 25 ms of the page's thread each (a stock move
// is a third of a sale): a big store's page, whose collector takes its
// share too, stays within 50 ms while they come.
const HISTORY_SLICE = { sales: 1000, stockMoves: 3000 };
const HISTORY_PAUSE_MS = 10;

// Per list, how many of its first stored records the page does not hold
// yet; null when it holds them all.
let historyOlder = null;
// The document those records belong to: one put in its place (a backup
// restored, the session ended) is whole on its own.
let historyDoc = null;
// The instant the sign-in loaded the histories from.
let historyCut = null;
// Per list, the instant from which the page holds every stored record.
let historyFrom = {};
// The older sales the first screen reads with the recent ones (cancelled
// since the cut, or returned by a recent sale), as the host sent them.
let historyLinked = [];
// Whether slices were asked for since the document was loaded.
let historyStarted = false;
// The records of each list when the load began, for the progress shown.
let historyTotal = 0;
let historyTimer = null;
// A load that starts over (a new document) leaves the older one's slices.
let historyRun = 0;
let historyWaiters = [];
let historyFailure = '';
// Why the last slice did not come, while it is tried again.
let historyProblem = '';
// The texts the slices of this document share.
let historyTexts = new SharedTexts();

// The instant from which the sign-in loads the histories (midnight).
function historyRecentFrom(now) {
  const d = new Date(now - HISTORY_RECENT_DAYS * 86400000);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

// Reads the host's note of what a load left out (readStoredDb's, or null):
// { older: per list the records left out, or null when none was; linked }.
function takeHistoryNote(hostNote) {
  const note = hostNote && hostNote.older;
  const linked = hostNote && hostNote.linked && Array.isArray(hostNote.linked.sales) ? hostNote.linked.sales : [];
  const out = {};
  let any = false;
  for (const name of HISTORY_LISTS) {
    const k = note && Number.isSafeInteger(note[name]) && note[name] > 0 ? note[name] : 0;
    out[name] = k;
    if (k > 0) any = true;
  }
  return { older: any ? out : null, linked: any ? linked : [] };
}

// The sign-in's load: the recent part of the histories, or the whole
// document when little is older. { doc, older } for storedStateOf.
async function loadRecentDocument(now) {
  historyCut = historyRecentFrom(now);
  const got = await readStoredDb(historyCut);
  let doc = got.doc;
  const note = takeHistoryNote(got.note);
  // A register opened before the cut counts sales the page would not hold.
  const sessions = Array.isArray(doc.sessions) ? doc.sessions : [];
  const openBefore = sessions.some((s) => s && !s.closedAt && Number(s.openedAt) < historyCut);
  if (note.older && (openBefore || !historyWorthSlices(note.older))) {
    doc = await withOlderHistory(doc, note.older);
    note.older = null;
    note.linked = [];
  }
  historyBegin(note, doc);
  return { doc, older: note.older };
}

// The stored document loaded again in place of the page's: from the same
// cut while the page holds just what the sign-in brought and the host
// still leaves out as many records; whole otherwise.
async function loadStoredAgain() {
  if (!historyWhole() && !historyStarted && historyCut !== null) {
    const { doc, note: hostNote } = await readStoredDb(historyCut);
    const note = takeHistoryNote(hostNote);
    if (note.older && HISTORY_LISTS.every((name) => note.older[name] === historyOlder[name])) {
      historyBegin(note, doc);
      return { doc, older: note.older };
    }
  }
  const doc = await readStoredDb();
  historyBegin(takeHistoryNote(null), doc);
  return { doc, older: null };
}

// A store with no more older records than this in any history gets them
// with the sign-in: slices would cost more than they save.
const HISTORY_AT_ONCE = 10000;

function historyWorthSlices(older) {
  return HISTORY_LISTS.some((name) => older[name] > HISTORY_AT_ONCE);
}

// "doc", loaded from "older" on, with the records before put back at the
// head of its histories; when the host cannot send them as they go with
// "doc" (another program saved meanwhile), the document loaded again whole.
async function withOlderHistory(doc, older) {
  try {
    for (const name of HISTORY_LISTS) {
      if (older[name] === 0) continue;
      const recs = await invoke('load_history', { collection: name, from: '0', to: String(older[name]), page: PAGE_TOKEN });
      if (!Array.isArray(recs) || recs.length !== older[name]) throw new Error('Resposta inválida ao carregar o histórico.');
      doc[name] = recs.concat(Array.isArray(doc[name]) ? doc[name] : []);
    }
    return doc;
  } catch (e) {
    console.error('load_history', errText(e));
    return readStoredDb();
  }
}

// Whether the page holds every stored record of the histories.
function historyWhole() {
  return historyOlder === null || db !== historyDoc;
}

// The share of the histories already in the page, 0 to 100.
function historyPercent() {
  if (historyWhole() || historyTotal <= 0) return 100;
  const left = HISTORY_LISTS.reduce((t, name) => t + historyOlder[name], 0);
  return Math.max(0, Math.min(99, Math.floor(100 * (1 - left / historyTotal))));
}

// Starts over for a document just loaded: "note" is takeHistoryNote's.
function historyBegin(note, doc) {
  historyRun++;
  clearTimeout(historyTimer);
  historyTimer = null;
  historyFailure = '';
  historyProblem = '';
  historyStarted = false;
  historyOlder = note.older;
  historyLinked = note.older ? note.linked : [];
  historyFrom = {};
  for (const name of HISTORY_LISTS) historyFrom[name] = historyCut;
  historyDoc = doc;
  historyTexts = new SharedTexts();
  historyTotal = 0;
  if (!note.older) {
    historyDone();
    return;
  }
  for (const name of HISTORY_LISTS) historyTotal += note.older[name] + (Array.isArray(doc[name]) ? doc[name].length : 0);
}

// Resolves once the page holds the whole history, asking for it now; a
// failed load rejects with its reason (the page then holds what it had).
function wholeHistory() {
  return historyWanted(() => true);
}

// Resolves once the page holds every record of the lists "lists" from the
// instant "from" (epoch ms) on, asking for the slices it lacks and no more.
function historySince(from, lists = HISTORY_LISTS) {
  return historyWanted((name) => lists.includes(name) && !(from >= historyFrom[name]));
}

// Resolves once "found()" is true or the sales are all in: for what lies
// at the end of the older part (the last sale of a shop closed a while).
function historyUntil(found) {
  return historyWanted((name) => name === 'sales' && !found());
}

// Whether the page holds every record of "lists" from "from" on.
function historyHolds(from, lists = HISTORY_LISTS) {
  return historyWhole() || lists.every((name) => !historyOlder[name] || from >= historyFrom[name]);
}

// What a screen reads of the histories is a list of parts, each
// { list, from } (the records of history "list" from the instant "from" on;
// -Infinity for all of them) or { list, until } (its older records until
// "until()" holds: for the newest few records a screen shows).
function historyPartHeld(part) {
  if (historyWhole() || !historyOlder[part.list]) return true;
  return part.until ? !!part.until() : part.from >= historyFrom[part.list];
}

// Resolves once the page holds every part of "parts", asking for the
// slices they lack and no more.
function historyParts(parts) {
  return historyWanted((name) => parts.some((p) => p.list === name && !historyPartHeld(p)));
}

// A waiter of the slices: "wants(name)" tells whether it still needs older
// records of list "name".
function historyWanted(wants) {
  if (historyWhole() || !historyWaiterWants({ wants })) return Promise.resolve();
  if (historyFailure) return Promise.reject(new Error(historyFailure));
  const wait = new Promise((resolve, reject) => historyWaiters.push({ wants, resolve, reject }));
  historyStarted = true;
  historyLater(0);
  return wait;
}

function historyWaiterWants(w) {
  return HISTORY_LISTS.some((name) => historyOlder[name] > 0 && w.wants(name));
}

// Resolves the waiters whose records are in; the others stay.
function historyServed() {
  const still = [];
  for (const w of historyWaiters) {
    if (historyWaiterWants(w)) still.push(w);
    else w.resolve();
  }
  historyWaiters = still;
}

// Whether the older part is coming now.
function historyLoading() {
  return historyWaiters.length > 0 && !historyWhole();
}

// The older sales the first screen reads beside db.sales while the page
// does not hold the whole history.
function historyLinkedSales() {
  return historyWhole() ? [] : historyLinked;
}

// How many records list "name" has in the store, held by the page or not.
function historyCount(name) {
  const held = Array.isArray(db[name]) ? db[name].length : 0;
  return held + (historyWhole() || !historyOlder[name] ? 0 : historyOlder[name]);
}

// Whether the page holds the whole history within "ms" (asked for now).
function historyWithin(ms) {
  if (historyWhole()) return Promise.resolve(true);
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(false), ms);
    wholeHistory().then(() => resolve(true), () => resolve(false)).finally(() => clearTimeout(timer));
  });
}

function historyDone() {
  const waiting = historyWaiters;
  historyWaiters = [];
  for (const w of waiting) w.resolve();
}

function historyFailed(msg) {
  historyFailure = msg;
  const waiting = historyWaiters;
  historyWaiters = [];
  for (const w of waiting) w.reject(new Error(msg));
}

// (The document loaded is put in place after this first call.)
function historyLater(ms) {
  if (historyTimer || historyOlder === null) return;
  const run = historyRun;
  historyTimer = setTimeout(() => {
    historyTimer = null;
    if (run === historyRun) historySlice(run);
  }, ms);
}

// Fetches and puts in place the newest slice the page does not hold yet.
async function historySlice(run) {
  if (historyWhole()) {
    historyOlder = null;
    historyDone();
    return;
  }
  const name = HISTORY_LISTS.find((n) => historyOlder[n] > 0 && historyWaiters.some((w) => w.wants(n)));
  if (!name) return;
  const to = historyOlder[name];
  const from = Math.max(0, to - HISTORY_SLICE[name]);
  let recs;
  try {
    recs = await invoke('load_history', { collection: name, from: String(from), to: String(to), page: PAGE_TOKEN });
    if (!Array.isArray(recs) || recs.length !== to - from) throw new Error('Resposta inválida ao carregar o histórico.');
  } catch (e) {
    if (run === historyRun) historyHalted(errText(e));
    return;
  }
  // A change set on its way names places of the records the page holds:
  // the older ones go in once it has come back.
  while (changeSetOut && run === historyRun) await new Promise((resolve) => setTimeout(resolve, HISTORY_PAUSE_MS));
  if (run !== historyRun) return;
  if (historyWhole()) {
    historyOlder = null;
    historyDone();
    return;
  }
  // A second slice of the same records (asked while this one was out, its
  // answer late) is already in place: these would go in twice.
  if (historyOlder[name] !== to) return;
  historyTexts.shareIn(recs);
  historyPrepend(name, recs);
  historyOlder[name] = from;
  // The records before the slice are no later than its first one.
  const first = recs.length ? Number(recs[0].at) : NaN;
  if (from === 0) historyFrom[name] = -Infinity;
  else if (Number.isFinite(first) && first < historyFrom[name]) historyFrom[name] = first + 1;
  historyProblem = '';
  if (HISTORY_LISTS.every((n) => historyOlder[n] === 0)) {
    historyOlder = null;
    historyLinked = [];
    historyDone();
    historyShown();
    return;
  }
  historyServed();
  historyShown();
  if (historyWaiters.length) historyLater(HISTORY_PAUSE_MS);
}

// Puts "recs", the stored records just before those held, at the head of
// the page's list "name" (the same array: nothing holding it goes stale).
function historyPrepend(name, recs) {
  if (!Array.isArray(db[name])) db[name] = [];
  const list = db[name];
  const held = list.length;
  const c = recs.length;
  // Plain loops: the engine's copyWithin walks a long list element by
  // element, several times slower, on the page's thread.
  for (let i = 0; i < c; i++) list.push(undefined);
  for (let i = held - 1; i >= 0; i--) list[i + c] = list[i];
  for (let i = 0; i < c; i++) list[i] = recs[i];
  if (savedState && savedState.doc === db) prependStored(name, recs);
  if (name === 'sales') announce('older-sales-in', c);
}

// The host refused a slice: a document changed elsewhere is loaded again
// whole (after the pending changes, which the host refuses the same way);
// any other failure is told and tried again later.
function historyHalted(msg) {
  console.error('load_history', msg);
  if (isSaveRefusal(msg)) {
    historyFailed(msg);
    // A send on its way is refused the same way and loads the document
    // again itself.
    if (saveInFlight) return;
    if (saveDirty) persistNow();
    else recoverAfterDenied(msg);
    return;
  }
  if (!historyProblem) reportError('history', msg);
  historyProblem = msg;
  historyShown();
  historyLater(5000);
}

// Redraws a screen drawn while the history was still coming, or the
// dashboard, which counted with the recent part.
function historyShown() {
  const el = document.querySelector('[data-history-wait]');
  if (el && !historyWhole()) {
    el.textContent = historyWaitText();
    return;
  }
  // In a task of its own: the one that put the last slice in has had its
  // share of the page's thread.
  if (!historyWhole() || !currentUser || !(el || view === 'dash')) return;
  setTimeout(() => {
    if (currentUser) announce('history-in');
  }, 0);
}

function historyWaitText() {
  const text = `Carregando o histórico de vendas… ${historyPercent()}%`;
  return historyProblem ? `${text} Não veio o trecho seguinte (${historyProblem}); tentando de novo.` : text;
}
