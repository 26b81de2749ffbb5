// Big figures shrink to fit their card whole: a shop's seven-digit totals never run under the next card or out of the window.
/* global document, window, requestAnimationFrame, MutationObserver, getComputedStyle */

// The figures that are fitted: the value of every stat card.
const FIT_SELECTOR = '.stat .value';
const FIT_MIN_PX = 12;
let fitPending = false;

// Gives "el" its style sheet's size, then shrinks it, when its widest word
// (a money figure does not wrap) is wider than its box, until it fits.
function fitFigure(el) {
  el.style.fontSize = '';
  const room = el.clientWidth;
  if (room <= 0 || el.scrollWidth <= room) return;
  const css = parseFloat(getComputedStyle(el).fontSize) || FIT_MIN_PX;
  let size = Math.max(FIT_MIN_PX, Math.floor((css * room * 2) / el.scrollWidth) / 2);
  el.style.fontSize = `${size}px`;
  while (el.scrollWidth > el.clientWidth && size > FIT_MIN_PX) {
    size -= 1;
    el.style.fontSize = `${size}px`;
  }
}

function fitFigures(root = document) {
  fitPending = false;
  for (const el of root.querySelectorAll(FIT_SELECTOR)) fitFigure(el);
}

// Fits again in the next frame, once per frame however many changes came.
function fitFiguresSoon() {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(() => fitFigures());
}

// Every redraw of a screen or dialog, a resized window and the display font
// arriving (it is wider than the one shown before it) fit the figures again.
// Style changes are not watched: the fitting's own are not redraws.
function installFigureFit(doc) {
  new MutationObserver(fitFiguresSoon).observe(doc.body, { childList: true, subtree: true, characterData: true });
  window.addEventListener('resize', fitFiguresSoon);
  if (doc.fonts) doc.fonts.addEventListener('loadingdone', fitFiguresSoon);
  fitFiguresSoon();
}
