// The host's save_changes as the page's tests model it: the document a
// store holds after a save, from the records put at their places and the
// ids deleted.
'use strict';

// What a store holding "storedText" holds after the save "args" of
// save_changes, as the host applies it: whole, or records put at their
// places and ids deleted.
function afterSave(storedText, { put, layout, whole }) {
  if (whole) return JSON.parse(put);
  const doc = storedText ? JSON.parse(storedText) : {};
  const sent = JSON.parse(put);
  const shape = JSON.parse(layout);
  const keyOf = (r, i) => (typeof r.id === 'string' && r.id ? r.id : '__row' + i);
  for (const [name, n] of Object.entries(shape.n || {})) {
    const reversed = name === 'auditLog';
    const old = doc[name] || [];
    const gone = new Set([...(shape.del?.[name] || []), ...(sent[name] || []).map((r, k) => keyOf(r, shape.at[name][k]))]);
    const rows = [];
    old.forEach((r, i) => {
      if (!gone.has(keyOf(r, i))) rows.push([reversed ? old.length - 1 - i : i, r]);
    });
    (sent[name] || []).forEach((r, k) => {
      const i = shape.at[name][k];
      rows.push([reversed ? n - 1 - i : i, r]);
    });
    rows.sort((a, b) => (reversed ? b[0] - a[0] : a[0] - b[0]));
    doc[name] = rows.map(([, r]) => r);
  }
  for (const [k, v] of Object.entries(sent)) if (!shape.n || !(k in shape.n)) doc[k] = v;
  for (const k of shape.metaDel || []) delete doc[k];
  return doc;
}

module.exports = { afterSave };
