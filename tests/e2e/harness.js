// End-to-end harness: starts the program under WebKitWebDriver, calls host
// commands through the page's pdvHost, takes screenshots. Every start gets
// a fresh data folder (XDG_DATA_HOME) and the shell's test mode (canned
// dialogs, log lines on stderr).
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const net = require('net');
const os = require('os');
const path = require('path');
const { Builder } = require('selenium-webdriver');
// Every element's keys are typed at a person's pace (see person-keys.js).
const { sendKeysAtOnce } = require('./person-keys');
const { processes, alive } = require('../../scripts/test-runs');

const ROOT = path.resolve(__dirname, '..', '..');
const BUILD = path.resolve(process.env.PDV_BUILD_DIR || path.join(ROOT, 'build'));
// The program built for tests (it obeys PDV_TEST_MODE, PDV_BENCH and
// --automation) and the program as a shop runs it (it ignores them).
const PROGRAM = path.join(BUILD, 'pdv-tarvo-test');
const SHOP_PROGRAM = path.join(BUILD, 'pdv-tarvo');
const SHOTS = path.join(BUILD, 'e2e-shots');

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
    srv.on('error', reject);
  });
}

// The data folders made here go when the test process ends, once every
// program started on them has stopped (a hook of a test that removed one
// ran before the program's stop, and met it writing its last backup): a
// run of the shop-scale benchmark leaves hundreds of megabytes in each,
// and the machine's disk would fill up run after run.
const madeHomes = [];
process.on('exit', () => {
  for (const dir of madeHomes) fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
});

function freshDataHome() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-e2e-'));
  madeHomes.push(dir);
  return dir;
}

function baseEnv(dataHome, extra) {
  // The page's online check probes loopback only, and the print system is
  // a closed loopback port, and error reports have no service: tests never
  // leave the machine. The virtual display has only the software GL, whose
  // use from the web view's painting threads now and then ends the web
  // process (a fault in swrast_dri.so on a SkiaGPUWorker thread, three times
  // in a day of runs here): the pages are painted by the CPU instead.
  return { ...process.env, XDG_DATA_HOME: dataHome, PDV_TEST_MODE: '1',
    PDV_NET_PROBES: '127.0.0.1:9', CUPS_SERVER: '127.0.0.1:9', PDV_REPORT_URL: '',
    WEBKIT_SKIA_ENABLE_CPU_RENDERING: '1', ...extra };
}

// Under scripts/run-e2e every program's output also goes to one log file,
// which the runner shows when a test or a file runs past its time limit.
const RUN_LOG = process.env.PDV_E2E_LOG || '';

// A path under /proc/PID/root/ is the path as process PID sees it, in its
// mount namespace (small-disk.js mounts a small disk in one of its own):
// {path, enter}, "enter" being nsenter's arguments up to the command;
// null for a plain path.
function namespaceOf(p) {
  const m = /^\/proc\/(\d+)\/root(\/.*)$/.exec(p);
  return m ? { path: m[2], enter: ['-t', m[1], '-U', '-m', '--preserve-credentials', '--'] } : null;
}

// Starts "program" on "dataHome", inside the namespace the data home is in.
function launch(program, args, dataHome, env) {
  const ns = namespaceOf(dataHome);
  const options = { env: baseEnv(ns ? ns.path : dataHome, env) };
  const child = ns ? spawn('nsenter', [...ns.enter, program, ...args], options) : spawn(program, args, options);
  return { child, output: watchOutput(child, path.basename(program)) };
}

// How long a wait for a state may take before it fails as a hang: no
// guess at how fast a loaded machine gets there (a 2-core PC at a load of
// 40 takes many times a quiet one's), only a bound under the test's own
// time limit (time-limit.js) so that the failure names what was awaited.
const STATE_WAIT_MS = 120000;

// Under scripts/run-sanitized: the folder where the sanitizers' reports go.
// UndefinedBehaviorSanitizer, linked beside AddressSanitizer, writes its
// reports to stderr whatever its log_path says, so a program's output that
// holds one is written there too when the program ends: the run then fails
// even when the test passed.
const SANITIZER_REPORTS = process.env.PDV_SANITIZER_REPORTS || '';
const SANITIZER_REPORT = /: runtime error: |ERROR: (Address|Leak|UndefinedBehavior)Sanitizer/;

// Collects a child's stderr and lets a test wait for a line.
function watchOutput(child, label) {
  const out = { text: '' };
  const waiters = [];
  if (RUN_LOG) fs.appendFileSync(RUN_LOG, `== ${label} (pid ${child.pid}) started\n`);
  if (SANITIZER_REPORTS) {
    child.on('close', () => {
      if (SANITIZER_REPORT.test(out.text)) {
        fs.writeFileSync(path.join(SANITIZER_REPORTS, `report-output-${label}.${child.pid}`), out.text);
      }
    });
  }
  const onData = (chunk) => {
    out.text += chunk.toString();
    if (RUN_LOG) fs.appendFileSync(RUN_LOG, chunk);
    for (const w of waiters.slice()) {
      if (w.re.test(out.text)) {
        waiters.splice(waiters.indexOf(w), 1);
        w.resolve();
      }
    }
  };
  child.stderr.on('data', onData);
  child.stdout.on('data', onData);
  out.waitFor = (re, ms = STATE_WAIT_MS) => new Promise((resolve, reject) => {
    if (re.test(out.text)) return resolve();
    // The time limit goes once the text came: a timer left running would
    // hold the test process open for the rest of it.
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${re} in:\n${out.text}`)), ms);
    const w = { re, resolve: () => { clearTimeout(timer); resolve(); } };
    waiters.push(w);
  });
  return out;
}

function exitOf(child) {
  return new Promise((resolve) => {
    // Already gone: by its own exit, or killed (then only its signal is set).
    if (child.exitCode !== null) return resolve(child.exitCode);
    if (child.signalCode !== null) return resolve(child.signalCode);
    child.on('exit', (code, signal) => resolve(code === null ? signal : code));
  });
}

// Starts the program directly (no driver). Returns {child, output, exited}.
function startPlain({ env = {}, args = [], dataHome = freshDataHome(), program = PROGRAM } = {}) {
  const { child, output } = launch(program, args, dataHome, env);
  return { child, output, exited: exitOf(child), dataHome };
}

// The processes started by "pid", at any depth.
function descendants(pid) {
  const children = new Map();
  for (const p of processes()) {
    if (!children.has(p.ppid)) children.set(p.ppid, []);
    children.get(p.ppid).push(p.pid);
  }
  const out = [];
  for (let i = 0, todo = [pid]; i < todo.length; i++) {
    for (const c of children.get(todo[i]) || []) { out.push(c); todo.push(c); }
  }
  return out;
}

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// Gives the processes "pids" "graceMs" to end by themselves, then kills
// those still running.
async function endAll(pids, graceMs) {
  for (let waited = 0; waited < graceMs && pids.some(alive); waited += 100) await pause(100);
  for (const pid of pids.filter(alive)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // Gone already.
    }
  }
}

// A WebDriver request gets the session's script time-out and this much more
// before it fails as unanswered: a driver that never answers fails the test
// that asked, naming the request, instead of holding the run.
const REQUEST_GRACE_MS = 90000;

const FINDS = new Set(['findElement', 'findElements', 'findChildElement', 'findChildElements']);
const LOST_FIND = /^Could not (parse|retrieve) element info/;

function limitRequests(driver, output) {
  const executor = driver.getExecutor();
  const send = executor.execute.bind(executor);
  // WebKitWebDriver at times loses the page's answer to a find ("Could not
  // parse element info": the answer came back empty). A find changes
  // nothing, so it is asked again, and the run says so.
  const sendFind = async (command) => {
    for (let attempt = 1; ; attempt++) {
      try {
        return await send(command);
      } catch (e) {
        if (attempt >= 3 || !FINDS.has(command.getName()) || !LOST_FIND.test(e.message)) throw e;
        process.stderr.write(`harness: WebKitWebDriver lost the answer to "${command.getName()}" ` +
          `(${e.message}); asked again\n`);
      }
    }
  };
  let scriptMs = 30000;
  executor.execute = (command) => {
    const params = command.getParameters() || {};
    if (command.getName() === 'setTimeout' && typeof params.script === 'number') scriptMs = params.script;
    const ms = scriptMs + REQUEST_GRACE_MS;
    let timer;
    const overdue = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`WebKitWebDriver did not answer "${command.getName()}" in ` +
        `${ms / 1000} s; the program's output:\n${output.text.slice(-4000)}`)), ms);
    });
    return Promise.race([sendFind(command), overdue]).finally(() => clearTimeout(timer));
  };
}

// Starts the program under WebKitWebDriver with --automation and opens a
// session on its main window, once the page has its pdvHost ("program":
// another copy of the test program).
// Returns {driver, output, dataHome, pid, stop()}, "pid" being the
// driver's; stop() leaves neither the driver nor the program running, also
// when the driver no longer answers.
async function startApp({ env = {}, dataHome = freshDataHome(), program = PROGRAM } = {}) {
  const port = await freePort();
  const { child, output } = launch('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], dataHome, env);
  // The program (and its web processes) first, given time to end by
  // themselves after a quit; then the driver.
  const kill = async (graceMs = 0) => {
    await endAll(descendants(child.pid), graceMs);
    child.kill();
    if (await Promise.race([exitOf(child).then(() => true), pause(3000)]) !== true) child.kill('SIGKILL');
    await exitOf(child);
  };
  const caps = {
    browserName: 'pdv-tarvo',
    'webkitgtk:browserOptions': { binary: program, args: ['--automation'] },
  };
  let driver;
  for (let attempt = 0; ; attempt++) {
    try {
      const session = new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
      let timer;
      const overdue = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`no session from WebKitWebDriver in ${REQUEST_GRACE_MS / 1000} s:\n` +
          output.text.slice(-4000))), REQUEST_GRACE_MS);
      });
      driver = await Promise.race([session, overdue]).finally(() => clearTimeout(timer));
      break;
    } catch (e) {
      if (attempt >= 20 || /no session/.test(e.message)) { await kill(); throw e; }
      await new Promise((r) => setTimeout(r, 150));
    }
  }
  limitRequests(driver, output);
  try {
    await driver.wait(async () => driver.executeScript('return !!window.pdvHost'), STATE_WAIT_MS);
  } catch (e) {
    await kill();
    throw e;
  }
  // Stopping twice (a test's restart, then its clean-up) waits for the one stop.
  let stopping = null;
  const stop = () => {
    stopping = stopping || (async () => {
      // The program may be gone already; the driver then takes long to answer.
      const quit = driver.quit().catch(() => {});
      await Promise.race([quit, pause(1500)]);
      await kill(5000);
    })();
    return stopping;
  };
  return { driver, output, dataHome, pid: child.pid, stop };
}

// Runs body(resolve-value) in the page as an async script: `body` is the
// text of an async function taking no arguments, run with the page's
// globals. Returns what it returns.
async function inPage(driver, body) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    (${body})().then((v) => done({ ok: v === undefined ? null : v }),
                     (e) => done({ err: typeof e === 'string' ? e : String(e && e.message || e) }));`);
}

// Calls host command "name" through the page: {ok: value} or {err: text}.
// A rejection value that is not a plain string comes back as {notText: ...}.
async function callCommand(driver, name, args = {}) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window.pdvHost.invoke(arguments[0], arguments[1]).then(
      (v) => done({ ok: v === undefined ? null : v }),
      (e) => done(typeof e === 'string' ? { err: e } : { notText: String(e) }));`, name, args);
}

// The document of a load_db answer as callCommand gives it: the value the
// page got (the sealed way) or, the other way, its text.
function storedDocument(answer) {
  if (!answer || !('ok' in answer)) throw new Error(`load_db: ${JSON.stringify(answer)}`);
  return typeof answer.ok === 'string' ? JSON.parse(answer.ok) : answer.ok;
}

// Saves a screenshot of the current window as build/e2e-shots/NAME.png and
// returns its path.
async function screenshot(driver, name) {
  fs.mkdirSync(SHOTS, { recursive: true });
  const file = path.join(SHOTS, `${name}.png`);
  fs.writeFileSync(file, Buffer.from(await driver.takeScreenshot(), 'base64'));
  return file;
}

// A canned error box (test mode) that stays up until the test has read it:
// {env} for the program's start, then close() ends the box.
function cannedDialog() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-dialog-'));
  const file = path.join(dir, 'close');
  return { env: { PDV_TEST_DIALOG_CLOSE: file }, close: () => fs.writeFileSync(file, '') };
}

// A stand-in for the browser (PDV_URL_OPENER=script): writes each link it
// is given on a line of a file; links() reads them back.
function fakeOpener() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-opener-'));
  const script = path.join(dir, 'opener');
  const out = path.join(dir, 'links');
  fs.writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${out}'\n`, { mode: 0o700 });
  return { script, links: () => (fs.existsSync(out) ? fs.readFileSync(out, 'utf8').split('\n').filter(Boolean) : []) };
}

module.exports = {
  BUILD, PROGRAM, SHOP_PROGRAM, fakeOpener, startApp, startPlain, callCommand, storedDocument, inPage, screenshot,
  freshDataHome, descendants, exitOf, namespaceOf, cannedDialog, STATE_WAIT_MS, sendKeysAtOnce,
};
