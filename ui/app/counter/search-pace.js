// Search work put off while a field's keys come at a barcode reader's pace.
/* global READ_GAP_MS, READ_HICCUP_MS, readEndWait, setTimeout, clearTimeout */

// How long the keys of a text of digits must pause before it is searched.
const SEARCH_PAUSE_MS = 60;

// A runner of "run" for the keys of one field; key(at, digits, first) is
// called for each change of its text, "at" the time stamp of the key that
// made it (ms, the key's own clock, lastKeyAt), "digits" whether the text
// is all digits and "first" whether it is the text's first character. A
// text of letters runs at once. A text of digits runs at once when its key
// came more than a reader's pause after the key before, or when it and the
// key before each came more than a reader's gap after theirs; otherwise
// (and for the first key of a text, which may start a code) it runs when
// the keys pause. A reader's key that a busy PC delivered late is followed
// by keys on time, so a scanned code is not searched digit by digit, while
// a person typing sees each key's result from the third key on, and the
// first two a moment later. Both stamps come from the keys, so the time a
// busy page takes to handle them does not change the verdict.
// A pause that the page sees while "readComing()" says a barcode read is
// still coming in is a busy PC holding up the read's next keys, not the
// end of its text: the run waits on, up to READ_END_WAIT_MS, so the
// catalogue is not searched for the first digits of a code in the middle
// of its read.
// flush() runs now what was put off; drop() forgets it, and the next key
// starts a new text.
function scanPacer(run, readComing = () => false) {
  let lastAt = -Infinity;
  // The gap before the last key; a text's first key counts as a reader's.
  let lastGap = Infinity;
  // The pause of the keys, then the wait for a read under way to end.
  let timer = null;
  let readWait = null;
  const stop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (readWait) readWait.cancel();
    readWait = null;
  };
  const fire = () => {
    timer = null;
    readWait = readEndWait(run, readComing, SEARCH_PAUSE_MS);
  };
  return {
    key(at, digits, first = false) {
      const gap = first ? 0 : at - lastAt;
      const person = gap > READ_HICCUP_MS || (gap > READ_GAP_MS && lastGap > READ_GAP_MS);
      const burst = digits && (first || lastAt === -Infinity || !person);
      stop();
      lastAt = at;
      lastGap = gap;
      if (burst) timer = setTimeout(fire, SEARCH_PAUSE_MS);
      else run();
    },
    flush() {
      if (timer === null && !(readWait && readWait.pending())) return;
      stop();
      run();
    },
    drop() {
      stop();
      lastAt = -Infinity;
      lastGap = Infinity;
    },
  };
}
