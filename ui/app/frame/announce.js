// Announcements: what the frame tells the folders above it (a save's state,
// the store found damaged, the session ended, the history in), so it calls
// nothing of theirs; shell/announcements.js says who listens to what.

const announceListeners = new Map();

// Calls "fn" with the detail each time "name" is announced.
function onAnnounce(name, fn) {
  if (!announceListeners.has(name)) announceListeners.set(name, []);
  announceListeners.get(name).push(fn);
}

// Runs the listeners of "name" at once, in the order they came, with
// "detail"; resolves with their answers, in that order (none without a
// listener). A listener that throws stops the announcement, as a direct
// call would.
function announce(name, detail) {
  return Promise.all((announceListeners.get(name) || []).map((fn) => fn(detail)));
}
