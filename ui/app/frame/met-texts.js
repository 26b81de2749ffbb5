// Which texts were met among a long list's record ids, kept in Sets of a bounded size.
/* global */

// A Set re-files every text it holds each time it grows, all in one go: a
// million ids held the page's thread over 200 ms at a time, and its new
// room made the collector run over the whole page. Here a Set that holds
// MET_TEXTS_PER_SET texts is closed and the next ones go in a new one, so
// a growth re-files at most that many; a look-up asks each Set.
const MET_TEXTS_PER_SET = 65536;

class MetTexts {
  constructor(texts = []) {
    this.closed = [];
    this.open = new Set();
    for (const t of texts) this.add(t);
  }

  // Notes "t"; true when it was met before.
  add(t) {
    if (this.open.has(t)) return true;
    for (const s of this.closed) if (s.has(t)) return true;
    this.open.add(t);
    if (this.open.size >= MET_TEXTS_PER_SET) {
      this.closed.push(this.open);
      this.open = new Set();
    }
    return false;
  }
}
