#!/usr/bin/env node
// Prints, for each front-end folder, the names it borrows from each other
// folder (read from the files' own scope, as the join checks it), and the
// groups of files that depend on each other in a cycle. Run from anywhere:
//   node scripts/borrowed-names.js [--names]
'use strict';
const fs = require('fs');
const path = require('path');
const { fileScope } = require('./global-lists');

const ROOT = path.resolve(__dirname, '..');
const APP = path.join(ROOT, 'ui', 'app');

// The joined sources, in the order of ui/CMakeLists.txt.
function joinedSources() {
  const text = fs.readFileSync(path.join(ROOT, 'ui', 'CMakeLists.txt'), 'utf8');
  const files = [];
  for (const list of ['PDV_APP_SOURCES', 'PDV_CSVIMPORT_SOURCES']) {
    const m = new RegExp(`set\\(${list}\\n([\\s\\S]*?)\\n\\)`).exec(text);
    for (const line of m[1].split('\n').map((l) => l.trim())) {
      if (line && !line.startsWith('#')) files.push(line);
    }
  }
  return files;
}

// Tarjan's strongly connected components of "edges" (file -> Set of files).
function cycles(edges) {
  let index = 0;
  const stack = [];
  const info = new Map();
  const groups = [];
  const visit = (v) => {
    info.set(v, { index, low: index, on: true });
    index += 1;
    stack.push(v);
    for (const w of edges.get(v) || []) {
      if (!info.has(w)) {
        visit(w);
        info.get(v).low = Math.min(info.get(v).low, info.get(w).low);
      } else if (info.get(w).on) {
        info.get(v).low = Math.min(info.get(v).low, info.get(w).index);
      }
    }
    if (info.get(v).low === info.get(v).index) {
      const group = [];
      let w;
      do {
        w = stack.pop();
        info.get(w).on = false;
        group.push(w);
      } while (w !== v);
      if (group.length > 1) groups.push(group.sort());
    }
  };
  for (const v of edges.keys()) if (!info.has(v)) visit(v);
  return groups;
}

// What the joined sources borrow from each other: "byFolder" maps a folder
// to the folders it borrows from, each with the names; "edges" maps a file
// to the files it borrows from. "read" gives a source's text by its path
// under ui/app (the files themselves unless told).
function borrowings(read = (f) => fs.readFileSync(path.join(APP, f), 'utf8')) {
  const files = joinedSources();
  const scopes = new Map(files.map((f) => [f, fileScope(read(f))]));
  const owner = new Map();
  for (const [f, s] of scopes) for (const name of s.declared) owner.set(name, f);
  const folderOf = (f) => f.split('/')[0];
  const byFolder = new Map(); // folder -> other folder -> Set of names
  const edges = new Map();
  for (const [f, s] of scopes) {
    const targets = new Set();
    for (const name of s.borrowed) {
      const from = owner.get(name);
      if (!from || from === f) continue;
      targets.add(from);
      if (folderOf(from) === folderOf(f)) continue;
      const folders = byFolder.get(folderOf(f)) || new Map();
      const names = folders.get(folderOf(from)) || new Set();
      names.add(name);
      folders.set(folderOf(from), names);
      byFolder.set(folderOf(f), folders);
    }
    edges.set(f, targets);
  }
  return { folders: [...new Set(files.map(folderOf))], byFolder, edges };
}

function main() {
  const showNames = process.argv.includes('--names');
  const { folders, byFolder: borrowed, edges } = borrowings();
  for (const folder of folders) {
    console.log(`${folder}/ borrows:`);
    const byFolder = borrowed.get(folder) || new Map();
    if (byFolder.size === 0) console.log('  nothing from other folders');
    for (const [from, names] of [...byFolder].sort()) {
      const list = [...names].sort();
      console.log(`  from ${from}/: ${list.length} name(s)${showNames ? `: ${list.join(', ')}` : ''}`);
    }
  }
  const groups = cycles(edges);
  console.log(groups.length === 0 ? 'No files depend on each other in a cycle.' : 'Files that depend on each other in a cycle:');
  for (const g of groups.sort((a, b) => b.length - a.length)) {
    console.log(`  ${g.length} files: ${g.length > 12 ? `${g.slice(0, 12).join(', ')}, ...` : g.join(', ')}`);
  }
}

if (require.main === module) main();

module.exports = { borrowings, cycles, joinedSources };
