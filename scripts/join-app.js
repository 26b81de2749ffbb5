#!/usr/bin/env node
// Joins a served script's sources, in the order given, into one file with
// "use strict" once at the top. Fails when two files declare the same
// top-level name: the page has one global scope, shared with the other
// scripts it loads, whose sources follow "--" and are checked, not joined.
// Fails too when a source's "/* global */" list is not exact: a name listed
// and not used or declared by the file itself, or a name used that is
// neither declared nor listed.
// With "--check" in place of the output, the sources are scripts the page
// loads as files of their own: checked the same way, joined into nothing.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { checkGlobalLists } = require('./global-lists');

const args = process.argv.slice(2);
const cut = args.indexOf('--');
const [out, ...sources] = cut < 0 ? args : args.slice(0, cut);
const beside = cut < 0 ? [] : args.slice(cut + 1);
const checkOnly = out === '--check';
if (!out || sources.length === 0) {
  console.error('uso: join-app.js SAIDA|--check FONTE... [-- FONTE DE OUTRO SCRIPT DA PÁGINA...]');
  process.exit(2);
}

// Top-level declarations of one file: function, class, const, let, var.
function topLevelNames(text) {
  const names = [];
  const re = /^(?:async\s+)?(?:function\*?|class|const|let|var)\s+([A-Za-z_$][\w$]*)/gm;
  let m;
  while ((m = re.exec(text)) !== null) names.push(m[1]);
  return names;
}

// Each part is headed by its path under ui/app.
const appDir = path.resolve(__dirname, '..', 'ui', 'app');
const seen = new Map();
const parts = ['"use strict";\n'];
let failed = false;
// The names of the page's other scripts come first: a clash is reported
// on the file of this script.
for (const file of beside) {
  for (const name of topLevelNames(fs.readFileSync(file, 'utf8'))) if (!seen.has(name)) seen.set(name, file);
}
for (const file of sources) {
  const text = fs.readFileSync(file, 'utf8').replace(/^\s*['"]use strict['"];?\s*\n/, '');
  try {
    new vm.Script(text, { filename: file });
  } catch (e) {
    console.error(`${file}: ${e.message}`);
    failed = true;
  }
  for (const name of topLevelNames(text)) {
    if (seen.has(name)) {
      console.error(`${file}: nome global repetido "${name}" (já em ${seen.get(name)})`);
      failed = true;
    } else {
      seen.set(name, file);
    }
  }
  parts.push(`// ---- ${path.relative(appDir, file)}\n`, text, text.endsWith('\n') ? '' : '\n');
}
for (const problem of checkGlobalLists(sources)) {
  console.error(problem);
  failed = true;
}
if (failed) process.exit(1);
if (checkOnly) process.exit(0);
fs.mkdirSync(path.dirname(out), { recursive: true });
fs.writeFileSync(out + '.tmp', parts.join(''));
fs.renameSync(out + '.tmp', out);
