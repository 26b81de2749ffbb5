// Delivery zones and couriers as typed in their dialog, checked into the
// lists the document keeps.
/* global norm, parseMoney, uid, cutText */

const ZONE_NAME_MAX = 40;
const ZONE_FEE_MAX = 99999;

function setupName(text) {
  return cutText(String(text ?? '').trim(), ZONE_NAME_MAX);
}

// The named rows of "rows" in order as {r, index, name}; the first refused
// one stops it with {error, index, field}: a repeated name (after folding),
// with the text made by "repeated", or what "check"(row, name) refuses.
function namedRows(rows, repeated, check) {
  const out = [];
  const seen = new Set();
  for (const [index, r] of rows.entries()) {
    const name = setupName(r.name);
    if (!name) continue;
    const key = norm(name).trim();
    if (seen.has(key)) return { error: repeated(name), index, field: 'name' };
    const bad = check ? check(r, name) : null;
    if (bad) return { ...bad, index };
    seen.add(key);
    out.push({ r, index, name });
  }
  return { rows: out };
}

function zoneFee(r) {
  return Math.max(0, parseMoney(r.fee));
}

// "zoneRows" [{id, name, fee (text)}] and "courierRows" [{id, name}] in
// screen order -> {zones, deliverers}, or {error, list, index, field} for the
// first row refused. Rows without a name are skipped; new rows get ids.
function checkDeliverySetup(zoneRows, courierRows) {
  const z = namedRows(zoneRows, (name) => `Bairro repetido: ${name}`, (r, name) => (zoneFee(r) > ZONE_FEE_MAX
    ? { error: `Taxa alta demais para ${name}. Confira os zeros.`, field: 'fee' } : null));
  if (z.error) return { list: 'zone', ...z };
  const c = namedRows(courierRows, (name) => `Entregador repetido: ${name}`);
  if (c.error) return { list: 'courier', ...c };
  return {
    zones: z.rows.map(({ r, name }) => ({ id: r.id || uid(), name, fee: zoneFee(r) })),
    deliverers: c.rows.map(({ r, name }) => ({ id: r.id || uid(), name })),
  };
}
