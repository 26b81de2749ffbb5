// One shared instance of each text that repeats across the records of the long histories.
/* global */

// JSON gives every occurrence of a text a string of its own: in a big
// store's history the same product ids and names, operators, sessions,
// payment methods and kinds of move come back hundreds of thousands of
// times, and the collector visits each of those strings on every full
// pass over the page's memory, holding the page's thread for as long.
// Each text met is kept once and put in place of its equal copies: the
// records read and send exactly as before.
// Members whose text is each record's own are passed over: an entry per
// record would hold more than it shares.
const SHARED_TEXTS_OWN = new Set(['id', 'saleId', 'receiptId', 'note', 'notes', 'obs', 'txid', 'at', 'date']);
// Longer texts are notes, seldom repeated.
const SHARED_TEXT_MAX = 80;
// A bound on the texts kept, should a member of unique texts not be named
// above: past it the texts kept are still shared, new ones are left as they are.
const SHARED_TEXTS_MAX = 200000;
// How deep into a record: its members, the objects and arrays they hold
// (a sale's items and payments), theirs (an item's own lists) and theirs
// (the lines of a sale's exchange).
const SHARED_TEXTS_DEPTH = 3;

class SharedTexts {
  // "max": the bound on the texts kept.
  constructor(max = SHARED_TEXTS_MAX) {
    this.texts = new Map();
    this.max = max;
  }

  // "t" or the equal text met before.
  text(t) {
    if (t.length < 2 || t.length > SHARED_TEXT_MAX) return t;
    const had = this.texts.get(t);
    if (had !== undefined) return had;
    if (this.texts.size < this.max) this.texts.set(t, t);
    return t;
  }

  // Puts the shared texts in place in the records "recs".
  shareIn(recs) {
    for (let i = 0; i < recs.length; i++) {
      const rec = recs[i];
      if (rec && typeof rec === 'object') this.shareMembers(rec, SHARED_TEXTS_DEPTH);
    }
  }

  shareMembers(o, depth) {
    if (Array.isArray(o)) {
      for (let i = 0; i < o.length; i++) o[i] = this.shared(o[i], depth);
      return;
    }
    for (const k of Object.keys(o)) {
      const v = o[k];
      if (typeof v === 'string' ? !SHARED_TEXTS_OWN.has(k) : v && typeof v === 'object') o[k] = this.shared(v, depth);
    }
  }

  shared(v, depth) {
    if (typeof v === 'string') return this.text(v);
    if (v && typeof v === 'object' && depth > 0) this.shareMembers(v, depth - 1);
    return v;
  }
}
