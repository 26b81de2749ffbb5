// The shell's page-side interface, read once at load; null in a plain browser.
/* global window */

const HOST = window.pdvHost || null;

// invoke(name, args) -> promise of the command's value; rejects with the
// host's error text. Null in browser mode: every caller tests it first.
const invoke = HOST ? (name, args) => HOST.invoke(name, args || {}) : null;

// This page load's own token, sent with the loads and saves of the
// document: the host refuses a save as stale by what this page last loaded
// or stored, whatever another page (one open before a reload) did since.
const PAGE_TOKEN = Date.now().toString(36) + Math.random().toString(36).slice(2, 12) +
  Math.random().toString(36).slice(2, 12);

// The text of a rejection: the host sends plain strings, other failures
// carry a message.
function errText(e) {
  if (typeof e === 'string') return e;
  if (e && typeof e.message === 'string') return e.message;
  return String(e);
}

// The running program's version as the host reports it; null without the
// host or when it does not answer.
async function hostVersion() {
  if (!invoke) return null;
  try {
    const info = await invoke('app_info', {});
    return info && info.version ? String(info.version) : null;
  } catch (e) {
    return null;
  }
}
