// Software updates: which check answer is news, and release notes as lines.
/* global */

const UPDATE_NOTE_LINES = 6;

// The trimmed notes split into lines, empty lines dropped, the first six kept.
function updateNotesLines(notes) {
  return String(notes ?? '').trim().split(/\r?\n/)
    .map((l) => l.trim()).filter(Boolean).slice(0, UPDATE_NOTE_LINES);
}

// Whether check answer "answer" offers a version other than "known" (the
// last answer that found one, or null).
function updateIsNew(known, answer) {
  return !known || known.version !== answer.version;
}

// Notes markup: each line escaped, joined by line breaks.
function updateNotesHtml(notes, escape) {
  const lines = updateNotesLines(notes);
  return lines.length ? `<p class="upd-notes">${lines.map(escape).join('<br>')}</p>` : '';
}
