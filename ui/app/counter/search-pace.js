// Search work put off while a field's keys come at a barcode reader's pace.
/* global SCAN_GAP_MS, performance, setTimeout, clearTimeout */

// A runner of "run" for the keys of one field; key(at, digits) is called
// for each change of its text, "at" the key's time stamp (ms) and "digits"
// whether the text is all digits. A text of letters runs at once. A text of
// digits runs at once only when its key came more than a reader's gap after
// the key before was handled; otherwise (and for the first key of a text,
// which may start a code) it runs when the keys pause. So a scanned code is
// not searched digit by digit while a person typing sees each key's result.
// The gap counts from the end of the handling, as keys that arrive while a
// key is handled wait for it. flush() runs now what was put off; drop()
// forgets it, and the next key starts a new text.
function scanPacer(run) {
  let handledAt = -Infinity;
  let timer = null;
  const drop = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    handledAt = -Infinity;
  };
  const fire = () => {
    timer = null;
    run();
  };
  return {
    key(at, digits) {
      const burst = digits && (handledAt === -Infinity || at - handledAt <= SCAN_GAP_MS);
      drop();
      if (burst) timer = setTimeout(fire, SCAN_GAP_MS);
      else run();
      handledAt = performance.now();
    },
    flush() {
      if (timer === null) return;
      drop();
      run();
    },
    drop,
  };
}
