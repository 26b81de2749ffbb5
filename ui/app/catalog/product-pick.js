// A product choice that searches as it is typed, for catalogues too large for a list of every product.
/* global esc, findProduct, isKit, searchTop, productByCode, Event */

// Matches shown, and how many of the search's best are looked through for
// them (kits and the product edited are never offered).
const PICK_SHOWN = 8;
const PICK_LOOKED = 60;

// The text a choice shows for "value": its extra's label, the product's
// name, or "(produto excluído)" for an id no product holds.
function pickLabel(value, extras) {
  if (!value) return '';
  const extra = extras.find((e) => e.value === value);
  if (extra) return extra.label;
  const p = findProduct(value);
  return p ? p.name : '(produto excluído)';
}

// Markup of a choice: a text field that searches, the chosen value in a
// hidden field carrying "attrs" (the id, class or data-field its form reads)
// and the list of matches. "none" is the field's hint; "chosen" stays the
// value until another is picked, even when no product holds it any more
// (a saved reference is kept); "skip" is an id never offered; "extras"
// [{value, label}] are offered before the products.
function productPickHtml({ attrs, none, chosen = '', skip = '', extras = [] }) {
  return `<span class="prod-pick" data-skip="${esc(skip)}" data-extras="${esc(JSON.stringify(extras))}">` +
    `<input type="text" class="pick-text" value="${esc(pickLabel(chosen, extras))}" placeholder="${esc(none)}" ` +
    `autocomplete="off" aria-label="${esc(none)}">` +
    `<input type="hidden" ${attrs} value="${esc(chosen)}">` +
    '<span class="pick-list hidden" role="listbox"></span></span>';
}

// The products offered for text "term": the product a read code names,
// then the search's best, without kits and "skip"; none for no text.
function pickMatches(term, skip) {
  const t = String(term ?? '').trim();
  if (!t) return [];
  const code = productByCode(t);
  const out = [];
  for (const p of [code, ...searchTop(t, PICK_LOOKED).list]) {
    if (!p || isKit(p) || p.id === skip || out.includes(p)) continue;
    out.push(p);
    if (out.length === PICK_SHOWN) break;
  }
  return out;
}

function pickParts(pick) {
  return {
    text: pick.querySelector('.pick-text'), value: pick.querySelector('input[type="hidden"]'),
    list: pick.querySelector('.pick-list'), extras: JSON.parse(pick.dataset.extras || '[]'),
  };
}

function pickClose(pick) {
  const { list } = pickParts(pick);
  list.classList.add('hidden');
  list.innerHTML = '';
}

function pickDraw(pick) {
  const { text, list, extras } = pickParts(pick);
  const found = extras.map((e) => [e.value, e.label]).concat(pickMatches(text.value, pick.dataset.skip)
    .map((p) => [p.id, p.name]));
  list.innerHTML = found.map(([v, label], i) =>
    `<span class="pick-item${i === 0 ? ' active' : ''}" role="option" data-pick="${esc(v)}">${esc(label)}</span>`).join('') ||
    '<span class="pick-none muted">Nenhum produto</span>';
  list.classList.toggle('hidden', !text.value.trim() && extras.length === 0);
}

// Picks "value": the field shows its label, the list closes and the hidden
// field tells its form through a change event, as a list choice does.
function pickChoose(pick, value) {
  const parts = pickParts(pick);
  parts.text.value = pickLabel(value, parts.extras);
  pickClose(pick);
  if (parts.value.value === value) return;
  parts.value.value = value;
  parts.value.dispatchEvent(new Event('change', { bubbles: true }));
}

function pickMove(pick, step) {
  const items = [...pick.querySelectorAll('.pick-item')];
  const at = items.findIndex((el) => el.classList.contains('active'));
  if (items.length === 0) return;
  const to = items[Math.max(0, Math.min(items.length - 1, at + step))];
  items.forEach((el) => el.classList.toggle('active', el === to));
  to.scrollIntoView({ block: 'nearest' });
}

// Keys of an open list: arrows move, Enter picks, Escape closes the list
// only (not the dialog around it). Returns true when the key was taken.
function pickKey(pick, key) {
  const { list } = pickParts(pick);
  if (key === 'ArrowDown' && list.classList.contains('hidden')) {
    pickDraw(pick);
    return true;
  }
  if (list.classList.contains('hidden')) return false;
  if (key === 'ArrowDown' || key === 'ArrowUp') pickMove(pick, key === 'ArrowDown' ? 1 : -1);
  else if (key === 'Enter') {
    const active = list.querySelector('.pick-item.active');
    if (active) pickChoose(pick, active.dataset.pick);
    else pickClose(pick);
  } else if (key === 'Escape') pickClose(pick);
  else return false;
  return true;
}

function pickOf(el) {
  return el && el.closest ? el.closest('.prod-pick') : null;
}

// The choices' listeners, once on the page ("doc"): they serve every
// choice any screen or dialog draws.
function installProductPick(doc) {
  doc.addEventListener('input', (ev) => {
    const pick = ev.target.classList.contains('pick-text') ? pickOf(ev.target) : null;
    if (!pick) return;
    if (!ev.target.value.trim()) pickChoose(pick, '');
    pickDraw(pick);
  });
  // In the capture phase, so that an Enter or Escape the list takes never
  // submits the form nor closes the dialog.
  doc.addEventListener('keydown', (ev) => {
    const pick = ev.target.classList && ev.target.classList.contains('pick-text') ? pickOf(ev.target) : null;
    if (!pick || !pickKey(pick, ev.key)) return;
    ev.preventDefault();
    ev.stopPropagation();
  }, true);
  doc.addEventListener('mousedown', (ev) => {
    const item = ev.target.closest && ev.target.closest('.pick-item');
    const pick = pickOf(item);
    if (!pick) return;
    ev.preventDefault();
    pickChoose(pick, item.dataset.pick);
  });
  doc.addEventListener('focusout', (ev) => {
    const pick = ev.target.classList && ev.target.classList.contains('pick-text') ? pickOf(ev.target) : null;
    if (!pick) return;
    const parts = pickParts(pick);
    parts.text.value = pickLabel(parts.value.value, parts.extras);
    pickClose(pick);
  });
}
