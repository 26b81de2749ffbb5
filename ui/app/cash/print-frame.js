// Printing a paper document through the system's print dialog, from a
// hidden frame inside the page (the web view opens no windows of its own).
/* global document, toast, console, setTimeout, RECEIPT_CSS, FONTS_CSS_URL, esc */

const PRINT_FONT_WAIT_MS = 1500;
const PRINT_SETTLE_MS = 80;
// The receipt's typefaces, asked for by name: a face the document has not
// drawn yet is not loading, and the font status would not wait for it.
const PRINT_FACES = ['12px "IBM Plex Mono"', '700 12px "IBM Plex Mono"', '30px Anton'];

function printDocument(html) {
  return '<!doctype html><html lang="pt-BR"><head><meta charset="utf-8"><title>Cupom</title>' +
    `<link rel="stylesheet" href="${esc(FONTS_CSS_URL)}"><style>${RECEIPT_CSS}</style></head>` +
    `<body style="margin:0;padding:8px">${html}</body></html>`;
}

function pause(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Resolves when the frame's style sheets and faces are in, or never when
// they never report it.
async function frameFontsLoaded(doc) {
  if (doc.readyState !== 'complete') {
    await new Promise((resolve) => doc.defaultView.addEventListener('load', resolve, { once: true }));
  }
  await Promise.all(PRINT_FACES.map((f) => doc.fonts.load(f).catch(() => null)));
  await doc.fonts.ready;
}

// Waits for the fonts at most PRINT_FONT_WAIT_MS (not at all without a font
// status), then PRINT_SETTLE_MS more.
async function frameReady(doc) {
  if (doc.fonts && doc.fonts.ready) {
    await Promise.race([frameFontsLoaded(doc).catch(() => null), pause(PRINT_FONT_WAIT_MS)]);
  }
  await pause(PRINT_SETTLE_MS);
}

async function printFrame(frame) {
  await frameReady(frame.contentDocument);
  // A later print replaced this frame: only the last document prints.
  if (!frame.isConnected) return;
  try {
    frame.contentWindow.focus();
    frame.contentWindow.print();
  } catch (e) {
    console.error(e);
    toast('Não foi possível imprimir.', true);
  }
}

// Prints "html" (receipt markup, or markup with its own inline style).
// Returns at once; the dialog appears a moment later.
function printReceipt(html) {
  const old = document.getElementById('print-frame');
  if (old) old.remove();
  const frame = document.createElement('iframe');
  frame.id = 'print-frame';
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;visibility:hidden';
  document.body.appendChild(frame);
  const doc = frame.contentDocument;
  doc.open();
  doc.write(printDocument(String(html ?? '')));
  doc.close();
  printFrame(frame);
}
