// What scripts/run-tests and scripts/run-e2e share: reading the tests a
// run skipped (from TAP or from ctest's JUnit file) and stopping a process
// group. As a command:
//   node scripts/test-runs.js tap FILE LABEL   the skips in a TAP log
//   node scripts/test-runs.js junit FILE       the skips in ctest's JUnit file
// each printed as "LABEL: test — reason", one a line.
'use strict';
const fs = require('fs');

// {name, why} of each test a node:test TAP log marks "# SKIP".
function tapSkips(text) {
  const out = [];
  for (const line of text.split('\n')) {
    const m = /^\s*(?:not )?ok \d+ - (.*?) # SKIP\b ?(.*)$/.exec(line);
    if (m) out.push({ name: m[1].replace(/\\#/g, '#'), why: m[2].trim() || 'no reason given' });
  }
  return out;
}

const unxml = (s) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
  .replace(/&apos;/g, "'").replace(/&amp;/g, '&');

// {name, why} of each test ctest's JUnit file marks skipped; the reason is
// the line GoogleTest printed with the skip.
function junitSkips(xml) {
  const out = [];
  const cases = xml.match(/<testcase\b[^>]*?(?:\/>|>[\s\S]*?<\/testcase>)/g) || [];
  for (const c of cases) {
    if (!/status="(?:skipped|notrun)"|<skipped\b/.test(c)) continue;
    const name = unxml((/\bname="([^"]*)"/.exec(c) || [])[1] || '?');
    const output = unxml((/<system-out>([\s\S]*?)<\/system-out>/.exec(c) || [])[1] || '');
    const said = /Skipped\s*\n([^\n]+)/.exec(output);
    out.push({ name, why: said ? said[1].trim() : 'no reason given' });
  }
  return out;
}

// Every process of the machine from /proc: [{pid, ppid, pgrp, state, cmd}].
function processes() {
  const out = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const close = stat.lastIndexOf(')');
    const [state, ppid, pgrp] = stat.slice(close + 2).split(' ');
    out.push({ pid: Number(entry), ppid: Number(ppid), pgrp: Number(pgrp), state, cmd: stat.slice(stat.indexOf('(') + 1, close) });
  }
  return out;
}

// Whether process "pid" is running (a process that ended and was not yet
// waited for is not).
const alive = (pid) => processes().some((p) => p.pid === pid && p.state !== 'Z');

// The live processes of process group "pgid".
const groupMembers = (pgid) => processes().filter((p) => p.pgrp === pgid && p.state !== 'Z');

// Stops every process of group "pgid": asked first, killed "graceMs" later
// (at once with 0).
function killGroup(pgid, graceMs = 3000) {
  const send = (sig) => {
    try {
      process.kill(-pgid, sig);
    } catch {
      // The group is gone already.
    }
  };
  if (graceMs === 0) return send('SIGKILL');
  send('SIGTERM');
  return setTimeout(() => send('SIGKILL'), graceMs).unref();
}

if (require.main === module) {
  const [mode, file, label = ''] = process.argv.slice(2);
  const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  const skips = mode === 'junit' ? junitSkips(text) : tapSkips(text);
  for (const s of skips) console.log(`${label ? `${label}: ` : ''}${s.name} — ${s.why}`);
}

module.exports = { tapSkips, junitSkips, processes, alive, groupMembers, killGroup };
