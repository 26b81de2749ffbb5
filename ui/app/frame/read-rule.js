// The rule that tells a barcode reader's keys from a person's, by the gaps between the keys' own time stamps.
/* global setTimeout, clearTimeout */

// Longest gap between two keys of a reader, in ms. Readers were measured at
// 4 to 14 ms a key and the fastest people at 39 ms and more: 25 ms leaves a
// margin on both sides.
const READ_GAP_MS = 25;

// Longest pause a busy PC may put inside a read; a longer one ends the run.
// A person's key this close before a read cannot happen: the reader is
// picked up and aimed first.
const READ_HICCUP_MS = 250;

// Longest wait for a read under way to end: a reader always ends its read
// at once, and a busy page may take this long to get its last keys.
const READ_END_WAIT_MS = 1500;

// Waits for a read under way to end: calls "done" once underWay() says no
// read is coming in any more, looking again every "step" ms, and at the
// latest after READ_END_WAIT_MS of looking; in this very call when no read
// is under way. The handle's cancel() drops the wait ("done" is never
// called) and pending() tells whether it still waits. A caller whose new
// key starts the wait again cancels it and starts another.
function readEndWait(done, underWay, step) {
  let timer = null;
  let waited = 0;
  const look = () => {
    timer = null;
    if (underWay() && waited < READ_END_WAIT_MS) {
      waited += step;
      timer = setTimeout(look, step);
      return;
    }
    done();
  };
  look();
  return {
    cancel() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
    pending: () => timer !== null,
  };
}

// Fewest characters before the end key that can make a read.
const READ_MIN_CHARS = 2;

const NO_READ_END = { at: -Infinity, end: '' };

const READ_MODIFIERS = ['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock'];

// Whether keys at the instants "stamps" (ms, the end key last) came at a
// reader's pace: no pause longer than READ_HICCUP_MS, and more than half
// of the gaps within READ_GAP_MS, so one late key on a loaded PC does not
// cut a read, while a person's two quick keys do not make one.
function readPaced(stamps) {
  if (stamps.length < READ_MIN_CHARS + 1) return false;
  let quick = 0;
  for (let i = 1; i < stamps.length; i++) {
    const gap = stamps[i] - stamps[i - 1];
    if (gap > READ_HICCUP_MS) return false;
    if (gap <= READ_GAP_MS) quick += 1;
  }
  return quick * 2 > stamps.length - 1;
}

// The run of keys the page gets, one for the whole document. key() takes
// each key down: "key" as the event names it ('Other' for a key with Ctrl,
// Alt or Meta, 'Repeat' for a key held down), "at" its time stamp (ms),
// "target" where it went and "before" that field's text before it. It
// answers 'pass' (the key is the page's), 'suffix' (a space that may end
// a read: a text field takes it, nothing else acts on it), 'swallow' (a
// reader's suffix after its read: dropped) or the read {code, keys, end}: the characters
// ({ch, at, target, before}) and the key that ended it ('Enter' or
// 'Tab'). A read ends in Enter, after an optional space or Tab, or in a
// Tab; the one suffix key right after its end belongs to it.
function readRun() {
  let keys = [];
  let suffix = null;
  let readEnd = NO_READ_END;
  const reset = () => {
    keys = [];
    suffix = null;
  };
  const lastAt = () => (keys.length ? keys[keys.length - 1].at : -Infinity);
  const stampsTo = (at) => [...keys.map((k) => k.at), ...(suffix === null ? [] : [suffix]), at];
  const finish = (end, at, paced) => {
    const done = keys;
    reset();
    if (!paced) return 'pass';
    readEnd = { at, end };
    return { code: done.map((k) => k.ch).join(''), keys: done, end };
  };
  return {
    key(key, at, target = null, before = '') {
      if (READ_MODIFIERS.includes(key)) return 'pass';
      // The one suffix key a reader sends after the end of its read: the
      // Enter after its Tab, a space or Tab after its Enter.
      const suffixOf = readEnd.end === 'Tab' ? key === 'Enter' : key === ' ' || key === 'Tab';
      const late = at - readEnd.at;
      readEnd = NO_READ_END;
      if (suffixOf && late <= READ_HICCUP_MS) return 'swallow';
      // A space or Tab ends a run of a reader's keys when, with it, the
      // run is still at a reader's pace; a Tab also after four characters
      // or more at a reader's pace, however late a busy PC delivered it,
      // as it would move the focus and commit the code as the field's.
      // (Worked out for these keys only: a character, the key a read is
      // made of, costs no pass over the run.)
      const ends = () => keys.length > 0 && readPaced(stampsTo(at));
      if (key === 'Enter') return finish('Enter', at, ends());
      if (key === 'Tab') {
        const late = keys.length >= 4 && at - lastAt() <= READ_HICCUP_MS && readPaced(keys.map((k) => k.at));
        if (ends() || late) return finish('Tab', at, true);
      } else if (key === ' ' && suffix === null && ends()) {
        suffix = at;
        return 'suffix';
      } else if (String(key).length === 1 && key !== ' ') {
        if (suffix !== null || at - lastAt() > READ_HICCUP_MS) reset();
        keys.push({ ch: key, at, target, before });
        return 'pass';
      }
      reset();
      return 'pass';
    },
    // Whether the keys so far make a read still coming: two characters or
    // more at a reader's pace and no end key yet.
    underWay() {
      return readPaced(keys.map((k) => k.at));
    },
    // A press of the mouse or a touch ends the run: a reader never clicks,
    // so keys typed before it (a PIN, then "Entrar" clicked) are never the
    // start of a read made after it.
    cut() {
      reset();
      readEnd = NO_READ_END;
    },
    // The last key's character went into "target", which held "before":
    // a handler of that key may have moved the focus to another field
    // before the character landed, and that field is the one to restore.
    landed(target, before) {
      const last = keys[keys.length - 1];
      if (last && last.target !== target) Object.assign(last, { target, before });
    },
  };
}
