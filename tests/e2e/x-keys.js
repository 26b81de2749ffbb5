// Real X key events: xdotool sends them through XTEST into the program's
// window, and the X server stamps each as it stamps a keyboard's or a
// barcode reader's keys, so the page sees the pace they were sent at.
'use strict';
const { execFile } = require('child_process');
const { promisify } = require('util');
const { inPage } = require('./harness');

const run = promisify(execFile);

const KEYSYMS = { ' ': 'space', Tab: 'Tab', Enter: 'Return', '-': 'minus', ',': 'comma', '%': 'percent',
  '*': 'asterisk', Escape: 'Escape', Backspace: 'BackSpace' };

function keysym(k) {
  return KEYSYMS[k] || k;
}

// On a loaded machine xdotool's pauses between keys, and the X server's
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

function xdotool(args) {
  return run('chrt', ['-f', '60', 'xdotool', ...args]).catch(() => run('xdotool', args));
}

// Gives the X input focus to the program's largest visible window, where
// the page is (the customer window, when open, is smaller).
async function focusProgram() {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', '.']);
  let best = null;
  for (const id of stdout.split('\n').filter(Boolean)) {
    const geo = await run('xdotool', ['getwindowgeometry', '--shell', id]).then((r) => r.stdout, () => '');
    const size = Number((/WIDTH=(\d+)/.exec(geo) || [])[1] || 0) * Number((/HEIGHT=(\d+)/.exec(geo) || [])[1] || 0);
    if (!best || size > best.size) best = { id, size };
  }
  if (!best) throw new Error('no window of the program on the display');
  await run('xdotool', ['windowfocus', '--sync', best.id]);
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
  await xdotool(['key', '--delay', String(gap), ...[...text, ...end].map(keysym)]);
}

module.exports = { xKeys, keyGaps, focusProgram };
