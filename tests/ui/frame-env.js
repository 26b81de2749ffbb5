// Test doubles for the frame's scripts: a fake clock (timers and Date), a
// fake shell interface recording every command, and a loader that wires
// them into the vm context.
'use strict';
const vm = require('vm');
const { loadTested } = require('./load.js');

function fakeClock(start = new Date(2026, 11, 14, 12, 0, 0).getTime()) {
  let now = start;
  let seq = 0;
  const timers = new Map();
  const add = (fn, ms, every) => {
    const id = ++seq;
    timers.set(id, { at: now + Math.max(0, Number(ms) || 0), fn, every });
    return id;
  };
  class FakeDate extends Date {
    constructor(...args) {
      if (args.length === 0) super(now);
      else super(...args);
    }
    static now() {
      return now;
    }
  }
  const settle = () => new Promise((r) => setImmediate(r));
  return {
    Date: FakeDate,
    now: () => now,
    pending: () => timers.size,
    setTimeout: (fn, ms) => add(fn, ms, 0),
    setInterval: (fn, ms) => add(fn, ms, Math.max(1, Number(ms) || 0)),
    clearTimeout: (id) => timers.delete(id),
    clearInterval: (id) => timers.delete(id),
    // Moves time on by "ms", running due timers in order and letting the
    // promises they start settle.
    async tick(ms) {
      const end = now + ms;
      await settle();
      for (;;) {
        let next = null;
        for (const [id, t] of timers) if (t.at <= end && (!next || t.at < next[1].at)) next = [id, t];
        if (!next) break;
        const [id, t] = next;
        now = t.at;
        if (t.every) t.at += t.every;
        else timers.delete(id);
        t.fn();
        await settle();
      }
      now = end;
      await settle();
    },
  };
}

// A shell interface whose commands answer from "handlers" (name -> function
// of args returning a value, a promise, or throwing the host's text).
function fakeHost(handlers = {}) {
  const calls = [];
  return {
    calls,
    handlers,
    names: () => calls.map((c) => c.name),
    count: (name) => calls.filter((c) => c.name === name).length,
    label: 'main',
    invoke(name, args) {
      calls.push({ name, args });
      const h = handlers[name];
      if (!h) return Promise.resolve(null);
      try {
        return Promise.resolve(h(args));
      } catch (e) {
        return Promise.reject(e);
      }
    },
  };
}

// Records what the page would log to the console, without printing it.
function quietConsole() {
  const lines = [];
  const rec = (...a) => lines.push(a.map(String).join(' '));
  return { lines, log: rec, error: rec, warn: rec, info: rec };
}

// The files under test over what they borrow (see loadTested), with the
// fake clock and host; "unreached" as for loadTested.
function loadFrame(files, { host = null, clock = fakeClock(), globals = {}, unreached = [] } = {}) {
  const con = quietConsole();
  const ctx = loadTested(files, {
    window: { pdvHost: host },
    Date: clock.Date,
    setTimeout: clock.setTimeout,
    clearTimeout: clock.clearTimeout,
    setInterval: clock.setInterval,
    clearInterval: clock.clearInterval,
    console: con,
    // The catalogue indexes' change mark, which the save bridge sets.
    productsChanged: () => {},
    // A page with no screen drawn.
    document: { querySelector: () => null },
    ...globals,
  }, { unreached });
  ctx.clock = clock;
  ctx.host = host;
  ctx.logged = con.lines;
  // Runs code in the page's scope, where its top-level let bindings live.
  ctx.run = (code) => vm.runInContext(code, ctx);
  return ctx;
}

module.exports = { fakeClock, fakeHost, loadFrame };
