// Software updates: which check answer is news, and release notes as lines.
/* global */

// The notice shows the first lines only; the updates dialog shows them all.
const UPDATE_NOTE_LINES = 6;

// The trimmed notes split into lines, empty lines dropped, the first "max"
// kept (all when "max" is not given).
function updateNotesLines(notes, max) {
  const lines = String(notes ?? '').trim().split(/\r?\n/).map((l) => l.trim()).filter(Boolean);
  return max === undefined ? lines : lines.slice(0, max);
}

// Whether check answer "answer" offers a version other than "known" (the
// last answer that found one, or null).
function updateIsNew(known, answer) {
  return !known || known.version !== answer.version;
}

// Notes markup: each line escaped, joined by line breaks; "max" as in
// updateNotesLines.
function updateNotesHtml(notes, escape, max) {
  const lines = updateNotesLines(notes, max);
  return lines.length ? `<p class="upd-notes">${lines.map(escape).join('<br>')}</p>` : '';
}
