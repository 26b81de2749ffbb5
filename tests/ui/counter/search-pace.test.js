// The search field's pacing: letters and slowly typed digits are searched
// at once, a barcode reader's burst of digits once its keys pause.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// A pacer over a fake clock and timer; each run takes "runMs" of the clock.
// The read rule says a read is coming while "env.coming" holds.
function pacer(runMs) {
  const env = { clock: 0, timer: null, runs: 0, coming: false };
  const ctx = loadTested(['ui/app/counter/search-pace.js'], {
    setTimeout: (fn, ms) => { env.timer = { fn, at: env.clock + ms }; return env.timer; },
    clearTimeout: (t) => { if (env.timer === t) env.timer = null; },
  });
  const p = ctx.scanPacer(() => {
    env.runs += 1;
    env.clock += runMs;
  }, () => env.coming);
  const steps = {
    key: (at, digits, first) => {
      env.clock = Math.max(env.clock, at);
      p.key(at, digits, first);
    },
    pause: () => {
      const t = env.timer;
      if (!t) return;
      env.timer = null;
      env.clock = Math.max(env.clock, t.at);
      t.fn();
    },
    flush: () => p.flush(),
    drop: () => p.drop(),
    coming: (on) => {
      env.coming = on;
    },
  };
  return { env, steps, ctx };
}

const burst = (from, n) => Array.from({ length: n }, (_, i) => ['key', from + i * 5, true]);

test('ScanPacer: runs per step for letters, typed digits and a reader\'s bursts', () => {
  const cases = [
    ['letters typed fast run at every key', 0,
      [['key', 0, false], ['key', 5, false], ['key', 10, false]], [1, 2, 3]],
    ['a 13-digit code runs once, when its keys pause', 0,
      [...burst(0, 13), ['pause']], [...Array(13).fill(0), 1]],
    ['digits typed slowly: the first waits for the pause, the next run at once', 0,
      [['key', 0, true], ['pause'], ['key', 300, true], ['key', 600, true], ['pause']], [0, 1, 2, 3, 3]],
    // The gap is measured between the keys' own stamps: keys that reach a
    // busy page late still count as the burst they were.
    ['a burst that reaches a busy page late is still one burst', 80,
      [['key', 0, false], ['key', 5, true], ['key', 10, true], ['pause']], [1, 1, 1, 2]],
    ['digits 40 ms apart run at every key', 80,
      [['key', 0, false], ['key', 40, true], ['key', 80, true]], [1, 2, 3]],
    ['a letter after a burst runs at once and nothing runs at the pause', 0,
      [...burst(0, 4), ['key', 20, false], ['pause']], [0, 0, 0, 0, 1, 1]],
    ['flush runs what waits, once', 0,
      [...burst(0, 3), ['flush'], ['flush'], ['pause']], [0, 0, 0, 1, 1, 1]],
    ['drop forgets the burst; the next digit starts a new text', 0,
      [...burst(0, 3), ['drop'], ['pause'], ['key', 20, true], ['pause']], [0, 0, 0, 0, 0, 0, 1]],
    // On a loaded PC one key of a read comes late and the next ones catch
    // up: the late key alone is no person's.
    ['a read\'s second or a later key that came late still waits', 0,
      [['key', 0, true, true], ['key', 31, true], ['key', 39, true], ['key', 80, true], ['key', 80, true], ['pause']],
      [0, 0, 0, 0, 0, 1]],
    ['a person\'s digits 40 ms apart run from the third key on', 0,
      [['key', 0, true, true], ['key', 40, true], ['key', 80, true], ['key', 120, true]], [0, 0, 1, 2]],
    ['a person\'s second digit after a pause runs at once', 0,
      [['key', 0, true, true], ['pause'], ['key', 300, true]], [0, 1, 2]],
    ['a burst right after slow digits still waits', 0,
      [['key', 0, true], ['pause'], ['key', 400, true], ['key', 405, true], ['key', 410, true], ['pause']],
      [0, 1, 2, 2, 2, 3]],
  ];
  for (const [label, runMs, seq, want] of cases) {
    const { env, steps } = pacer(runMs);
    const got = seq.map(([step, ...args]) => {
      steps[step](...args);
      return env.runs;
    });
    assert.deepEqual(got, want, label);
  }
});

// A busy PC can hold a read's next keys up past the search's pause while
// their stamps stay a reader's: the page then sees a pause in the middle
// of the read, and the catalogue must not be searched for its first digits.
// Each case: its steps, then the runs after every step, as [runs, steps]
// groups.
test('ScanPacer: a pause in the middle of a read waits on until the read ends, for a bounded time', () => {
  const { ctx } = pacer(0);
  const waits = Math.ceil(ctx.READ_END_WAIT_MS / ctx.SEARCH_PAUSE_MS);
  const pauses = (n) => Array.from({ length: n }, () => ['pause']);
  const cases = [
    ['a read held up, then ended by its Enter, searches nothing',
      [[0, [['coming', true], ...burst(0, 6), ['pause'], ['pause'], ...burst(30, 7), ['coming', false], ['drop'], ['pause']]]]],
    ['the text is searched once the read is over',
      [[0, [['coming', true], ...burst(0, 4), ['pause'], ['coming', false]]], [1, [['pause']]]]],
    ['a read that never ends is searched once the wait is over',
      [[0, [['coming', true], ...burst(0, 4), ...pauses(waits)]], [1, [['pause'], ['pause']]]]],
    ['each key of the read starts the wait again',
      [[0, [['coming', true], ...burst(0, 3), ...pauses(waits - 1), ['key', 15, true], ...pauses(waits)]], [1, [['pause']]]]],
    ['flush runs what waits, read or not',
      [[0, [['coming', true], ...burst(0, 3), ['pause']]], [1, [['flush'], ['pause']]]]],
    ['a person\'s letters run at once while a read may be coming',
      [[0, [['coming', true]]], [1, [['key', 0, false]]], [2, [['key', 5, false]]]]],
  ];
  for (const [label, groups] of cases) {
    const { env, steps } = pacer(0);
    const got = [];
    const want = [];
    for (const [runs, seq] of groups) {
      for (const [step, ...args] of seq) {
        steps[step](...args);
        got.push(env.runs);
        want.push(runs);
      }
    }
    assert.deepEqual(got, want, label);
  }
});
