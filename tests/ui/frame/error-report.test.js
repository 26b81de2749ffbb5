// The front end's failures on their way to the host's error log.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { fakeHost, loadFrame } = require('../frame-env.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = ['ui/app/frame/error-report.js'];

// A window whose listeners the test can fire.
function fakeWindow(host) {
  const listeners = {};
  return {
    pdvHost: host,
    addEventListener: (type, fn) => { listeners[type] = fn; },
    fire: (type, ev) => listeners[type](ev),
  };
}

function page(handlers) {
  const host = fakeHost(handlers);
  const win = fakeWindow(host);
  const ctx = loadFrame(FILES, { host, globals: { window: win } });
  ctx.win = win;
  return ctx;
}

const settle = () => new Promise((r) => setImmediate(r));

test('reportError sends kind and message, cut to 2000 characters', () => {
  const ctx = page();
  const cases = [
    ['save', 'x'.repeat(5000), 'x'.repeat(2000)],
    ['js', 'ção'.repeat(1000), 'ção'.repeat(667).slice(0, 2000)],
    ['teste', null, ''],
    ['teste', undefined, ''],
    ['js', 42, '42'],
    ['js', 'a' + '🍺'.repeat(2500), 'a' + '🍺'.repeat(1999)],  // never half a pair
  ];
  for (const [kind, msg, want] of cases) {
    ctx.host.calls.length = 0;
    ctx.reportError(kind, msg);
    const sent = JSON.parse(JSON.stringify(ctx.host.calls));
    assert.ok(JSON.stringify(sent) === JSON.stringify([{ name: 'log_client_error', args: { kind, message: want } }]),
      `${kind} ${String(msg).slice(0, 20)}: ${JSON.stringify(sent).slice(0, 120)}`);
  }
});

test('reportError never raises', async () => {
  const throwing = page({ log_client_error: () => { throw 'falhou'; } });
  assert.doesNotThrow(() => throwing.reportError('js', 'a'));
  const bad = { toString() { throw new Error('sem texto'); } };
  assert.doesNotThrow(() => throwing.reportError('js', bad));
  await settle();  // the rejected call is swallowed, not left unhandled

  const plain = loadFrame(FILES, { host: null });
  assert.doesNotThrow(() => plain.reportError('js', 'sem host'));
});

test('uncaught errors and rejections are reported with their kinds', () => {
  const ctx = page();
  ctx.installErrorHooks(ctx.win);
  ctx.win.fire('error', { message: 'x is not defined', filename: 'pdv://localhost/app.js', lineno: 10, colno: 5 });
  ctx.win.fire('error', { message: 'sem arquivo', lineno: 0, colno: 0 });
  ctx.win.fire('error', { message: 'TypeError: a is null', filename: 'pdv://localhost/app.js', lineno: 7, colno: 3,
    error: { message: 'a is null', stack: 'drawCart@pdv://localhost/app.js:7:3\ngo@pdv://localhost/app.js:90:5' } });
  ctx.win.fire('error', { message: 'lançou texto', filename: 'app.js', lineno: 1, colno: 1, error: 'texto' });
  const unreadable = { get stack() { throw new Error('sem pilha'); } };
  ctx.win.fire('error', { message: 'pilha ilegível', filename: 'app.js', lineno: 2, colno: 2, error: unreadable });
  ctx.win.fire('unhandledrejection', { reason: { stack: 'Error: a\n  at f', message: 'a' } });
  ctx.win.fire('unhandledrejection', { reason: { stack: 'f@app.js:3:1', message: 'b', name: 'TypeError' } });
  ctx.win.fire('unhandledrejection', { reason: { message: 'só mensagem' } });
  ctx.win.fire('unhandledrejection', { reason: 'texto' });
  assert.deepEqual(JSON.parse(JSON.stringify(ctx.host.calls.map((c) => [c.args.kind, c.args.message]))), [
    ['js', 'x is not defined @ app.js:10:5'],
    ['js', 'sem arquivo @ :0:0'],
    ['js', 'TypeError: a is null @ app.js:7:3\ndrawCart@pdv://localhost/app.js:7:3\ngo@pdv://localhost/app.js:90:5'],
    ['js', 'lançou texto @ app.js:1:1'],
    ['js', 'pilha ilegível @ app.js:2:2'],
    ['promise', 'Error: a\n  at f'],
    ['promise', 'TypeError: b\nf@app.js:3:1'],
    ['promise', 'só mensagem'],
    ['promise', 'texto'],
  ]);
});
