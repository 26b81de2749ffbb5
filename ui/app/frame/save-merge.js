// Putting changes made on top of a refused document back onto the stored one.
/* global */

function sameJson(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

function isPlainObject(v) {
  return !!v && typeof v === 'object' && !Array.isArray(v);
}

// A list of records that all carry an id (products, sales, audit entries).
function isRecordList(v) {
  return Array.isArray(v) && v.every((r) => isPlainObject(r) && r.id !== undefined && r.id !== null);
}

function byId(list) {
  return new Map(list.map((r) => [String(r.id), r]));
}

// Records of "mine" by id: changed ones merged into the stored record, ones
// "mine" removed dropped, new ones put where "mine" has them (before the
// first record both know, as the newest-first audit log, or at the end).
function mergeRecords(stored, base, mine) {
  const baseIds = byId(base);
  const mineIds = byId(mine);
  const out = [];
  for (const rec of stored) {
    const id = String(rec.id);
    if (!baseIds.has(id)) out.push(rec);
    else if (mineIds.has(id)) out.push(mergeValue(rec, baseIds.get(id), mineIds.get(id)));
  }
  const firstKnown = mine.findIndex((r) => baseIds.has(String(r.id)));
  const added = mine.filter((r) => !baseIds.has(String(r.id)));
  const ahead = added.filter((r) => firstKnown >= 0 && mine.indexOf(r) < firstKnown);
  const behind = added.filter((r) => !ahead.includes(r));
  return [...ahead, ...out, ...behind];
}

function mergeMembers(stored, base, mine) {
  const out = { ...stored };
  for (const k of new Set([...Object.keys(base), ...Object.keys(mine)])) {
    if (!(k in mine)) delete out[k];
    else if (!(k in base)) out[k] = mine[k];
    else if (k in stored) out[k] = mergeValue(stored[k], base[k], mine[k]);
  }
  return out;
}

// The stored value with the change from "base" to "mine" applied. A count
// (stock, a counter) moves by the same amount, so that a later sale of a
// product the refused sale also sold takes out only its own units; other
// values take mine's. A record the refused change made and mine changed
// again is left out with the refused change.
function mergeValue(stored, base, mine) {
  if (sameJson(base, mine)) return stored;
  if (typeof stored === 'number' && typeof base === 'number' && typeof mine === 'number') {
    return stored + (mine - base);
  }
  if (isRecordList(stored) && isRecordList(base) && isRecordList(mine)) return mergeRecords(stored, base, mine);
  if (isPlainObject(stored) && isPlainObject(base) && isPlainObject(mine)) return mergeMembers(stored, base, mine);
  return mine;
}

// The document "stored" with the changes that lead from "sent" (the refused
// document) to "current" (the page's document now).
function reapplyChanges(stored, sent, current) {
  return mergeValue(stored, sent, current);
}
