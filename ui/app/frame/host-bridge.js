// The shell's page-side interface, read once at load; null in a plain browser.
/* global window */

const HOST = (typeof window !== 'undefined' && window.pdvHost) || null;

// invoke(name, args) -> promise of the command's value; rejects with the
// host's error text. Null in browser mode: every caller tests it first.
const invoke = HOST ? (name, args) => HOST.invoke(name, args || {}) : null;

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
