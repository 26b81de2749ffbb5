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

// The data folders made here go when the test process ends: a run of the
// shop-scale benchmark leaves hundreds of megabytes in each, and the
// machine's disk would fill up run after run.
const madeHomes = [];
process.on('exit', () => {
  for (const dir of madeHomes) fs.rmSync(dir, { recursive: true, force: true });
});

function freshDataHome() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-e2e-'));
  madeHomes.push(dir);
  return dir;
}

function baseEnv(dataHome, extra) {
  // The page's online check probes loopback only, and the print system is
  // a closed loopback port, and error reports have no service: tests never
  // leave the machine.
  return { ...process.env, XDG_DATA_HOME: dataHome, PDV_TEST_MODE: '1',
    PDV_NET_PROBES: '127.0.0.1:9', CUPS_SERVER: '127.0.0.1:9', PDV_REPORT_URL: '', ...extra };
}

// Collects a child's stderr and lets a test wait for a line.
function watchOutput(child) {
  const out = { text: '' };
  const waiters = [];
  const onData = (chunk) => {
    out.text += chunk.toString();
    for (const w of waiters.slice()) {
      if (w.re.test(out.text)) {
        waiters.splice(waiters.indexOf(w), 1);
        w.resolve();
      }
    }
  };
  child.stderr.on('data', onData);
  child.stdout.on('data', onData);
  out.waitFor = (re, ms = 10000) => new Promise((resolve, reject) => {
    if (re.test(out.text)) return resolve();
    const w = { re, resolve };
    waiters.push(w);
    setTimeout(() => reject(new Error(`timed out waiting for ${re} in:\n${out.text}`)), ms);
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
  const child = spawn(program, args, { env: baseEnv(dataHome, env) });
  return { child, output: watchOutput(child), exited: exitOf(child), dataHome };
}

// Starts the program under WebKitWebDriver with --automation and opens a
// session on its main window, once the page has its pdvHost ("program":
// another copy of the test program).
// Returns {driver, output, dataHome, stop()}.
async function startApp({ env = {}, dataHome = freshDataHome(), program = PROGRAM } = {}) {
  const port = await freePort();
  const child = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1'], {
    env: baseEnv(dataHome, env),
  });
  const output = watchOutput(child);
  const caps = {
    browserName: 'pdv-tarvo',
    'webkitgtk:browserOptions': { binary: program, args: ['--automation'] },
  };
  let driver;
  for (let attempt = 0; ; attempt++) {
    try {
      driver = await new Builder().usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities(caps).build();
      break;
    } catch (e) {
      if (attempt >= 20) { child.kill(); throw e; }
      await new Promise((r) => setTimeout(r, 150));
    }
  }
  await driver.wait(async () => driver.executeScript('return !!window.pdvHost'), 10000);
  // Stopping twice (a test's restart, then its clean-up) waits for the one stop.
  let stopping = null;
  const stop = () => {
    stopping = stopping || (async () => {
      // The program may be gone already; the driver then takes long to answer.
      const quit = driver.quit().catch(() => {});
      await Promise.race([quit, new Promise((r) => setTimeout(r, 1500))]);
      child.kill();
      await exitOf(child);
    })();
    return stopping;
  };
  return { driver, output, dataHome, stop };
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
  PROGRAM, SHOP_PROGRAM, fakeOpener, startApp, startPlain, callCommand, storedDocument, inPage, screenshot, freshDataHome,
  exitOf,
};
