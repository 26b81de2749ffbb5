// Which texts were met among a long list's record ids, spread over many small Sets.
/* global textHash */

// A Set re-files every text it holds each time it grows, all in one go: a
// million ids held the page's thread over 200 ms at a time, and its new
// room made the collector run over the whole page. Here each text goes to
// one of MET_TEXTS_SETS Sets, chosen by its hash: a growth re-files the
// texts of one Set only, and a look-up asks that one Set, however many
// texts were met.
const MET_TEXTS_SETS = 256;

class MetTexts {
  constructor(texts = []) {
    this.sets = Array.from({ length: MET_TEXTS_SETS }, () => new Set());
    for (const t of texts) this.add(t);
  }

  // Notes "t"; true when it was met before.
  add(t) {
    const set = this.sets[textHash(t) & (MET_TEXTS_SETS - 1)];
    if (set.has(t)) return true;
    set.add(t);
    return false;
  }
}
