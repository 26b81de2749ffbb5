// Toasts and the single modal dialog in #modal.
/* global $, esc, document, setTimeout, currentUser, loginActive, dbLocked, announce */

// Shows "msg" as plain text for 3.2 s; error toasts get the class "err".
function toast(msg, isErr = false) {
  const host = $('#toast');
  if (!host) return;
  const el = document.createElement('div');
  el.className = isErr ? 'toast err' : 'toast';
  el.textContent = String(msg ?? '');
  host.appendChild(el);
  setTimeout(() => el.remove(), 3200);
}

// Removes the toasts on screen; "keepErrors" leaves the error toasts.
function clearToasts(keepErrors) {
  const host = $('#toast');
  if (!host) return;
  for (const el of [...host.querySelectorAll('.toast')]) {
    if (!keepErrors || !el.classList.contains('err')) el.remove();
  }
}

// Markup of a dialog title with its close button. "title" is plain text.
function titleX(title) {
  return titleXHtml(esc(title));
}

// As titleX, for a title the caller has already built as escaped markup.
function titleXHtml(markup) {
  return `<h2 class="has-x"><span>${markup}</span>` +
    '<button type="button" class="modal-x" data-close="1" aria-label="Fechar" title="Fechar (Esc)">×</button></h2>';
}

function clearModalHandlers(m) {
  m.onclick = null;
  m.oninput = null;
  m.onchange = null;
  m.onkeydown = null;
}

// Replaces whatever dialog is open with one holding "html" (markup the caller
// escaped). Returns #modal; the caller assigns its onclick/oninput/onchange/
// onkeydown, which the next openModal or closeModal discards.
function openModal(html) {
  const m = $('#modal');
  clearModalHandlers(m);
  m.innerHTML = `<div class="modal-box">${html}</div>`;
  m.classList.remove('hidden');
  m.onmousedown = (ev) => {
    if (ev.target === m && !modalKeptOpen()) closeModal();
  };
  const first = m.querySelector('input:not([type="hidden"]), select');
  if (first) first.focus();
  return m;
}

function closeModal() {
  const m = $('#modal');
  if (!m) return;
  m.classList.add('hidden');
  m.innerHTML = '';
  clearModalHandlers(m);
  focusHome();
  // The sign-in layer lives in #modal too: a dialog closed while nobody is
  // signed in (backdrop, Escape, Cancelar) must not leave an empty page.
  if (!currentUser && loginActive && !dbLocked) announce('sign-in-uncovered');
}

// A dialog that must be answered (a key shown once) carries data-keep-open
// on its box: neither Escape nor a click beside it closes it.
function keepModalOpen() {
  const box = $('#modal .modal-box');
  if (box) box.dataset.keepOpen = '1';
}

function modalKeptOpen() {
  return !!$('#modal .modal-box[data-keep-open]');
}

// Once a dialog is gone the focus goes back to the screen's own field
// (data-focus-home), so that keys typed next reach it: not the page body
// the dialog's controls leave it on, nor the button that opened it. Only a
// text field the operator was typing in keeps it.
function focusHome() {
  const at = document.activeElement;
  if (at && at.isConnected && typingInto(at)) return;
  const home = $('#main [data-focus-home]');
  if (home && !home.disabled) home.focus();
}

const TYPED_INPUTS = ['text', 'search', 'tel', 'email', 'url', 'number', 'password'];

// Whether "el" is a field that takes typed text.
function typingInto(el) {
  if (!el) return false;
  if (el.isContentEditable) return true;
  if (el.disabled || el.readOnly) return false;
  if (el.tagName === 'TEXTAREA') return true;
  return el.tagName === 'INPUT' && TYPED_INPUTS.includes((el.getAttribute('type') || 'text').toLowerCase());
}

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), ' +
  'select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

// Tab and Shift+Tab go round the open dialog's own controls and never reach
// the page behind it. Controls not shown (class "hidden") are skipped.
function keepTabInModal(ev) {
  if (ev.key !== 'Tab' || !modalOpen()) return;
  const box = $('#modal .modal-box');
  const all = box ? [...box.querySelectorAll(FOCUSABLE)].filter((el) => el.getClientRects().length > 0) : [];
  const i = all.indexOf(document.activeElement);
  const last = all.length - 1;
  let to = null;
  if (i < 0) to = all[ev.shiftKey ? last : 0];
  else if (!ev.shiftKey && i === last) to = all[0];
  else if (ev.shiftKey && i === 0) to = all[last];
  else return;
  ev.preventDefault();
  if (to) to.focus();
}

function modalOpen() {
  const m = $('#modal');
  return !!m && !m.classList.contains('hidden');
}

// Yes/no question. Resolves true for the OK button, false for "Cancelar";
// a dialog closed any other way never settles.
function confirmBox(msg, okLabel = 'Confirmar') {
  return new Promise((resolve) => {
    const m = openModal('<h2>Confirmar</h2>' +
      `<p>${esc(msg)}</p>` +
      '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
      `<button type="button" class="btn primary" data-ok="1">${esc(okLabel)}</button></div>`);
    m.onclick = (ev) => {
      const b = ev.target.closest('[data-ok], [data-close]');
      if (!b) return;
      closeModal();
      resolve(b.hasAttribute('data-ok'));
    };
  });
}

// One listener per event type on "root", dispatching on data-action.
function onAction(root, type, actions) {
  root.addEventListener(type, (ev) => {
    const el = ev.target.closest('[data-action]');
    if (el && root.contains(el) && actions[el.dataset.action]) actions[el.dataset.action](el, ev);
  });
}
