// Big figures shrink to fit their card whole: a shop's seven-digit totals never run under the next card or out of the window.
/* global document, window, requestAnimationFrame, MutationObserver, getComputedStyle */

// The figures that are fitted: the value of every stat card, on the screen
// and in the dialog.
const FIT_SELECTOR = '.stat .value';
const FIT_ROOTS = ['#main', '#modal'];
const FIT_MIN_PX = 12;
const FIT_TRIES = 6;
// What each figure was last fitted for: its text and its card's width.
const fitDone = new WeakMap();
// Raised when the fonts change: every figure is fitted again.
let fitFontTurn = 0;
let fitPending = false;

function fitOver(el) {
  return el.clientWidth > 0 && el.scrollWidth > el.clientWidth;
}

// Fits the figures whose text or card changed since their last fitting. The
// reads and the writes of all of them are batched, so that one redraw costs
// a few layouts, not a few per figure: sizes back to the style sheet's, the
// widths read, then the ones too wide shrunk in proportion and, while some
// still are, by a pixel more.
function fitFigures() {
  fitPending = false;
  const els = [];
  for (const sel of FIT_ROOTS) {
    const root = document.querySelector(sel);
    if (root) els.push(...root.querySelectorAll(FIT_SELECTOR));
  }
  const keys = els.map((el) => `${fitFontTurn}|${el.textContent}|${el.parentElement ? el.parentElement.clientWidth : 0}`);
  const todo = els.filter((el, i) => fitDone.get(el) !== keys[i]);
  todo.forEach((el) => { el.style.fontSize = ''; });
  let over = todo.filter(fitOver);
  const sizes = new Map(over.map((el) => [el, parseFloat(getComputedStyle(el).fontSize) || FIT_MIN_PX]));
  over.forEach((el) => {
    const size = Math.max(FIT_MIN_PX, Math.floor((sizes.get(el) * el.clientWidth * 2) / el.scrollWidth) / 2);
    sizes.set(el, size);
  });
  for (let i = 0; i < FIT_TRIES && over.length > 0; i++) {
    over.forEach((el) => { el.style.fontSize = `${sizes.get(el)}px`; });
    over = over.filter((el) => fitOver(el) && sizes.get(el) > FIT_MIN_PX);
    over.forEach((el) => sizes.set(el, Math.max(FIT_MIN_PX, sizes.get(el) - 1)));
  }
  els.forEach((el, i) => { if (todo.includes(el)) fitDone.set(el, keys[i]); });
}

// Fits again in the next frame, once per frame however many changes came.
function fitFiguresSoon() {
  if (fitPending) return;
  fitPending = true;
  requestAnimationFrame(fitFigures);
}

// Every redraw of a screen or the dialog, a resized window and the display
// font arriving (it is wider than the one shown before it) fit the figures
// again. Style changes are not watched: the fitting's own are no redraws.
function installFigureFit(doc) {
  const watch = new MutationObserver(fitFiguresSoon);
  for (const sel of FIT_ROOTS) {
    const root = doc.querySelector(sel);
    if (root) watch.observe(root, { childList: true, subtree: true, characterData: true });
  }
  window.addEventListener('resize', fitFiguresSoon);
  if (doc.fonts) {
    doc.fonts.addEventListener('loadingdone', () => {
      fitFontTurn += 1;
      fitFiguresSoon();
    });
  }
  fitFiguresSoon();
}
