// The one rule for barcode reads: a run of keys at a reader's pace, ended
// by Enter (with or without a space or Tab suffix) or by Tab, is a read,
// taken whole; a person's typing at any pace a person keeps is not.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const R = loadTested(['ui/app/frame/read-rule.js']);

// "text" then "end" (keys) typed "gap" ms apart from 1000; "gaps" replaces
// single gaps by index (the gap before key i).
function paced(text, end, gap, gaps = {}) {
  const keys = [...text, ...end];
  let at = 1000;
  return keys.map((k, i) => {
    if (i > 0) at += gaps[i] ?? gap;
    return [k, at];
  });
}

// What the rule answers to each key, read as one line: the reads as
// "read CODE by END", 'swallow' for a dropped suffix; passes and a space
// that may end a read are left out.
function verdicts(seq) {
  const run = R.readRun();
  const out = [];
  for (const [key, at] of seq) {
    if (key === 'click') {
      run.cut();
      continue;
    }
    const v = run.key(key, at, 'field', '');
    if (v === 'swallow') out.push('swallow');
    else if (v !== 'pass' && v !== 'suffix') out.push(`read ${v.code} by ${v.end}`);
  }
  return out;
}

const EAN = '7891234567895';

test('ReadRun: a reader\'s keys are a read, whatever the suffix and the length', () => {
  const cases = [
    // [label, keys, verdicts]
    ['13 digits, 5 ms', paced(EAN, ['Enter'], 5), [`read ${EAN} by Enter`]],
    ['a shop code, 14 ms', paced('4521', ['Enter'], 14), ['read 4521 by Enter']],
    ['two digits, 4 ms', paced('34', ['Enter'], 4), ['read 34 by Enter']],
    ['a space before Enter', paced('4521', [' ', 'Enter'], 8), ['read 4521 by Enter']],
    ['a Tab before Enter', paced('4521', ['Tab', 'Enter'], 8), ['read 4521 by Tab', 'swallow']],
    ['a Tab alone', paced('12345670', ['Tab'], 8), ['read 12345670 by Tab']],
    ['a space after Enter', paced('4521', ['Enter', ' '], 8), ['read 4521 by Enter', 'swallow']],
    // One suffix key follows a read: a second Enter is the page's.
    ['a second Enter after a read', paced('4521', ['Enter', 'Enter'], 6), ['read 4521 by Enter']],
    ['letters and a dash, Shift among them', paced('AB-12', ['Enter'], 6).flatMap(([k, at]) =>
      (/[A-Z]/.test(k) ? [['Shift', at - 1], [k, at]] : [[k, at]])), ['read AB-12 by Enter']],
    ['Backspace ends a run: the keys after it are the read', paced('45', ['Backspace', '2', '1', 'Enter'], 5),
      ['read 21 by Enter']],
    ['two reads back to back', [...paced('4521', ['Enter'], 8), ...paced(EAN, ['Enter'], 5).map(([k, at]) => [k, at + 900])],
      ['read 4521 by Enter', `read ${EAN} by Enter`]],
  ];
  for (const [label, seq, want] of cases) assert.deepEqual(verdicts(seq), want, label);
});

test('ReadRun: a busy PC\'s late key inside a read does not cut it', () => {
  const cases = [
    // [label, keys, verdicts]
    ['one late key after the first digits', paced('7891000200200', ['Enter'], 6, { 2: 90 }), ['read 7891000200200 by Enter']],
    ['a late Enter', paced('4521', ['Enter'], 6, { 4: 120 }), ['read 4521 by Enter']],
    ['a late space before Enter', paced('4521', [' ', 'Enter'], 6, { 4: 70 }), ['read 4521 by Enter']],
    ['a late Tab', paced(EAN, ['Tab', 'Enter'], 6, { 13: 90 }), [`read ${EAN} by Tab`, 'swallow']],
    ['a Tab a busy PC held back', paced('4521', ['Tab', 'Enter'], 6, { 3: 70, 4: 200 }), ['read 4521 by Tab', 'swallow']],
    ['a late Enter after the Tab', paced('4521', ['Tab', 'Enter'], 6, { 5: 180 }), ['read 4521 by Tab', 'swallow']],
    ['three late keys in thirteen', paced(EAN, ['Enter'], 6, { 3: 60, 7: 200, 11: 80 }), [`read ${EAN} by Enter`]],
    // A pause no PC makes: the keys before it were a person's.
    ['a person\'s "3", then a read', paced('34521', ['Enter'], 6, { 1: 900 }), ['read 4521 by Enter']],
  ];
  for (const [label, seq, want] of cases) assert.deepEqual(verdicts(seq), want, label);
});

// A PIN typed, "Entrar" clicked and the counter's first read within the
// longest pause a read may hold: the PIN is no part of the read.
test('ReadRun: a click ends a run, with the suffix a read may still have', () => {
  const pin = paced('1234', [], 45);
  const cases = [
    // [label, keys, verdicts]
    ['a PIN, a click, a read 100 ms later', [...pin, ['click', 1140], ...paced(EAN, ['Enter'], 15).map(([k, at]) => [k, at + 235])],
      [`read ${EAN} by Enter`]],
    ['fast keys, a click, a read', [...paced('12', [], 5), ['click', 1010], ...paced('4521', ['Enter'], 6).map(([k, at]) => [k, at + 20])],
      ['read 4521 by Enter']],
    ['a read, a click, then Tab: the Tab is the page\'s', [...paced('4521', ['Enter'], 6), ['click', 1030], ['Tab', 1040]],
      ['read 4521 by Enter']],
  ];
  for (const [label, seq, want] of cases) assert.deepEqual(verdicts(seq), want, label);
});

test('ReadRun: a person\'s typing is never a read', () => {
  const cases = [
    // [label, keys]
    ['a fast keypad typist, "10" at 39 ms', paced('10', ['Enter'], 39)],
    ['"10" at 42 ms', paced('10', ['Enter'], 42)],
    ['40 ms a key', paced(EAN, ['Enter'], 40)],
    ['60 ms a key', paced('4521', ['Enter'], 60)],
    ['150 ms a key, with a space', paced('15', [' ', 'Enter'], 150)],
    ['150 ms a key, then Tab', paced('3', ['Tab'], 150)],
    ['a name typed with two keys rolled over, then Tab', paced('Souza', ['Tab'], 60, { 1: 18, 5: 120 })],
    ['two keys rolled over, then Enter', paced('12', ['Enter'], 18, { 2: 60 })],
    ['one key and Enter at once', paced('7', ['Enter'], 5)],
    ['a key held down', [['0', 1000], ['Repeat', 1020], ['Repeat', 1040], ['Enter', 1050]]],
    ['a pause before Enter', paced('4521', ['Enter'], 5, { 4: 300 })],
    ['a paste (Ctrl+V) and Enter', [['Other', 1000], ['Enter', 1005]]],
    ['a word, space and Enter', paced('de', [' ', 'Enter'], 60)],
    ['Enter alone', [['Enter', 1000], ['Enter', 1005]]],
  ];
  for (const [label, seq] of cases) assert.deepEqual(verdicts(seq), [], label);
});

test('ReadRun: a read holds every key with where it went and the text before it', () => {
  const run = R.readRun();
  const seq = [['4', 1000, 'discount', '5'], ['5', 1006, 'discount', '54'], ['2', 1012, 'search', ''],
    ['1', 1018, 'search', '2'], ['Enter', 1024, 'search', '21']];
  const got = seq.map(([k, at, target, before]) => run.key(k, at, target, before));
  assert.deepEqual(got.slice(0, 4), ['pass', 'pass', 'pass', 'pass']);
  assert.deepEqual(JSON.parse(JSON.stringify(got[4])), {
    code: '4521', end: 'Enter', keys: [
      { ch: '4', at: 1000, target: 'discount', before: '5' }, { ch: '5', at: 1006, target: 'discount', before: '54' },
      { ch: '2', at: 1012, target: 'search', before: '' }, { ch: '1', at: 1018, target: 'search', before: '2' }],
  });
});

test('ReadRun: a character that landed in another field than its key\'s target belongs to that field', () => {
  // The first key reached a receipt's button, whose handler moved the
  // focus to the search field, where its character landed; a character
  // that landed where its key went changes nothing.
  const run = R.readRun();
  run.key('1', 1000, 'button', '');
  run.landed('search', '');
  run.key('2', 1006, 'search', '1');
  run.landed('search', '1');
  const read = run.key('Enter', 1012, 'search', '12');
  assert.deepEqual(JSON.parse(JSON.stringify(read.keys)), [
    { ch: '1', at: 1000, target: 'search', before: '' }, { ch: '2', at: 1006, target: 'search', before: '1' }]);
  // With no key in the run there is nothing to move.
  const empty = R.readRun();
  empty.landed('search', 'x');
  assert.equal(empty.key('Enter', 2000, 'search', 'x'), 'pass');
});

test('ReadRun: a read is under way while a reader\'s characters come, and over at its end or a person\'s key', () => {
  const cases = [
    ['a reader\'s digits', [['7', 0], ['8', 8], ['9', 16]], true],
    ['the same digits ended by Enter', [['7', 0], ['8', 8], ['9', 16], ['Enter', 24]], false],
    ['a person\'s digits', [['7', 0], ['8', 60], ['9', 120]], false],
    ['one character', [['7', 0]], false],
    ['a reader\'s digits after a person\'s pause', [['1', 0], ['7', 400], ['8', 408], ['9', 416]], true],
  ];
  for (const [label, keys, want] of cases) {
    const run = R.readRun();
    for (const [k, at] of keys) run.key(k, at);
    assert.equal(run.underWay(), want, label);
  }
});

// The wait for a read under way to end, over a fake clock: "steps" are
// 'tick' (the next timer fires), 'end' (the read ends), 'cancel' and
// 'restart' (cancelled and started again, as a new key of the field does);
// the figure is how often "done" ran after each step.
test('ReadEndWait: waits while a read comes in, bounded, cancellable, started again by each key', () => {
  const env = { clock: 0, timer: null };
  const W = loadTested(['ui/app/frame/read-rule.js'], {
    setTimeout: (fn, ms) => (env.timer = { fn, at: env.clock + ms }),
    clearTimeout: (t) => {
      if (env.timer === t) env.timer = null;
    },
  });
  const STEP = 50;
  const looks = W.READ_END_WAIT_MS / STEP;
  const ticks = (n) => Array(n).fill('tick');
  const cases = [
    ['no read under way: done at once', false, [], 1, []],
    ['the read ends: done at the next look', true, ['tick', 'tick', 'end', 'tick', 'tick'], 0, [0, 0, 0, 1, 1]],
    ['a read that never ends: done once the wait is over', true, ticks(looks + 1), 0,
      [...Array(looks - 1).fill(0), 1, 1]],
    ['cancelled: never done, even once the read ends', true, ['tick', 'cancel', 'end', 'tick'], 0, [0, 0, 0, 0]],
    ['each key starts the whole wait again', true, [...ticks(looks - 1), 'restart', ...ticks(looks)], 0,
      [...Array(looks - 1).fill(0), 0, ...Array(looks - 1).fill(0), 1]],
  ];
  for (const [label, coming, steps, atStart, want] of cases) {
    env.timer = null;
    let underWay = coming;
    let done = 0;
    const start = () => W.readEndWait(() => done++, () => underWay, STEP);
    let wait = start();
    assert.equal(done, atStart, `${label}: at the start`);
    assert.equal(wait.pending(), atStart === 0, `${label}: pending at the start`);
    const got = steps.map((step) => {
      if (step === 'tick' && env.timer) {
        const t = env.timer;
        env.timer = null;
        env.clock = t.at;
        t.fn();
      } else if (step === 'end') {
        underWay = false;
      } else if (step === 'cancel') {
        wait.cancel();
      } else if (step === 'restart') {
        wait.cancel();
        wait = start();
      }
      return done;
    });
    assert.deepEqual(got, want, label);
    assert.equal(wait.pending(), false, `${label}: nothing left waiting`);
  }
});
