// The full inventory count: its scope, the counts, the review and applying it.
/* global db, isKit, applyStockDelta, parseIntSafe, norm, esc, fmtDate, productsByName, searchKeysOf,
   productByCode, tabsHeldUnits */

const INV_ALL = 'Todos os produtos';

// Products counted by inventory "inv": not kits and, with a category, of
// exactly that category, in pt-BR name order.
function invScope(inv) {
  const cat = inv && inv.category ? inv.category : '';
  return productsByName((db.products || []).filter((p) => !isKit(p) && (!cat || p.category === cat)));
}

function invScopeLabel(inv) {
  return inv && inv.category ? inv.category : INV_ALL;
}

// Starts a count for operator "user" (or nobody); returns the audit text.
function invStart(user, category, blind, now) {
  db.inventory = {
    startedAt: now,
    by: user ? String(user.id ?? '') : '',
    byName: user ? String(user.name ?? '') : '',
    category: String(category ?? ''),
    blind: !!blind,
    counts: {},
  };
  return 'Iniciou o inventário';
}

function invCounts(inv) {
  if (!inv.counts || typeof inv.counts !== 'object') inv.counts = {};
  return inv.counts;
}

function invCountOf(inv, id) {
  const c = inv && inv.counts ? inv.counts[id] : null;
  return c && typeof c === 'object' ? c : null;
}

// Stores what was typed for "p": an empty text removes its count (null),
// anything else is a count of at least 0 taken against what the shelf
// should hold now: the stock less what the tabs hold ("held"), since their
// drinks are served and leave the stock only when the tab is paid.
// Returns the count kept, or null.
function invSetCount(inv, p, raw, now) {
  const counts = invCounts(inv);
  if (String(raw ?? '').trim() === '') {
    delete counts[p.id];
    return null;
  }
  const n = parseIntSafe(raw);
  const held = tabsHeldUnits().get(p.id) || 0;
  counts[p.id] = { n, sys: (Number(p.stock) || 0) - held, ...(held ? { held } : {}), at: now };
  return n;
}

// Products of "scope" that hold a count.
function invCountedIn(inv, scope) {
  return scope.filter((p) => invCountOf(inv, p.id)).length;
}

// The search rule of the count screen as a test of a product, the text
// folded once.
function invMatcher(text) {
  const t = String(text ?? '');
  if (!t.trim()) return () => true;
  const folded = norm(t);
  const code = t.trim();
  // A whole code also finds its product written in another form of the
  // same standard number (a UPC-A read for a stored EAN-13).
  const same = productByCode(code);
  // The barcode first: it is read without the folded keys, and a scanned
  // code is mostly digits that no name holds.
  return (p) => p === same || String(p.barcode ?? '').includes(code) || searchKeysOf(p).folded.includes(folded);
}

function invRowMatches(p, text) {
  return invMatcher(text)(p);
}

// Enter in the search: the first product whose barcode is the text, else
// the one whose code is the same standard number, else the first whose name
// holds it; null when none.
function invLocate(scope, text) {
  const t = String(text ?? '').trim();
  if (!t) return null;
  const folded = norm(t);
  const same = productByCode(t);
  return scope.find((p) => String(p.barcode ?? '') === t) || (same && scope.includes(same) ? same : null) ||
    scope.find((p) => searchKeysOf(p).folded.includes(folded)) || null;
}

// The review of "inv": counted products with their differences (value at
// cost), how many agree, how many are left uncounted, and the sums of the
// surpluses and shortages at cost.
function invReviewData(inv) {
  const scope = invScope(inv);
  const out = { counted: 0, equal: 0, uncounted: 0, diffs: [], surplus: 0, shortage: 0 };
  for (const p of scope) {
    const c = invCountOf(inv, p.id);
    if (!c) {
      out.uncounted += 1;
      continue;
    }
    out.counted += 1;
    const n = Number(c.n) || 0;
    const sys = Number(c.sys) || 0;
    const diff = n - sys;
    if (diff === 0) {
      out.equal += 1;
      continue;
    }
    const value = diff * (Number(p.cost) || 0);
    out.diffs.push({ p, n, sys, held: Number(c.held) || 0, diff, value });
    if (value > 0) out.surplus += value;
    else out.shortage += value;
  }
  return out;
}

// The date part of the start, as the moves' note shows it.
function invStamp(inv) {
  return fmtDate(inv.startedAt).split(',')[0];
}

// Applies the differences of the inventory running onto the stock of now
// (sales made while counting are kept), ends it and returns {n, counted,
// audit, toast}. Products deleted meanwhile are skipped.
function invApply() {
  const inv = db.inventory;
  const review = invReviewData(inv);
  const note = `Inventário ${invStamp(inv)}`;
  let n = 0;
  for (const d of review.diffs) {
    const p = (db.products || []).find((x) => x.id === d.p.id);
    if (!p) continue;
    applyStockDelta(p, d.diff, { type: 'ajuste', note });
    n += 1;
  }
  db.inventory = null;
  return {
    n,
    counted: review.counted,
    audit: `Aplicou o inventário: ${n} ajuste(s), ${review.counted} contado(s)`,
    toast: n ? `Inventário concluído: ${n} ajuste(s) aplicados.` : 'Inventário encerrado sem diferenças.',
  };
}

// Rows of the count sheet file: every product in scope.
function invCsvRows(inv) {
  const rows = [['Produto', 'Codigo', 'Categoria', 'Contado']];
  for (const p of invScope(inv)) {
    const c = invCountOf(inv, p.id);
    rows.push([p.name, p.barcode, p.category, c ? c.n : '']);
  }
  return rows;
}

// The printed count sheet, with an empty column to write the counts in.
function invSheetHtml(inv, storeName, now) {
  const cell = 'border:1px solid #000;padding:3px 6px;text-align:left';
  const rows = invScope(inv).map((p) =>
    `<tr><td style="${cell}">${esc(p.name)}</td><td style="${cell}">${esc(p.barcode || '')}</td>` +
    `<td style="${cell};width:90px"></td></tr>`).join('');
  return '<div style="font:12px Arial,sans-serif;color:#000">' +
    `<h1 style="font:bold 16px Arial,sans-serif;margin:0 0 4px">${esc(storeName)} — Folha de contagem</h1>` +
    `<p style="margin:0 0 8px">${esc(fmtDate(now))} · ${esc(invScopeLabel(inv))}</p>` +
    '<table style="border-collapse:collapse;width:100%;font:12px Arial,sans-serif;color:#000">' +
    `<thead><tr><th style="${cell}">Produto</th><th style="${cell}">Código</th>` +
    `<th style="${cell};width:90px">Contado</th></tr></thead><tbody>${rows}</tbody></table></div>`;
}
