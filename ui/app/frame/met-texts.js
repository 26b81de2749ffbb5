// Which texts were met among a long list's record ids, in a table sized once for all of them.
/* global Int32Array */

// A Set re-files every text it holds each time it grows, at once: a
// million ids held it over 200 ms on the page's thread. This table is
// sized for "n" texts when made. Each text is kept as two 32-bit hashes;
// two texts with both alike are taken as one (about once in 10^8 over a
// million texts), which can only make a repeat seen where there is none,
// never miss one.
class MetTexts {
  constructor(n) {
    let size = 1024;
    while (size < 2 * n) size *= 2;
    this.fileIn(size);
  }

  // Room for "size" texts, each a pair of entries: the first hash, then
  // the second with its lowest bit set (an empty place holds 0).
  fileIn(size) {
    this.mask = size - 1;
    this.slots = new Int32Array(2 * size);
    this.count = 0;
  }

  // Notes "t"; true when it was met before.
  add(t) {
    let h1 = 2166136261;
    let h2 = 5381;
    for (let i = 0; i < t.length; i++) {
      const c = t.charCodeAt(i);
      h1 = Math.imul(h1 ^ c, 16777619);
      h2 = (Math.imul(h2, 33) + c) | 0;
    }
    return this.put(h1 | 0, h2 | 1);
  }

  put(h1, h2) {
    const slots = this.slots;
    let at = (h1 ^ (h2 >>> 7)) & this.mask;
    while (slots[2 * at + 1] !== 0) {
      if (slots[2 * at] === h1 && slots[2 * at + 1] === h2) return true;
      at = (at + 1) & this.mask;
    }
    slots[2 * at] = h1;
    slots[2 * at + 1] = h2;
    // More texts than it was made for: twice the room (once in a while).
    if (++this.count * 2 > this.mask + 1) this.grow();
    return false;
  }

  grow() {
    const old = this.slots;
    this.fileIn(old.length);
    for (let i = 0; i < old.length; i += 2) if (old[i + 1] !== 0) this.put(old[i], old[i + 1]);
  }
}
