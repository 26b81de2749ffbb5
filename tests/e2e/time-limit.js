// Loaded before each real-window test file by scripts/run-e2e (node
// --require): a test of node:test in which nothing moves (no subtest starts
// or ends) for PDV_E2E_TEST_LIMIT seconds fails with its name and the tail
// of the programs' log (PDV_E2E_LOG) instead of waiting forever.
// Each test's start and end are written to PDV_E2E_PROGRESS, so the
// runner can name the test a whole file hung in. Node 18 has no default
// test timeout of its own; this works the same on 18 and 20.
'use strict';
const fs = require('fs');
const Module = require('module');
const realTest = require('node:test');

const LIMIT_MS = Number(process.env.PDV_E2E_TEST_LIMIT || 300) * 1000;
const PROGRESS = process.env.PDV_E2E_PROGRESS || '';
const LOG = process.env.PDV_E2E_LOG || '';
const TAIL_BYTES = 6000;

function note(what, name) {
  if (PROGRESS) fs.appendFileSync(PROGRESS, `${what}\t${name.replace(/\s+/g, ' ')}\n`);
}

// The last "bytes" of the programs' log, or a line saying there is none.
function logTail(bytes = TAIL_BYTES) {
  if (!LOG || !fs.existsSync(LOG)) return '(no program log)';
  const text = fs.readFileSync(LOG, 'utf8');
  return text.length > bytes ? `…${text.slice(-bytes)}` : text;
}

// node:test's (name, options, fn) with any of them left out.
function parts(args) {
  const a = [...args];
  const fn = typeof a[a.length - 1] === 'function' ? a.pop() : undefined;
  const name = typeof a[0] === 'string' ? a.shift() : (fn && fn.name) || '<anonymous>';
  const options = a[0] && typeof a[0] === 'object' ? a[0] : {};
  return { name, options, fn };
}

let contextPatched = false;
const running = []; // the tests started and not ended, innermost last
const names = new WeakMap(); // a test's context: its full name
let timer = null;

// The innermost running test fails once LIMIT_MS pass with no test of the
// file starting or ending: a parent is not failed for the time its
// subtests take, only the test that stopped moving.
function restartTimer() {
  clearTimeout(timer);
  if (running.length === 0) return;
  timer = setTimeout(() => {
    const stuck = running[running.length - 1];
    stuck.reject(new Error(`"${stuck.path}" did not finish: nothing moved for ${LIMIT_MS / 1000} s ` +
      `(PDV_E2E_TEST_LIMIT); the programs' log ends:\n${logTail()}`));
  }, LIMIT_MS);
}

// "fn" run under the time limit, its start and end noted under "path".
function limited(path, fn) {
  return async function limitedTest(t) {
    patchContext(t);
    names.set(t, path);
    const entry = { path };
    const overdue = new Promise((resolve, reject) => { entry.reject = reject; });
    running.push(entry);
    note('start', path);
    restartTimer();
    try {
      return await Promise.race([fn.call(this, t), overdue]);
    } finally {
      running.splice(running.indexOf(entry), 1);
      note('end', path);
      restartTimer();
    }
  };
}

// A test function with a "done" callback, or none at all, is left as it is.
function wrapArgs(args, prefix) {
  const { name, options, fn } = parts(args);
  if (!fn || fn.length >= 2 || options.skip || options.todo) return args;
  return [name, options, limited(prefix ? `${prefix} > ${name}` : name, fn)];
}

// Subtests (t.test) get the same, named under their parent.
function patchContext(t) {
  if (contextPatched) return;
  contextPatched = true;
  const proto = Object.getPrototypeOf(t);
  const realSub = proto.test;
  proto.test = function test(...args) {
    return realSub.apply(this, wrapArgs(args, names.get(this) || this.name));
  };
}

// node:test itself, its calls put under the limit, everything else as it is.
const test = new Proxy(realTest, {
  apply: (target, self, args) => Reflect.apply(target, self, wrapArgs(args, '')),
  get: (target, key, receiver) => (key === 'test' ? receiver : Reflect.get(target, key)),
});

const realLoad = Module._load;
Module._load = function load(request, ...rest) {
  if (request === 'node:test' || request === 'test') return test;
  return realLoad.call(this, request, ...rest);
};

module.exports = { logTail };
