// Sends the front end's own failures to the host's error log and starts the
// periodic sending of queued error reports.
/* global invoke, cutText, setTimeout, setInterval */

const ERROR_FLUSH_FIRST_MS = 20000;
const ERROR_FLUSH_EVERY_MS = 30 * 60000;
const ERROR_MESSAGE_MAX = 2000;
let errorReportStarted = false;

// Never raises: reporting must not cause another error.
function reportError(kind, msg) {
  try {
    if (!invoke) return;
    const message = cutText(msg, ERROR_MESSAGE_MAX);
    Promise.resolve(invoke('log_client_error', { kind: String(kind), message })).catch(() => {});
  } catch (e) {
    // Swallowed on purpose.
  }
}

function flushErrorReports() {
  try {
    Promise.resolve(invoke('error_report_flush', {})).catch(() => {});
  } catch (e) {
    // Swallowed on purpose.
  }
}

// 20 s after the first call, then every 30 minutes; later calls do nothing.
function errorReportStart() {
  if (!invoke || errorReportStarted) return;
  errorReportStarted = true;
  setTimeout(() => {
    flushErrorReports();
    setInterval(flushErrorReports, ERROR_FLUSH_EVERY_MS);
  }, ERROR_FLUSH_FIRST_MS);
}

function rejectionText(reason) {
  if (reason && reason.stack) {
    const stack = String(reason.stack);
    // WebKit's stack lists only the frames; put the message in front, as
    // other engines' stacks have it.
    if (!reason.message || stack.includes(reason.message)) return stack;
    return `${reason.name || 'Error'}: ${reason.message}\n${stack}`;
  }
  if (reason && reason.message) return reason.message;
  return String(reason);
}

// The place of an uncaught error and, under it, the frames that led there:
// the line and column alone say nothing of who called.
function uncaughtText(ev) {
  const file = String(ev.filename || '').split('/').pop();
  const where = `${ev.message} @ ${file}:${ev.lineno}:${ev.colno}`;
  let stack = '';
  try {
    stack = ev.error && ev.error.stack ? String(ev.error.stack) : '';
  } catch (e) {
    // A thrown value whose stack cannot be read is reported by its place.
  }
  return stack ? `${where}\n${stack}` : where;
}

function installErrorHooks(win) {
  win.addEventListener('error', (ev) => reportError('js', uncaughtText(ev)));
  win.addEventListener('unhandledrejection', (ev) => reportError('promise', rejectionText(ev.reason)));
}
