// Shelf labels: the products chosen and the printed sheet.
/* global esc, brl, parseIntSafe, byName */

const LABELS_CSS = '.lbl-sheet{display:flex;flex-wrap:wrap;gap:6px}' +
  '.lbl{flex:none;width:180px;border:1px solid #151515;padding:6px 8px;font-family:"IBM Plex Mono",monospace;' +
  'color:#151515;background:#fff;break-inside:avoid}' +
  '.lbl-store{font-size:10px;text-transform:uppercase;letter-spacing:0.05em}' +
  '.lbl-name{font-size:11px;font-weight:700;text-transform:uppercase;min-height:26px}' +
  '.lbl-price{font-family:Anton,sans-serif;font-size:30px;line-height:1}';

// The products of "category" ("" = all) in pt-BR name order.
function labelProducts(products, category) {
  return (products || [])
    .filter((p) => p && (!category || p.category === category))
    .sort(byName);
}

// Labels per product: at least 1; an unreadable number counts 1.
function labelCount(text) {
  return parseIntSafe(text) || 1;
}

function labelHtml(store, p) {
  return `<div class="lbl"><div class="lbl-store">${esc(store)}</div>` +
    `<div class="lbl-name">${esc(p.name)}</div><div class="lbl-price">${esc(brl(p.price))}</div></div>`;
}

// The sheet: "count" labels of each product, in product order.
function labelsSheetHtml(store, products, count) {
  const one = products.map((p) => labelHtml(store, p).repeat(count));
  return `<style>${LABELS_CSS}</style><div class="lbl-sheet">${one.join('')}</div>`;
}
