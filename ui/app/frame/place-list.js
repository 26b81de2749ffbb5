// A list of values by place that takes older values at its head without moving the ones it holds.
/* global */

// Places 0..head.length-1 are kept in "head" backwards (its last entry is
// place 0), the later ones in "tail" in order: putting "c" values at the
// head costs "c", however long the list.
class PlaceList {
  constructor(values = []) {
    this.head = [];
    this.tail = values;
  }

  get length() {
    return this.head.length + this.tail.length;
  }

  get(i) {
    const h = this.head.length;
    return i < h ? this.head[h - 1 - i] : this.tail[i - h];
  }

  // A place past the end makes the list that long.
  set(i, v) {
    const h = this.head.length;
    if (i < h) this.head[h - 1 - i] = v;
    else this.tail[i - h] = v;
  }

  // The list cut to (or stretched to) "n" places.
  setLength(n) {
    const h = this.head.length;
    if (n >= h) {
      this.tail.length = n - h;
      return;
    }
    this.tail = this.toArray().slice(0, n);
    this.head = [];
  }

  // "values" put before place 0, in their order: the list's first place
  // holds values[0].
  prepend(values) {
    for (let i = values.length - 1; i >= 0; i--) this.head.push(values[i]);
  }

  // "v" put after the last place.
  push(v) {
    this.tail.push(v);
  }

  // The values of places "from" to "to" (not included), as an array.
  slice(from, to) {
    const out = new Array(Math.max(0, to - from));
    for (let i = from; i < to; i++) out[i - from] = this.get(i);
    return out;
  }

  // "c" empty places before place 0.
  prependEmpty(c) {
    for (let i = 0; i < c; i++) this.head.push(undefined);
  }

  lastIndexOf(v) {
    const h = this.head.length;
    const t = this.tail.lastIndexOf(v);
    if (t >= 0) return h + t;
    const i = this.head.indexOf(v);
    return i >= 0 ? h - 1 - i : -1;
  }

  // The values for which "keep(v)" holds, in place order, as an array
  // (an empty place is passed over, as an array's filter does).
  filter(keep) {
    const out = [];
    for (let i = this.head.length - 1; i >= 0; i--) if (i in this.head && keep(this.head[i])) out.push(this.head[i]);
    for (let i = 0; i < this.tail.length; i++) if (i in this.tail && keep(this.tail[i])) out.push(this.tail[i]);
    return out;
  }

  toArray() {
    const out = new Array(this.length);
    const h = this.head.length;
    for (let i = 0; i < h; i++) out[i] = this.head[h - 1 - i];
    for (let i = 0; i < this.tail.length; i++) out[h + i] = this.tail[i];
    return out;
  }
}
