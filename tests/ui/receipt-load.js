// The receipt markup and chat text loaded over the real shared helpers.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const RECEIPT_FILES = [
  'ui/app/counter/receipt-html.js', 'ui/app/counter/receipt-text.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'db', 'netByMethod', 'bizDayStart', 'blindClose', 'ui/app/cash/register-session.js', 'invoke', 'errText', 'toast',
  'audit', 'cart',
];

function loadReceipts(doc = {}) {
  const ctx = loadTested(RECEIPT_FILES, { pctText: (n) => String(n).replace('.', ','), Intl, URL }, { unreached: UNREACHED });
  ctx.db = { settings: { storeName: 'Adega Teste' }, clients: [], sales: [], ...doc };
  return ctx;
}

// The visible text of markup, blanks and no-break spaces folded.
function plainText(html) {
  return html.replace(/<style>[\s\S]*?<\/style>/g, '').replace(/<br>/g, '\n').replace(/<[^>]+>/g, ' ')
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'")
    .replace(/&amp;/g, '&').replace(/\u00a0/g, ' ').replace(/[ \t]+/g, ' ').trim();
}

// The [left, right] texts of every .row of receipt markup, in order.
function rows(html) {
  const out = [];
  const re = /<div class="row"><span>(.*?)<\/span><span>(.*?)<\/span><\/div>/g;
  let m;
  while ((m = re.exec(html)) !== null) out.push([plainText(m[1]), plainText(m[2])]);
  return out;
}

module.exports = { loadReceipts, plainText, rows };
