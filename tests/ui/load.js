// Loads front-end scripts into a bare vm context for Node tests, the way the
// page loads them: one shared global scope, no DOM.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const ROOT = path.resolve(__dirname, '..', '..');

// loadScripts(['ui/app/frame/money.js', 'ui/pix.js'], {extra globals}) -> context.
// Top-level const/let/class names are copied onto the returned object too,
// so tests can reach them as ctx.name.
function loadScripts(files, globals = {}) {
  const ctx = vm.createContext({ console, ...globals });
  const names = [];
  let joined = '"use strict";\n';
  for (const f of files) {
    const text = fs.readFileSync(path.join(ROOT, f), 'utf8');
    joined += text + '\n';
    const re = /^(?:async\s+)?(?:function\*?|class|const|let|var)\s+([A-Za-z_$][\w$]*)/gm;
    let m;
    while ((m = re.exec(text)) !== null) names.push(m[1]);
  }
  joined += `;({${names.map((n) => `${n}: typeof ${n} === 'undefined' ? undefined : ${n}`).join(',')}})`;
  const exported = vm.runInContext(joined, ctx, { filename: files.join('+') });
  return Object.assign(ctx, exported);
}

module.exports = { loadScripts, ROOT };
