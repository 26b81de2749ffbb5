// Real X key events: x-key-run (tools/x_key_run.cc) sends them through
// XTEST into the program's window, and the X server stamps each as it
// stamps a keyboard's or a barcode reader's keys, so the page sees the pace
// they were sent at. And the close request a window manager sends.
'use strict';
const fs = require('fs');
const path = require('path');
const { execFile } = require('child_process');
const { promisify } = require('util');
const { inPage, BUILD } = require('./harness');

const run = promisify(execFile);
const KEY_RUN = path.join(BUILD, 'x-key-run');

const KEYSYMS = { ' ': 'space', Tab: 'Tab', Enter: 'Return', '-': 'minus', ',': 'comma', '%': 'percent',
  '*': 'asterisk', Escape: 'Escape', Backspace: 'BackSpace' };

function keysym(k) {
  return KEYSYMS[k] || k;
}

// On a loaded machine the typist's pauses between keys, and the X server's
// reading of them, run late, and the keys would reach the page at another
// pace than the one sent: both run under the real-time scheduler (the
// tests run as root; without it they run as they are).
let realTimeSet = false;
async function realTimeServer() {
  if (realTimeSet) return;
  realTimeSet = true;
  const display = String(process.env.DISPLAY || '').replace(/\.\d+$/, '');
  const { stdout } = await run('pgrep', ['-f', `^Xvfb ${display}( |$)`]).catch(() => ({ stdout: '' }));
  for (const pid of stdout.split('\n').filter(Boolean)) await run('chrt', ['-f', '-p', '50', pid]).catch(() => {});
}

// One run of keys from one process, each key down at its own instant and
// no wait on the server between them. xdotool is not used for it: it asks
// the server for the keyboard map and waits for its answer at every key,
// so on a busy display each gap grows by the time the server takes to draw
// the page's answer to the key before (8 ms became 40 to 140 ms).
let realTimeTypist = null;
async function typeRun(keys, gap) {
  if (!fs.existsSync(KEY_RUN)) throw new Error(`${KEY_RUN} is not built (it needs libx11-dev and libxtst-dev)`);
  if (realTimeTypist === null) realTimeTypist = await run('chrt', ['-f', '60', 'true']).then(() => true, () => false);
  const args = [String(gap), ...keys];
  return realTimeTypist ? run('chrt', ['-f', '60', KEY_RUN, ...args]) : run(KEY_RUN, args);
}

// The program's largest visible window, where the page is (the customer
// window, when open, is smaller): its X id.
async function programWindow() {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '.']);
  let best = null;
  for (const id of stdout.split('\n').filter(Boolean)) {
    const geo = await run('xdotool', ['getwindowgeometry', '--shell', id]).then((r) => r.stdout, () => '');
    const size = Number((/WIDTH=(\d+)/.exec(geo) || [])[1] || 0) * Number((/HEIGHT=(\d+)/.exec(geo) || [])[1] || 0);
    if (!best || size > best.size) best = { id, size };
  }
  if (!best) throw new Error('no window of the program on the display');
  return best.id;
}

// Gives the X input focus to the program's main window.
async function focusProgram() {
  await run('xdotool', ['windowfocus', '--sync', await programWindow()]);
}

// Asks the program's main window to close, as its title bar's close button
// would: needs no driver (x-close-request, tools/x_close_request.cc).
async function xCloseRequest() {
  const tool = path.join(BUILD, 'x-close-request');
  if (!fs.existsSync(tool)) throw new Error(`${tool} is not built (it needs libx11-dev)`);
  await run(tool, [await programWindow()]);
}

// Records the time stamp of every key down the page gets, from now on (on
// the window, ahead of the page's own handlers, which may stop a key).
async function watchKeyStamps(driver) {
  await inPage(driver, `async () => {
    window.keyStamps = [];
    if (!window.keyStampsOn) window.addEventListener('keydown', (ev) => window.keyStamps.push(ev.timeStamp), true);
    window.keyStampsOn = true;
  }`);
}

// The gaps (ms) between the keys the page got since watchKeyStamps.
async function keyGaps(driver) {
  const stamps = await driver.executeScript('return window.keyStamps || [];');
  return stamps.slice(1).map((t, i) => Math.round(t - stamps[i]));
}

// Sends the characters of "text", then the keys "end" (such as ['Enter'] or
// [' ', 'Enter']), "gap" ms apart, as one run of real keys, to whatever
// has the focus in the page.
async function xKeys(driver, text, end, gap) {
  await realTimeServer();
  await focusProgram();
  await watchKeyStamps(driver);
  await typeRun([...text, ...end].map(keysym), gap);
}

module.exports = { xKeys, keyGaps, focusProgram, xCloseRequest };
