// Loads front-end scripts into a bare vm context for Node tests, the way the
// page loads them: one shared global scope, no DOM.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { joinedSources } = require('../../scripts/borrowed-names.js');
const { fileScope } = require('../../scripts/global-lists.js');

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
  // The page's global object is its window, and it has an address (blank,
  // as a print frame's), unless the test gives them.
  if (!('window' in globals)) ctx.window = ctx;
  if (!('location' in globals)) ctx.location = { href: '' };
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

// What the page's file "f" declares and borrows, kept between runs in
// node_modules/.cache by the file's size and time: reading every file's
// scope anew would take each test file seconds.
const CACHE = path.join(ROOT, 'node_modules', '.cache', 'page-scopes.json');
let cache = null;
let cacheChanged = false;
function scopeOf(f) {
  if (!cache) {
    try {
      cache = JSON.parse(fs.readFileSync(CACHE, 'utf8'));
    } catch (e) {
      cache = {};
    }
  }
  const st = fs.statSync(path.join(ROOT, f));
  const stamp = `${st.size}:${st.mtimeMs}`;
  if (!cache[f] || cache[f].stamp !== stamp) {
    const { declared, borrowed } = fileScope(fs.readFileSync(path.join(ROOT, f), 'utf8'));
    cache[f] = { stamp, declared, borrowed };
    cacheChanged = true;
  }
  return cache[f];
}

function keepCache() {
  if (!cacheChanged) return;
  const tmp = `${CACHE}.${process.pid}`;
  fs.mkdirSync(path.dirname(CACHE), { recursive: true });
  fs.writeFileSync(tmp, JSON.stringify(cache));
  fs.renameSync(tmp, CACHE);
  cacheChanged = false;
}

// The page's scripts in the page's order (paths under the root): the joined
// sources of ui/CMakeLists.txt, then the scripts the page loads beside them;
// each with the names it declares and borrows, read as the join reads them.
let page = null;
function pageMap() {
  if (page) return page;
  const cmake = fs.readFileSync(path.join(ROOT, 'ui', 'CMakeLists.txt'), 'utf8');
  const beside = /set\(PDV_PAGE_SCRIPTS ([^)]*)\)/.exec(cmake)[1].trim().split(/\s+/);
  const files = [...joinedSources().map((f) => `ui/app/${f}`), ...beside.map((f) => `ui/${f}`)];
  const scopes = new Map(files.map((f) => [f, scopeOf(f)]));
  keepCache();
  const owner = new Map();
  for (const [f, s] of scopes) for (const name of s.declared) owner.set(name, f);
  page = { files, scopes, owner };
  return page;
}

// The files "tested", with the files that declare the names they borrow,
// and what those borrow in turn, in the page's order; a name in "given" (a
// stand-in, or a name the tested paths never reach) is not followed. A
// tested file of another page (the customer page's) is read as the join
// reads it, and comes after the page's files.
// Throws when a file loaded for what it declares also declares a given
// name: it would hide the stand-in (a file under test may replace one).
function withDependencies(tested, given) {
  const { files, scopes, owner } = pageMap();
  const chosen = new Set(tested);
  const queue = [...tested];
  while (queue.length > 0) {
    const f = queue.shift();
    const scope = scopes.get(f) || scopeOf(f);
    for (const name of scope.borrowed) {
      const from = owner.get(name);
      if (given.has(name) || !from || chosen.has(from) || ANNOUNCING.includes(from)) continue;
      chosen.add(from);
      queue.push(from);
    }
  }
  keepCache();
  for (const f of [...chosen].filter((c) => !tested.includes(c))) {
    const hidden = (scopes.get(f) ? scopes.get(f).declared : []).filter((n) => given.has(n));
    if (hidden.length > 0) throw new Error(`${f} declara ${hidden.join(', ')}, que o teste substitui`);
  }
  const rank = (f) => (files.includes(f) ? files.indexOf(f) : files.length);
  return [...chosen].sort((a, b) => rank(a) - rank(b));
}

// loadTested(['ui/app/counter/cart.js'], {stand-ins}, {unreached: ['drawX',
// 'ui/app/frame/save-bridge.js']}) -> context: the files under test over
// what they depend on, as the page has it. The stand-ins take the place of
// the names they give; the names "unreached" (used on paths the test never
// takes, or set on the context afterwards) stay undefined, and so do all
// the names of a file named there.
function loadTested(tested, standIns = {}, { unreached = [] } = {}) {
  const { scopes } = pageMap();
  const names = unreached.flatMap((u) => (u.includes('/') ? scopes.get(u).declared : [u]));
  const given = new Set([...Object.keys(standIns), ...names]);
  return loadScripts(withDependencies(tested, given), standIns);
}

module.exports = { loadTested, withDependencies, ROOT };
