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

function installErrorHooks(win) {
  win.addEventListener('error', (ev) => {
    const file = String(ev.filename || '').split('/').pop();
    reportError('js', `${ev.message} @ ${file}:${ev.lineno}:${ev.colno}`);
  });
  win.addEventListener('unhandledrejection', (ev) => reportError('promise', rejectionText(ev.reason)));
}
