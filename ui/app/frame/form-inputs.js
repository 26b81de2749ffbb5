// Document-wide input rules: money fields, phone/document masks, length caps.
/* global centsMask, parseMoney, maskPhone, maskDoc, phoneValid, phoneProblem, docValid, parseIntSafe, toast,
   stripControls, textLength, cutText, setTimeout, clearTimeout, Event */

const DEFAULT_MAX_LEN = 120;
const overTimers = new WeakMap();

function markBad(el, flag) {
  el.classList.toggle('bad', !!flag);
}

const MASK_RULES = {
  phone: { mask: maskPhone, ok: phoneValid, msg: phoneProblem },
  doc: { mask: maskDoc, ok: docValid, msg: () => 'CPF ou CNPJ inválido. Confira os números.' },
};

// Checks the masked fields of "form" in order; the first invalid one gets the
// mark, the focus and an error toast.
function maskedOk(form) {
  for (const el of form.querySelectorAll('input[data-mask]')) {
    const rule = MASK_RULES[el.dataset.mask];
    if (!rule) continue;
    if (rule.ok(el.value)) {
      markBad(el, false);
      continue;
    }
    markBad(el, true);
    el.focus();
    toast(rule.msg(el.value), true);
    return false;
  }
  return true;
}

function isCappedText(el) {
  if (el.tagName !== 'INPUT' || el.readOnly || el.hasAttribute('data-money')) return false;
  const type = el.getAttribute('type');
  return type === null || type.toLowerCase() === 'text';
}

function capLength(el) {
  const max = parseIntSafe(el.getAttribute('data-max')) || DEFAULT_MAX_LEN;
  if (textLength(el.value) <= max) return;
  el.value = cutText(el.value, max);
  el.classList.add('over');
  el.title = `Limite de ${max} caracteres.`;
  clearTimeout(overTimers.get(el));
  overTimers.set(el, setTimeout(() => el.classList.remove('over'), 1200));
}

const TYPED_TYPES = ['text', 'search', 'email', 'tel', 'url'];

// Control characters pasted into a field would be stored and reach the
// printer as commands: each becomes a blank as it arrives. Line breaks and
// tabs stay in multi-line fields: rows pasted from a spreadsheet are
// separated by them.
function dropControls(el) {
  const type = (el.getAttribute('type') || 'text').toLowerCase();
  const multi = el.tagName === 'TEXTAREA';
  if (!multi && (el.tagName !== 'INPUT' || !TYPED_TYPES.includes(type))) return;
  const v = el.value;
  const clean = multi ? v.replace(/[^\t\n\r]+/g, (part) => stripControls(part)) : stripControls(v);
  if (clean !== v) el.value = clean;
}

function onMoneyInput(el) {
  el.value = centsMask(el.value);
  try {
    const n = el.value.length;
    el.setSelectionRange(n, n);
  } catch (e) {
    // Some field types have no selection; the caret then stays where it is.
  }
}

function onDocInput(ev) {
  const el = ev.target;
  if (!el || !el.matches || !el.matches('input, textarea, select')) return;
  if (el.hasAttribute('data-money')) return onMoneyInput(el);
  const rule = MASK_RULES[el.dataset.mask];
  if (rule) {
    el.value = rule.mask(el.value);
    markBad(el, false);
    return;
  }
  markBad(el, false);
  dropControls(el);
  if (isCappedText(el)) capLength(el);
}

function onDocPaste(ev) {
  const el = ev.target;
  if (!el || !el.matches || !el.matches('input[data-money]')) return;
  ev.preventDefault();
  const cents = parseMoney(ev.clipboardData ? ev.clipboardData.getData('text') : '');
  el.value = cents > 0 ? centsMask(String(cents)) : '';
  el.dispatchEvent(new Event('input', { bubbles: true }));
}

function onDocBlur(ev) {
  const el = ev.target;
  const rule = el && el.dataset ? MASK_RULES[el.dataset.mask] : null;
  if (rule && el.tagName === 'INPUT' && !rule.ok(el.value)) markBad(el, true);
}

// Registered once at load, in the capture phase, ahead of any screen handler.
function installInputListeners(doc) {
  doc.addEventListener('input', onDocInput, true);
  doc.addEventListener('paste', onDocPaste, true);
  doc.addEventListener('blur', onDocBlur, true);
}
