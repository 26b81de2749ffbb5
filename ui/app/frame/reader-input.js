// Barcode reads in every field of every screen: taken whole as a product's code where the screen sells or counts, else refused.
/* global readRun, view, loginActive, toast, typingInto, prepareProductIndex, KeyboardEvent, Event */

// The screen that takes reads as product codes: {view, root, take(code,
// field)}, set by the screen when it is drawn; "field" is the field the
// read went into (it has its text back already), or null. It takes them
// while its view is shown and its root, when given, is on the page.
let readTaker = null;
let readKeys = readRun();
let lastKeyStamp = 0;
let replayingKey = false;

// Makes "take" the taker of the reads made while the current view, and
// "root" when given, stay. The index of the codes is made ahead, so that
// the first read does not wait for it.
function setReadTaker(take, root = null) {
  readTaker = { view, root, take };
  prepareProductIndex();
}

// The time stamp of the last key down the page got (ms, the key's own
// clock): the pace of a field's text is measured against it, never
// against the time the page handles the key.
function lastKeyAt() {
  return lastKeyStamp;
}

// Whether a barcode read is still coming in: what the field shows now may
// be the first part of a code, and must not be acted on yet.
function readUnderWay() {
  return readKeys.underWay();
}

// A field's "data-reads": 'search' (its own Enter looks the code up),
// 'code' (the code is its text) or '' (a read is refused or taken by the
// screen).
function readsKind(el) {
  return el && el.dataset ? el.dataset.reads || '' : '';
}

// The name a person sees for field "el": its label's own text, else its
// aria-label, placeholder or title.
function fieldName(el) {
  const label = el.labels && el.labels[0];
  if (label) {
    const own = [...label.childNodes].filter((n) => n.nodeType === 3).map((n) => n.textContent).join(' ');
    const text = own.replace(/\s+/g, ' ').trim() || label.textContent.replace(/\s+/g, ' ').trim();
    if (text) return text;
  }
  return el.getAttribute('aria-label') || el.getAttribute('placeholder') || el.title || 'Campo';
}

// The text that a refused read leaves "field" with, said to the person.
function readRefusal(code, field) {
  if (!field) return `${code} parece um código de barras. Nada foi alterado nesta tela.`;
  return `${fieldName(field)}: ${code} parece um código de barras. O campo não mudou.`;
}

function keyName(ev) {
  if (ev.repeat) return 'Repeat';
  if (ev.metaKey || (ev.ctrlKey !== ev.altKey)) return 'Other';
  return String(ev.key);
}

// Every field the read's characters went into gets back the text it had
// before them; an input event tells the screen, as a person's edit would.
// A list the characters picked an option in by its first letters gets its
// option back, with the change event its handler waits for.
function restoreFields(read) {
  const seen = new Set();
  for (const k of read.keys) {
    const el = k.target;
    const list = !!el && el.tagName === 'SELECT';
    if (seen.has(el) || !(list || typingInto(el))) continue;
    seen.add(el);
    if (el.value === k.before || !el.isConnected) continue;
    el.value = k.before;
    el.dispatchEvent(new Event(list ? 'change' : 'input', { bubbles: true }));
  }
}

// The field of the read's last character, when it is one that takes text.
function readField(read) {
  const el = read.keys[read.keys.length - 1].target;
  return typingInto(el) ? el : null;
}

// A read that stayed in one field of its own: a search's Enter takes it
// (a Tab end becomes that Enter), a code field keeps it as its text.
function ownRead(read, ev) {
  const el = read.keys[0].target;
  const kind = readsKind(el);
  if (!kind || ev.target !== el || read.keys.some((k) => k.target !== el)) return false;
  const typed = read.keys.map((k) => k.ch).join('');
  if (el.value.endsWith(`${typed} `)) el.value = el.value.slice(0, -1);
  if (kind === 'search' && read.end === 'Enter') return true;
  ev.preventDefault();
  ev.stopImmediatePropagation();
  if (kind === 'search') {
    replayingKey = true;
    try {
      el.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    } finally {
      replayingKey = false;
    }
  }
  return true;
}

function takeRead(read) {
  restoreFields(read);
  const field = readField(read);
  const shown = readTaker && !loginActive && readTaker.view === view;
  if (shown && (!readTaker.root || readTaker.root.isConnected)) {
    readTaker.take(read.code, field);
    return;
  }
  toast(readRefusal(read.code, field), true);
}

// Capture phase, ahead of every other key handling: the keys of a read
// reach the fields as they come (a person's must show at once), and the
// read's end key never reaches the screen.
function onReadKey(ev) {
  if (replayingKey) return;
  lastKeyStamp = ev.timeStamp;
  const el = ev.target;
  const verdict = readKeys.key(keyName(ev), ev.timeStamp, el, el && typeof el.value === 'string' ? el.value : '');
  if (verdict === 'pass' || (verdict === 'suffix' && typingInto(el))) return;
  if (verdict === 'suffix') {
    // A space would tick a box or press a button.
    ev.preventDefault();
    return;
  }
  if (verdict !== 'swallow' && ownRead(verdict, ev)) return;
  ev.preventDefault();
  ev.stopImmediatePropagation();
  if (verdict !== 'swallow') takeRead(verdict);
}

// A key's character lands where the focus is once its keydown is handled:
// a screen may have moved the focus (the sales screen moves a key typed on
// its receipt to the search field), and the read then restores that field.
function onReadText(ev) {
  const el = ev.target;
  if (ev.inputType === 'insertText' && el && typeof el.value === 'string') readKeys.landed(el, el.value);
}

function installReadRule(doc) {
  readKeys = readRun();
  doc.addEventListener('keydown', onReadKey, true);
  doc.addEventListener('beforeinput', onReadText, true);
  for (const type of ['mousedown', 'touchstart']) doc.addEventListener(type, () => readKeys.cut(), { capture: true, passive: true });
}
