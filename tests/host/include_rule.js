// Checks every include of the host against the rule for dependencies in
// doc/layout.md: a folder of src/ includes from itself and from the folders
// its row names, and from what those may include; only store/ includes
// sqlite3.h, writes SQL or asks the database. Prints each line that breaks
// the rule and fails on any.
// Usage: node tests/host/include_rule.js [repository root]
'use strict';

const fs = require('fs');
const path = require('path');

const root = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));

// The rows of the table under "## The rule for dependencies": each maps
// the folders of its first cell to the folders of its second.
function readRule(layoutText) {
  const start = layoutText.indexOf('## The rule for dependencies');
  if (start < 0) throw new Error('doc/layout.md has no "The rule for dependencies" section');
  const rest = layoutText.slice(start + 1);
  const end = rest.search(/\n## /);
  const section = end < 0 ? rest : rest.slice(0, end);
  const names = (cell) => [...cell.matchAll(/`([a-z_]+)`/g)].map((m) => m[1]);
  const direct = new Map();
  for (const line of section.split('\n')) {
    const cells = line.split('|').slice(1, -1);
    if (cells.length !== 2) continue;
    const from = names(cells[0]);
    for (const folder of from) direct.set(folder, names(cells[1]));
  }
  return direct;
}

// Every folder each folder may include from, its own included.
function allowedSets(direct) {
  const allowed = new Map();
  const visit = (folder, seen) => {
    if (allowed.has(folder)) return allowed.get(folder);
    if (seen.has(folder)) throw new Error(`the rule for dependencies has a cycle through ${folder}`);
    seen.add(folder);
    const set = new Set([folder]);
    for (const below of direct.get(folder) || []) {
      for (const f of visit(below, seen)) set.add(f);
    }
    allowed.set(folder, set);
    return set;
  };
  for (const folder of direct.keys()) visit(folder, new Set());
  return allowed;
}

function sourceFiles(dir) {
  const out = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sourceFiles(p));
    else if (/\.(h|cc)$/.test(entry.name)) out.push(p);
  }
  return out;
}

// A statement's opening words in a string literal, a call of SQLite's own
// interface, or a Connection asked to run a statement: what only store/ does.
const SQL_TEXT = /\b(?:SELECT|INSERT\s+(?:OR\s+\w+\s+)?INTO|REPLACE\s+INTO|UPDATE\s+\w+\s+SET|DELETE\s+FROM|(?:CREATE|DROP|ALTER)\s+(?:TABLE|INDEX|TRIGGER|VIEW)|PRAGMA|VACUUM|ATTACH\s+DATABASE)\b/;
const STRING_LITERAL = /"(?:[^"\\\n]|\\.)*"/g;
const DATABASE_CALL = /\bsqlite3_\w+|(?:\.|->)\s*(?:prepare|query_int64|exec)\s*\(/;

// Why "line" of a file outside store/ breaks the rule for SQL, or null.
function sqlFault(line) {
  const blanked = line.replace(STRING_LITERAL, (lit) => `"${' '.repeat(lit.length - 2)}"`);
  const comment = blanked.indexOf('//');
  const code = comment < 0 ? line : line.slice(0, comment);
  if (/^\s*#\s*include\s+[<"]sqlite3\.h[>"]/.test(code)) return 'only store/ includes sqlite3.h';
  if ((code.match(STRING_LITERAL) || []).some((s) => SQL_TEXT.test(s))) return 'only store/ writes SQL';
  if (DATABASE_CALL.test(code.replace(STRING_LITERAL, '""'))) return 'only store/ asks the database';
  return null;
}

function check() {
  const direct = readRule(fs.readFileSync(path.join(root, 'doc', 'layout.md'), 'utf8'));
  const allowed = allowedSets(direct);
  const src = path.join(root, 'src');
  const folders = fs.readdirSync(src, { withFileTypes: true })
    .filter((e) => e.isDirectory()).map((e) => e.name);
  const faults = [];
  for (const folder of folders) {
    if (!allowed.has(folder)) {
      faults.push(`src/${folder} has no row in the rule for dependencies of doc/layout.md`);
      continue;
    }
    for (const file of sourceFiles(path.join(src, folder))) {
      const rel = path.relative(root, file);
      fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
        const quoted = /^\s*#\s*include\s+"([a-z_]+)\//.exec(line);
        if (quoted && folders.includes(quoted[1]) && !allowed.get(folder).has(quoted[1])) {
          faults.push(`${rel}:${i + 1}: ${folder}/ may not include from ${quoted[1]}/`);
        }
        const sql = folder === 'store' ? null : sqlFault(line);
        if (sql) faults.push(`${rel}:${i + 1}: ${sql}`);
      });
    }
  }
  return faults;
}

const faults = check();
for (const f of faults) console.error(f);
process.exit(faults.length ? 1 : 0);
