// Long tables drawn a page at a time, the next page as the drawn rows near the screen.
/* global IntersectionObserver, getComputedStyle, document */

// Rows drawn at a time: a page more than fills a tall screen, and each
// page costs the drawing of all its rows, so pages stay small.
const PAGE_ROWS = 40;
// How far beyond the visible part of the list a page is drawn ahead.
const PAGE_AHEAD = '800px 0px';

// The element that scrolls "el".
function scrollerOf(el) {
  for (let e = el.parentElement; e; e = e.parentElement) {
    if (/(auto|scroll)/.test(getComputedStyle(e).overflowY)) return e;
  }
  return document.scrollingElement;
}

function rowsMarkup(items, rowHtml, from, to) {
  let html = '';
  for (let i = from; i < to; i++) html += rowHtml(items[i], i);
  return html;
}

// Draws "items" into the table body "body", one row each made by
// "rowHtml(item, i)", starting at position "start", a page at a time as
// the first or last drawn row comes near the screen. Returns the pager:
// {from, to} the drawn positions, rowAt(i) the drawn row of position "i"
// (drawing it first), stop() which ends the drawing as the list scrolls.
// A new pager on the same body stops the old one; when the old one shows
// just the page the new one starts with, as the same markup, its rows stay.
// "drawn": the body already holds that page, drawn by "rowHtml" with the
// rest of its screen, so it is not made again.
function pageRows(body, items, rowHtml, start = 0, drawn = false) {
  const old = body.pager;
  if (old) old.stop();
  const pager = { from: 0, to: 0, markup: null };
  let watcher = null;
  const watch = () => {
    if (watcher) watcher.disconnect();
    watcher = new IntersectionObserver(onSeen, { root: null, rootMargin: PAGE_AHEAD });
    if (pager.to < items.length && body.lastElementChild) watcher.observe(body.lastElementChild);
    if (pager.from > 0 && body.firstElementChild) watcher.observe(body.firstElementChild);
  };
  const down = (upto) => {
    const to = Math.min(items.length, Math.max(pager.to + PAGE_ROWS, upto));
    body.insertAdjacentHTML('beforeend', rowsMarkup(items, rowHtml, pager.to, to));
    pager.to = to;
    pager.markup = null;
  };
  const up = (downto) => {
    const from = Math.max(0, Math.min(pager.from - PAGE_ROWS, downto));
    const first = body.firstElementChild;
    const before = first.getBoundingClientRect().top;
    body.insertAdjacentHTML('afterbegin', rowsMarkup(items, rowHtml, from, pager.from));
    scrollerOf(body).scrollTop += first.getBoundingClientRect().top - before;
    pager.from = from;
    pager.markup = null;
  };
  const onSeen = (entries) => {
    if (!entries.some((e) => e.isIntersecting)) return;
    const seen = entries.filter((e) => e.isIntersecting).map((e) => e.target);
    if (seen.includes(body.lastElementChild) && pager.to < items.length) down(0);
    if (seen.includes(body.firstElementChild) && pager.from > 0) up(pager.from);
    watch();
  };
  const jump = (from, kept, held = false) => {
    pager.from = Math.max(0, Math.min(from, items.length));
    pager.to = Math.min(items.length, pager.from + PAGE_ROWS);
    if (held && body.children.length === pager.to - pager.from) {
      pager.markup = null;
      return;
    }
    const markup = rowsMarkup(items, rowHtml, pager.from, pager.to);
    if (!kept || kept.markup !== markup || kept.from !== pager.from) body.innerHTML = markup;
    pager.markup = markup;
  };
  pager.rowAt = (i) => {
    if (i < 0 || i >= items.length) return null;
    if (i >= pager.to && i < pager.to + PAGE_ROWS) down(i + 1);
    else if (i < pager.from && i >= pager.from - PAGE_ROWS) up(i);
    else if (i < pager.from || i >= pager.to) jump(Math.max(0, i - PAGE_ROWS / 2));
    watch();
    return body.children[i - pager.from] || null;
  };
  pager.stop = () => {
    if (watcher) watcher.disconnect();
    if (body.pager === pager) body.pager = null;
  };
  body.pager = pager;
  jump(start, old, drawn);
  watch();
  return pager;
}
