// A private CUPS scheduler for the printing tests (tests/tools/private-cups):
// its own configuration folder and loopback port, a queue whose backend
// writes each job to a file, one at paper speed, one whose printer is off,
// a paused one, one that refuses jobs and one the scheduler refuses to print
// on; the scheduler can be stopped and started again with the jobs it held.
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const SCRIPT = path.resolve(__dirname, '..', '..', 'tools', 'private-cups');

// Starts a scheduler; {server, jobs(queue), admin(args), stop()}, or
// {skip: reason} when cupsd cannot run on this machine.
function startPrivateCups() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-cups-'));
  const r = spawnSync(SCRIPT, ['start', dir], { encoding: 'utf8' });
  if (r.status === 77) return { skip: r.stderr.trim() };
  if (r.status !== 0) throw new Error(`private-cups: ${r.stderr}`);
  const server = r.stdout.trim();
  const env = { ...process.env, CUPS_SERVER: server };
  const jobsDir = (queue) => path.join(dir, 'jobs', queue);
  return {
    server,
    // The captured jobs of "queue" in job order, each as a list of bytes.
    jobs(queue = 'Termica') {
      if (!fs.existsSync(jobsDir(queue))) return [];
      return fs.readdirSync(jobsDir(queue)).filter((f) => /^job-\d+\.bin$/.test(f))
        .sort((a, b) => parseInt(a.slice(4), 10) - parseInt(b.slice(4), 10))
        .map((f) => [...fs.readFileSync(path.join(jobsDir(queue), f))]);
    },
    // Points "queue" at a capturing backend of its own, as when its printer
    // is switched on again.
    switchOn(queue) {
      fs.mkdirSync(jobsDir(queue), { recursive: true });
      execFileSync('lpadmin', ['-p', queue, '-v', `capture:${jobsDir(queue)}`, '-E'], { env });
    },
    // Adds "queue" on a printer at paper speed: "delayMs" to connect, then
    // "rate" bytes a second, captured as they print.
    addSlow(queue, rate, delayMs) {
      fs.mkdirSync(jobsDir(queue), { recursive: true });
      execFileSync('lpadmin', ['-p', queue, '-v', `slow:${rate}/${delayMs}${jobsDir(queue)}`, '-E'], { env });
    },
    remove(queue) {
      execFileSync('lpadmin', ['-x', queue], { env });
    },
    // Stops the scheduler as the system does (its jobs stay), and starts it
    // again on the same port.
    schedulerDown() {
      execFileSync(SCRIPT, ['stop', dir]);
    },
    schedulerUp() {
      execFileSync(SCRIPT, ['again', dir]);
    },
    // The jobs of "queue" the scheduler still holds to print.
    pending(queue) {
      return execFileSync('lpstat', ['-o', queue], { env, encoding: 'utf8' }).split('\n').filter(Boolean);
    },
    stop() {
      execFileSync(SCRIPT, ['stop', dir]);
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

module.exports = { startPrivateCups };
