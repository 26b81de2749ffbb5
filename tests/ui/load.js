// Loads front-end scripts into a bare vm context for Node tests, the way the
// page loads them: one shared global scope, no DOM.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const ROOT = path.resolve(__dirname, '..', '..');

// The frame's announcements, and who listens to them, as on the page: a
// listener reaches the file or the stand-in that holds its name, once
// something is announced.
const ANNOUNCING = ['ui/app/frame/announce.js', 'ui/app/shell/announcements.js'];

// loadScripts(['ui/app/frame/money.js', 'ui/pix.js'], {extra globals}) -> context.
// Top-level const/let/class names are copied onto the returned object too,
// so tests can reach them as ctx.name.
function loadScripts(files, globals = {}) {
  const ctx = vm.createContext({ console, ...globals });
  const names = [];
  let joined = '"use strict";\n';
  for (const f of [ANNOUNCING[0], ...files, ANNOUNCING[1]]) {
    const text = fs.readFileSync(path.join(ROOT, f), 'utf8');
    joined += text + '\n';
    const re = /^(?:async\s+)?(?:function\*?|class|const|let|var)\s+([A-Za-z_$][\w$]*)/gm;
    let m;
    while ((m = re.exec(text)) !== null) names.push(m[1]);
  }
  joined += 'listenForAnnouncements();\n';
  joined += `;({${names.map((n) => `${n}: typeof ${n} === 'undefined' ? undefined : ${n}`).join(',')}})`;
  const exported = vm.runInContext(joined, ctx, { filename: files.join('+') });
  return Object.assign(ctx, exported);
}

module.exports = { loadScripts, ROOT };
