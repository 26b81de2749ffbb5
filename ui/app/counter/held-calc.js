// Held sales and tables worked out: totals at today's prices, ages, previews and the table map.
/* global findProduct, cartLine, cartCalc, chargesOf, fmtDate, tablesCount, heldOnTable, heldSalesUnits, stockFree */

const HELD_WARN_MIN = 30;
const HELD_BAD_MIN = 120;
const HELD_PREVIEW_LINES = 3;

// The held sales of "heldSales" waiting for their customer: all but the tab
// being served at the counter, which cart "c" shows.
function heldWaiting(heldSales, c) {
  return heldSales.filter((h) => !c.heldId || h.id !== c.heldId);
}

// Units the waiting held sales hold, by product id (a kit's in its
// components): drinks served on a tab are owed whatever is sold meanwhile.
function heldReserved(heldSales, c) {
  return heldSalesUnits(heldWaiting(heldSales, c), 'waiting');
}

// Units of "p" the counter may sell: the stock less what the tabs of
// "heldSales" waiting beside cart "c" hold.
function saleAvail(p, heldSales, c) {
  return stockFree(p, heldReserved(heldSales, c));
}

function heldUnits(h) {
  return (h.items || []).reduce((t, i) => t + (Number(i.qty) || 0), 0);
}

// The lines at the current prices and promotions; products that no longer
// exist count for nothing. Discount, fees and service are left out.
function heldTotal(h) {
  return (h.items || []).reduce((t, i) => {
    const p = findProduct(i.id);
    return p ? t + cartLine({ id: i.id, qty: Number(i.qty) || 0 }, p).total : t;
  }, 0);
}

// What the tab owes: its lines at today's prices with its own discount,
// delivery fee and service charge, as the cart will charge it under "settings".
function heldOwed(h, settings) {
  return chargesOf(h, heldTotal(h), settings).total;
}

// Whole minutes from "at" to "now", never below 0.
function heldMinutes(at, now) {
  return Math.max(0, Math.floor((now - (Number(at) || 0)) / 60000));
}

// "warn" from 30 minutes, "bad" from 2 hours.
function heldAgeClass(minutes) {
  if (minutes >= HELD_BAD_MIN) return 'bad';
  return minutes >= HELD_WARN_MIN ? 'warn' : '';
}

function hoursMinutesText(minutes) {
  return `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

// The panel's age: "agora", "há 5 min", "há 2 h 10 min", else date and time.
function heldAgeText(at, now) {
  const m = heldMinutes(at, now);
  if (m < 1) return 'agora';
  if (m < 60) return `há ${m} min`;
  if (m < 24 * 60) return `há ${hoursMinutesText(m)}`;
  return fmtDate(at);
}

// The table card's age: "agora", "5 min", "2 h 10 min".
function tableAgeText(at, now) {
  const m = heldMinutes(at, now);
  if (m < 1) return 'agora';
  return m < 60 ? `${m} min` : hoursMinutesText(m);
}

// "2× Cerveja, 1× Gelo, 3× Água +2": the first lines and how many more.
function heldPreview(h) {
  const items = h.items || [];
  const shown = items.slice(0, HELD_PREVIEW_LINES).map((i) => {
    const p = findProduct(i.id);
    return `${Number(i.qty) || 0}× ${p ? p.name : 'produto removido'}`;
  });
  const rest = items.length - shown.length;
  return shown.join(', ') + (rest > 0 ? ` +${rest}` : '');
}

// The waiting held sales of "heldSales" beside cart "c", the oldest first.
function heldByAge(heldSales, c) {
  return heldWaiting(heldSales, c).sort((a, b) => (Number(a.at) || 0) - (Number(b.at) || 0));
}

// The table of cart "c" rung up at the counter and not held in "heldSales", or 0.
function counterTable(heldSales, c) {
  return c.table && !heldOnTable(heldSales, c, c.table) ? c.table : 0;
}

// The highest table to show of document "doc" beside cart "c": a table held
// (or at the counter) beyond a reduced count stays on the map.
function tablesTop(doc, c) {
  let top = tablesCount(doc.settings);
  for (const h of heldWaiting(doc.heldSales, c)) if (h.table > top) top = h.table;
  return Math.max(top, counterTable(doc.heldSales, c));
}

// {occupied, top, amount, loose}: the summary line's figures of document
// "doc" beside cart "c" rung up by operator "user".
function tablesSummary(doc, c, user) {
  const waiting = heldWaiting(doc.heldSales, c);
  const onTables = waiting.filter((h) => h.table);
  const atCounter = counterTable(doc.heldSales, c);
  const amount = onTables.reduce((t, h) => t + heldOwed(h, doc.settings), 0) +
    (atCounter ? cartCalc(c, doc.settings, user).total : 0);
  return {
    occupied: onTables.length + (atCounter ? 1 : 0),
    top: tablesTop(doc, c),
    amount,
    loose: waiting.length - onTables.length,
  };
}

// One card of the map of document "doc" beside cart "c" rung up by operator
// "user": kind "counter", "free" or "held".
function tableCard(doc, c, user, n, now) {
  if (n === counterTable(doc.heldSales, c)) return { n, kind: 'counter', total: cartCalc(c, doc.settings, user).total };
  const h = heldOnTable(doc.heldSales, c, n);
  if (!h) return { n, kind: 'free' };
  const minutes = heldMinutes(h.at, now);
  return {
    n, kind: 'held', total: heldOwed(h, doc.settings), units: heldUnits(h), nick: h.nick || '',
    age: tableAgeText(h.at, now), cls: heldAgeClass(minutes),
  };
}

// Tables of document "doc" a held sale on table "n" may move to: free of
// held sales and not in service at the counter in cart "c".
function transferTargets(doc, c, n) {
  const out = [];
  const last = Math.max(tablesCount(doc.settings), n);
  for (let k = 1; k <= last; k++) if (!heldOnTable(doc.heldSales, c, k) && k !== c.table) out.push(k);
  return out;
}
