// The style sheet of every paper document, and the fonts' address for the print frame.
/* global location, URL */

// Shared by every paper document: receipts, cash reports and delivery slips.
// Scoped under .rc so that the sheet can sit inside the page's own dialogs.
const RECEIPT_CSS = [
  '.rc{width:300px;max-width:100%;margin:0 auto;box-sizing:border-box;background:#fff;color:#151515;',
  'font:12px/1.45 "IBM Plex Mono",ui-monospace,monospace;padding:16px 14px;border:2px solid #151515;',
  '-webkit-print-color-adjust:exact;print-color-adjust:exact}',
  '.rc .store{font-family:Anton,Impact,sans-serif;font-size:30px;line-height:1.15;text-transform:uppercase;',
  'text-align:center;letter-spacing:.02em}',
  '.rc .meta{text-align:center;font-size:11px;text-transform:uppercase;margin-top:4px}',
  '.rc hr{border:0;border-top:2px dashed #151515;margin:10px 0}',
  '.rc .item{text-transform:uppercase;font-weight:700;margin-bottom:6px}',
  '.rc .row{display:flex;justify-content:space-between;gap:8px;font-weight:400;text-transform:none}',
  '.rc .row>span:last-child{text-align:right}',
  '.rc .total{display:flex;justify-content:space-between;gap:8px;font-family:Anton,Impact,sans-serif;',
  'font-size:34px;line-height:1.2}',
  '.rc .foot{text-align:center;text-transform:uppercase;font-size:11px;letter-spacing:.05em}',
  '.rc .stamp{display:inline-block;border:2px solid #b3401e;color:#b3401e;padding:1px 8px;margin-top:8px;',
  'transform:rotate(-4deg);font-weight:700;letter-spacing:.1em}',
].join('');

// The fonts' style sheet by its absolute address: a print frame has a blank
// address of its own and would not resolve a relative one.
const FONTS_CSS_URL = location.href
  ? new URL('fonts/fonts.css', location.href).href : 'fonts/fonts.css';
