// Calendar dates as the document keeps them (YYYY-MM-DD, local time), and as the screens show them.

// Local calendar date of a Date (or epoch ms) as YYYY-MM-DD.
function isoDay(date) {
  const d = new Date(date);
  const pad = (n, w) => String(n).padStart(w, '0');
  return `${pad(d.getFullYear(), 4)}-${pad(d.getMonth() + 1, 2)}-${pad(d.getDate(), 2)}`;
}

function today() {
  return isoDay(new Date());
}

// "2026-12-31" as "31/12/2026"; nothing gives the empty text.
function dayText(iso) {
  return String(iso ?? '').split('-').reverse().join('/');
}
