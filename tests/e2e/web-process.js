// The web processes of a program under test: finding the main window's and
// ending it, as a crash or the memory limit would.
'use strict';
const { descendants, STATE_WAIT_MS } = require('./harness');
const { processes, alive } = require('../../scripts/test-runs');

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The web processes "root" (the program, or the driver that started it)
// started, at any depth: the program's own, never another run's.
function webProcesses(root) {
  const ours = new Set(descendants(root));
  return processes().filter((p) => ours.has(p.pid) && p.state !== 'Z' && p.cmd.startsWith('WebKitWebProces'))
    .map((p) => p.pid);
}

// The one web process of the main window, once there is one other than
// "old" (the one just killed).
async function webProcessOf(root, old = 0) {
  let pids = [];
  for (let waited = 0; waited < STATE_WAIT_MS; waited += 100) {
    pids = webProcesses(root).filter((pid) => pid !== old);
    if (pids.length === 1) return pids[0];
    await pause(100);
  }
  throw new Error(`not one web process but [${pids}]`);
}

// Ends web process "pid" of "root" with "signal" and waits until it is
// gone. A SIGSEGV sent from outside is swallowed once: JavaScriptCore's
// fault handler takes it, finds no fault of its own, puts the default
// action back and returns for the fault to come again, which a sent signal
// never does; the next one ends the process as a real fault would.
async function endWebProcess(root, pid, signal) {
  while (alive(pid)) {
    if (!webProcesses(root).includes(pid)) break;
    process.kill(pid, signal);
    await pause(200);
  }
}

module.exports = { webProcesses, webProcessOf, endWebProcess };
