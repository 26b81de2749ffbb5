// The dependency list of each page script, checked both ways: every name a
// file's "/* global */" comment lists is used by the file and declared
// elsewhere, and every name the file uses is declared by the file, listed,
// or built into the language.
// Used by the join (scripts/join-app.js) and by the layering report.
'use strict';
const fs = require('fs');
const path = require('path');
const espree = require('espree');
const eslintScope = require('eslint-scope');
const builtins = require('globals');

const ROOT = path.resolve(__dirname, '..');
const CONFIG = JSON.parse(fs.readFileSync(path.join(ROOT, '.eslintrc.json'), 'utf8'));
const PARSE = { ecmaVersion: CONFIG.parserOptions.ecmaVersion, sourceType: CONFIG.parserOptions.sourceType };
const LANGUAGE = new Set([...Object.keys(builtins.es2021), ...Object.keys(CONFIG.globals)]);

// The names of the "/* global a, b:writable */" comments, as ESLint reads them.
function listedNames(comments) {
  const listed = new Map();
  for (const c of comments) {
    const m = c.type === 'Block' && /^\s*globals?\s([\s\S]*)$/.exec(c.value);
    if (!m) continue;
    const lines = m[1].split('\n');
    lines.forEach((text, i) => {
      for (const entry of text.split(',')) {
        const name = entry.split(':')[0].trim();
        if (name && !listed.has(name)) listed.set(name, c.loc.start.line + i);
      }
    });
  }
  return listed;
}

// Reads "text": { declared, listed [{name, used, own, line}], borrowed,
// unlisted [{name, line}] }, from the scope analysis ESLint itself uses (a
// name in a string, a comment or a property is no use). Throws on a syntax
// error.
function fileScope(text) {
  const ast = espree.parse(text, { ...PARSE, comment: true, loc: true, range: true });
  const global = eslintScope.analyze(ast, PARSE).globalScope;
  const declared = global.variables.filter((v) => v.defs.length > 0).map((v) => v.name);
  const own = new Set(declared);
  const listedAt = listedNames(ast.comments);
  const used = new Set();
  const unlisted = [];
  for (const ref of global.through) {
    const name = ref.identifier.name;
    if (own.has(name)) continue;
    if (listedAt.has(name)) used.add(name);
    else if (!LANGUAGE.has(name) && !unlisted.some((u) => u.name === name)) {
      unlisted.push({ name, line: ref.identifier.loc.start.line });
    }
  }
  const listed = [...listedAt].map(([name, line]) => ({ name, line, used: used.has(name), own: own.has(name) }));
  return { declared, listed, borrowed: [...used], unlisted };
}

// The problems of the file "file"'s list, as Portuguese lines naming file
// and line; empty when its list is exact.
function listProblems(file) {
  const rel = path.relative(ROOT, file);
  let scope;
  try {
    scope = fileScope(fs.readFileSync(file, 'utf8'));
  } catch (e) {
    return [`${rel}: ${e.message}`];
  }
  return [
    ...scope.listed.filter((l) => l.own)
      .map((l) => `${rel}:${l.line}: "${l.name}" está na lista global e o próprio arquivo o declara`),
    ...scope.listed.filter((l) => !l.used && !l.own)
      .map((l) => `${rel}:${l.line}: "${l.name}" está na lista global e o arquivo não o usa`),
    ...scope.unlisted
      .map((u) => `${rel}:${u.line}: "${u.name}" é usado sem ser declarado nem estar na lista global`),
  ];
}

// Checks the files "files" (paths): the problem lines of all of them.
function checkGlobalLists(files) {
  return files.flatMap(listProblems);
}

module.exports = { fileScope, checkGlobalLists };
