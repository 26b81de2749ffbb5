// What the host stores of the document, and the records that changed since: a save sends only those.
/* global db, setTimeout, clearTimeout, save, mergeValue, PlaceList, MetTexts */

// Lists whose records the page may change in place: each record's text is
// compared at every save. The long histories are compared by id and
// position only; a record of theirs changed in place is named with
// markChanged, and the idle sweep catches one that was not.
const SAVE_LISTS = ['products', 'clients', 'sales', 'sessions', 'receipts', 'stockMoves', 'suppliers', 'payables',
  'users', 'auditLog', 'heldSales'];
const SAVE_HISTORIES = new Set(['sales', 'receipts', 'stockMoves', 'auditLog']);
// Stored newest first, numbered from the end (a new entry keeps the others' places).
const SAVE_REVERSED = new Set(['auditLog']);

// known: what the host stores, as far as the page knows it. doc: the
// document it came from (a document put in its place is sent whole).
// lists: per list, `keys` by stored place, `texts` (compared lists) by key,
// `hashes` (histories) by place for the sweep; keys and hashes are
// PlaceLists, which take an older slice at their head without a copy.
// meta: root member texts.
let savedState = null;
// Records of the histories changed in place since their last send.
let changedRecords = new Set();

// The row id the host gives the record at list index "i".
function saveKey(rec, i) {
  return rec && typeof rec.id === 'string' && rec.id !== '' ? rec.id : '__row' + i;
}

// Marks "rec", a record of one of the long histories changed in place
// (a sale cancelled, a delivery moved on), for the next save.
function markChanged(rec) {
  if (rec && typeof rec === 'object') changedRecords.add(rec);
}

// A short hash of a text, for the sweep: a record whose text gives another
// hash than the one stored has changed.
function textHash(t) {
  let h = 2166136261;
  for (let i = 0; i < t.length; i++) h = Math.imul(h ^ t.charCodeAt(i), 16777619);
  return h | 0;
}

// "base": how many stored records come before the page's first one (the
// older part of a long history the page does not hold yet).
function listState(name, list, base = 0) {
  const n = list.length;
  const keys = new Array(n);
  const reversed = SAVE_REVERSED.has(name);
  const texts = SAVE_HISTORIES.has(name) ? null : new Map();
  let unique = true;
  const seen = new Set();
  for (let i = 0; i < n; i++) {
    const rec = list[i];
    const key = saveKey(rec, base + i);
    keys[reversed ? n - 1 - i : i] = key;
    if (texts) texts.set(key, JSON.stringify(rec));
    if (unique) {
      if (seen.has(key)) unique = false;
      seen.add(key);
    }
  }
  // The keys met are kept while older records may still come, to tell
  // whether one of them repeats a key.
  return { keys: new PlaceList(keys), texts, hashes: texts ? null : new PlaceList(), unique, list, walkAll: false, base,
    seen: base > 0 ? seen : null };
}

function metaTexts(doc) {
  const meta = new Map();
  for (const [k, v] of Object.entries(doc)) {
    if (SAVE_LISTS.includes(k) || v === undefined) continue;
    meta.set(k, JSON.stringify(v));
  }
  return meta;
}

// What the host stores once it holds "doc" as it is now; "older" tells per
// long history how many stored records come before the page's.
function storedStateOf(doc, older = null) {
  const lists = {};
  for (const name of SAVE_LISTS) {
    const base = older && !SAVE_REVERSED.has(name) && older[name] > 0 ? older[name] : 0;
    lists[name] = listState(name, Array.isArray(doc[name]) ? doc[name] : [], base);
  }
  return { doc, lists, meta: metaTexts(doc) };
}

// The page put "recs", the stored records just before its first one, at
// the head of its list "name": they are known as stored, in their places.
function prependStored(name, recs) {
  const st = savedState.lists[name];
  const c = recs.length;
  const base = st.base - c;
  if (base < 0) {
    // Not the places known: the next save sends the document whole.
    trackStored(null);
    return;
  }
  // Once older records come, the keys met go where adding them never
  // re-files them all.
  if (st.seen instanceof Set) st.seen = new MetTexts(st.seen);
  const keys = new Array(c);
  for (let i = 0; i < c; i++) {
    const key = saveKey(recs[i], base + i);
    keys[i] = key;
    if (st.unique && st.seen && st.seen.add(key)) st.unique = false;
  }
  st.keys.prepend(keys);
  st.hashes.prependEmpty(c);
  st.base = base;
  if (base === 0) st.seen = null;
  // Every place moved: the sweep starts its pass again.
  sweepRestart();
}

// Takes "state" (of storedStateOf) as what the host now stores; with no
// state, nothing is known and the next save carries the whole document.
function trackStored(state) {
  savedState = state;
  changedRecords = new Set();
  if (state) sweepRestart();
  else sweepStop();
}

// Whether the next save must carry the whole document: nothing is known of
// what the host stores, the document was put in place of the one loaded,
// or a list holds one id twice (the host then numbers the copies itself).
function saveNeedsWhole() {
  if (!savedState || savedState.doc !== db) return true;
  for (const name of SAVE_LISTS) {
    if (!savedState.lists[name].unique || (db[name] !== undefined && !Array.isArray(db[name]))) return true;
  }
  return false;
}

// The histories' records named by markChanged, by list: their indexes.
function markedIndexes() {
  const out = {};
  for (const rec of changedRecords) {
    for (const name of SAVE_HISTORIES) {
      const list = db[name];
      const i = Array.isArray(list) ? list.lastIndexOf(rec) : -1;
      if (i >= 0) {
        (out[name] = out[name] || new Set()).add(i);
        break;
      }
    }
  }
  return out;
}

// One list's changes: records put (index, key, text) and keys deleted.
function listChanges(name, list, st, marked, swept) {
  const appended = appendedOnly(name, list, st);
  if (appended) return appendChanges(list, st, marked, swept);
  const n = list.length;
  const base = st.base || 0;
  const keys = st.keys;
  const m = keys.length;
  const reversed = SAVE_REVERSED.has(name);
  const puts = [];
  let movedBelow = false;
  for (let i = 0; i < n; i++) {
    const rec = list[i];
    const pos = reversed ? n - 1 - i : i;
    const key = saveKey(rec, base + i);
    if (keys.get(pos) !== key) {
      puts.push({ i, pos, key, text: JSON.stringify(rec) });
      if (pos < m) movedBelow = true;
      continue;
    }
    if (st.texts) {
      const text = JSON.stringify(rec);
      if (text !== st.texts.get(key)) puts.push({ i, pos, key, text });
    } else if ((marked && marked.has(i)) || (swept && swept.has(key))) {
      puts.push({ i, pos, key, text: JSON.stringify(rec) });
    }
  }
  let dels = [];
  // Known places all still hold their keys: nothing can have gone but the
  // places past the end.
  if (movedBelow || n < m) {
    const now = new Set();
    for (let i = 0; i < n; i++) now.add(saveKey(list[i], base + i));
    dels = keys.filter((k) => !now.has(k));
  }
  return { puts, dels, n, list: puts.length || dels.length ? list : null, walked: true };
}

// Whether the long history "list" can only have grown at its end since it
// was last walked: the same array, no shorter, its last known record in
// place. The screens only push onto these lists; one that does otherwise
// makes a new array (a filter), which is walked whole, and a record put in
// another's place is left to the sweep, which then asks for a whole walk.
function appendedOnly(name, list, st) {
  if (st.texts || SAVE_REVERSED.has(name) || st.walkAll || st.list !== list) return false;
  const m = st.keys.length;
  return list.length >= m && (m === 0 || saveKey(list[m - 1], (st.base || 0) + m - 1) === st.keys.get(m - 1));
}

function appendChanges(list, st, marked, swept) {
  const keys = st.keys;
  const m = keys.length;
  const base = st.base || 0;
  const puts = [];
  const put = (i) => puts.push({ i, pos: i, key: keys.get(i), text: JSON.stringify(list[i]) });
  const again = new Set(marked || []);
  if (swept) for (const k of swept) again.add(keys.lastIndexOf(k));
  for (const i of [...again].sort((a, b) => a - b)) {
    if (i >= 0 && i < m && saveKey(list[i], base + i) === keys.get(i)) put(i);
  }
  for (let i = m; i < list.length; i++) {
    puts.push({ i, pos: i, key: saveKey(list[i], base + i), text: JSON.stringify(list[i]) });
  }
  return { puts, dels: [], n: list.length, list, walked: false };
}

// What changed since the host last stored: { put, layout, commit } where
// "put" and "layout" are the texts the host reads and commit() takes them
// as stored; null when nothing changed.
function collectChanges() {
  const marked = markedIndexes();
  const parts = [];
  const layout = { n: {}, at: {}, del: {}, metaDel: [] };
  const applied = [];
  const swept = {};
  for (const name of SAVE_LISTS) {
    const list = Array.isArray(db[name]) ? db[name] : [];
    const st = savedState.lists[name];
    swept[name] = sweepTake(name);
    const ch = listChanges(name, list, st, marked[name], swept[name]);
    if (ch.puts.length === 0 && ch.dels.length === 0 && ch.n === st.keys.length) {
      // Walked whole and found as known: the next save may look at its end only.
      if (ch.walked) {
        st.list = list;
        st.walkAll = false;
      }
      continue;
    }
    // Places in the whole stored list: the older records the page does not
    // hold come first.
    const base = st.base || 0;
    layout.n[name] = base + ch.n;
    if (ch.puts.length) {
      // The records' texts are made once: sent, then kept as what is stored.
      parts.push(JSON.stringify(name) + ':[' + ch.puts.map((p) => p.text).join(',') + ']');
      layout.at[name] = ch.puts.map((p) => base + p.i);
    }
    if (ch.dels.length) layout.del[name] = ch.dels;
    applied.push({ name, ch });
  }
  const meta = new Map();
  const metaSent = [];
  for (const [k, v] of Object.entries(db)) {
    if (SAVE_LISTS.includes(k) || v === undefined) continue;
    const text = JSON.stringify(v);
    if (text === undefined) continue;
    meta.set(k, text);
    if (savedState.meta.get(k) === text) continue;
    parts.push(JSON.stringify(k) + ':' + text);
    metaSent.push(k);
  }
  let metaChanged = metaSent.length > 0;
  for (const k of savedState.meta.keys()) if (!meta.has(k)) layout.metaDel.push(k);
  if (layout.metaDel.length) metaChanged = true;
  if (applied.length === 0 && !metaChanged) {
    sweepGiveBack(swept);
    return null;
  }
  const marks = changedRecords;
  changedRecords = new Set();
  const state = savedState;
  return {
    state,
    put: '{' + parts.join(',') + '}',
    layout: JSON.stringify(layout),
    applied,
    // The root members it sends, each whole.
    metaSent,
    // The host stored it: what it sent is now what is known.
    commit() {
      for (const { name, ch } of applied) commitList(state.lists[name], ch);
      if (metaChanged) state.meta = meta;
    },
    // Not stored: the marks wait for the next send.
    keep() {
      for (const rec of marks) changedRecords.add(rec);
      sweepGiveBack(swept);
    },
  };
}

function commitList(st, ch) {
  for (const p of ch.puts) {
    st.keys.set(p.pos, p.key);
    if (st.texts) st.texts.set(p.key, p.text);
    else st.hashes.set(p.pos, textHash(p.text));
  }
  for (const k of ch.dels) if (st.texts) st.texts.delete(k);
  st.keys.setLength(ch.n);
  if (ch.list) st.list = ch.list;
  if (ch.walked) st.walkAll = false;
  if (st.hashes && st.hashes.length > ch.n) st.hashes.setLength(ch.n);
}

// The sweep: in small slices while the page is idle, each record of the
// histories is hashed; one whose hash moved since the last slice that met
// it was changed in place without its mark, and is saved.
const SWEEP_SLICE_MS = 4;
const SWEEP_PAUSE_MS = 40;
let sweepTimer = null;
let sweepAt = { list: 0, pos: 0 };
let sweepFound = {};
// Whole passes over the histories since the page loaded.
let sweepPasses = 0;
const SWEEP_NAMES = [...SAVE_HISTORIES];

function sweepRestart() {
  clearTimeout(sweepTimer);
  sweepTimer = null;
  sweepAt = { list: 0, pos: 0 };
  sweepFound = {};
  sweepLater();
}

function sweepStop() {
  clearTimeout(sweepTimer);
  sweepTimer = null;
}

function sweepLater() {
  if (sweepTimer || !savedState) return;
  sweepTimer = setTimeout(() => {
    sweepTimer = null;
    if (sweepSlice(Date.now() + SWEEP_SLICE_MS)) save();
    sweepLater();
  }, SWEEP_PAUSE_MS);
}

// Sweeps until "until" (ms); true when it found a changed record.
function sweepSlice(until) {
  let found = false;
  let steps = 0;
  for (;;) {
    const name = SWEEP_NAMES[sweepAt.list];
    const st = savedState.lists[name];
    const list = Array.isArray(db[name]) ? db[name] : [];
    const n = list.length;
    if (savedState.doc !== db || sweepAt.pos >= st.keys.length || n !== st.keys.length) {
      sweepAt = { list: (sweepAt.list + 1) % SWEEP_NAMES.length, pos: 0 };
      if (sweepAt.list === 0) sweepPasses++;
      if (sweepAt.list === 0 || ++steps > SWEEP_NAMES.length) return found;
      continue;
    }
    const pos = sweepAt.pos++;
    const i = SAVE_REVERSED.has(name) ? n - 1 - pos : pos;
    const key = st.keys.get(pos);
    if (saveKey(list[i], (st.base || 0) + i) !== key) {
      // Moved or put in place of another: the next save walks the list.
      st.walkAll = true;
    } else {
      const h = textHash(JSON.stringify(list[i]));
      const was = st.hashes.get(pos);
      if (was === undefined) {
        st.hashes.set(pos, h);
      } else if (was !== h) {
        // Found once: the send it asks for carries it, and a failed send
        // hands it back (keep).
        st.hashes.set(pos, h);
        (sweepFound[name] = sweepFound[name] || new Set()).add(key);
        found = true;
      }
    }
    if ((pos & 63) === 0 && Date.now() >= until) return found;
  }
}

// Keys taken with sweepTake whose send did not go through.
function sweepGiveBack(taken) {
  for (const [name, keys] of Object.entries(taken)) {
    if (!keys) continue;
    const into = (sweepFound[name] = sweepFound[name] || new Set());
    for (const k of keys) into.add(k);
  }
}

// The keys the sweep found changed in "name", handed over once.
function sweepTake(name) {
  const got = sweepFound[name];
  delete sweepFound[name];
  return got;
}

// A change set that holds nothing and is never sent: reapplyLater with it
// puts back every change the host has not stored. Null while the page does
// not know what the host stores.
function nothingSent() {
  return savedState && { state: savedState, applied: [], whole: false, commit() {}, keep() {} };
}

// The changes made after "sent" (a change set the host refused) put back
// onto "stored", the document reloaded in its place; "stored" is changed
// in place. A count (stock, a counter) moves by the same amount, other
// values take the page's; a record the refused change made and the page
// changed again is left out with it. True when something was put back.
// "toMark" receives the records of the histories merged in place.
function reapplyLater(sent, stored, toMark) {
  const before = sent.state;
  sent.commit();
  const marked = markedIndexes();
  const sentTexts = {};
  for (const { name, ch } of sent.applied) sentTexts[name] = new Map(ch.puts.map((p) => [p.key, p.text]));
  let any = false;
  for (const name of SAVE_LISTS) {
    const list = Array.isArray(db[name]) ? db[name] : [];
    const st = before.lists[name];
    const ch = listChanges(name, list, st, marked[name], sweepTake(name));
    if (ch.puts.length === 0 && ch.dels.length === 0) continue;
    any = true;
    stored[name] = reapplyList(name, stored[name], ch, toMark, (key) => {
      if (st.texts) return st.texts.get(key);
      return sentTexts[name] && sentTexts[name].get(key);
    }, st.base || 0);
  }
  for (const [k, v] of Object.entries(db)) {
    if (SAVE_LISTS.includes(k) || v === undefined) continue;
    const base = before.meta.get(k);
    const text = JSON.stringify(v);
    if (base === text) continue;
    any = true;
    stored[k] = base === undefined || !(k in stored) ? v : mergeValue(stored[k], JSON.parse(base), v);
  }
  for (const k of before.meta.keys()) {
    if (SAVE_LISTS.includes(k) || db[k] !== undefined) continue;
    any = true;
    delete stored[k];
  }
  return any;
}

// One list of "stored" with the later puts and deletions "ch" of the
// page's list applied; "baseText" gives a record's text as sent, when the
// page's known state holds it. "base": the stored records before both
// lists' first, which neither holds.
function reapplyList(name, storedList, ch, toMark, baseText, base = 0) {
  const list = Array.isArray(db[name]) ? db[name] : [];
  const out = Array.isArray(storedList) ? storedList.slice() : [];
  const at = new Map();
  out.forEach((r, i) => at.set(saveKey(r, base + i), i));
  const gone = new Set();
  for (const key of ch.dels) if (at.has(key)) gone.add(at.get(key));
  const ahead = [];
  for (const p of ch.puts) {
    const mine = list[p.i];
    const idx = at.get(p.key);
    const text = baseText(p.key);
    const base = text !== undefined ? JSON.parse(text) : idx !== undefined ? out[idx] : undefined;
    if (idx !== undefined) {
      out[idx] = mergeValue(out[idx], base, mine);
      if (SAVE_HISTORIES.has(name)) toMark.push(out[idx]);
    }
    else if (text === undefined) (SAVE_REVERSED.has(name) ? ahead : out).push(mine);
  }
  const kept = gone.size ? out.filter((r, i) => !gone.has(i)) : out;
  return ahead.length ? [...ahead, ...kept] : kept;
}
