// The program as a shop runs it ignores the switches of the tests: started
// with PDV_TEST_MODE=1, PDV_BENCH=1 and --automation it keeps its
// single-instance guard and its silence, as without them. The program built
// for tests obeys the same switches.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { execFileSync } = require('child_process');
const net = require('net');
const { SHOP_PROGRAM, startPlain, startApp, callCommand, STATE_WAIT_MS } = require('../harness');

const SWITCHES = { env: { PDV_TEST_MODE: '1', PDV_BENCH: '1' }, args: ['--automation'] };

// Whether a running copy holds the program's name on the session bus (with
// --automation obeyed, it does not).
function busNameOwned() {
  const out = execFileSync('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:com.tarvo.pdv'], { encoding: 'utf8' });
  return /boolean true/.test(out);
}

async function until(check, what, ms = STATE_WAIT_MS) {
  for (const end = Date.now() + ms; !check();) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('the shop program started with the test switches behaves as without them', async (t) => {
  const first = startPlain({ ...SWITCHES, program: SHOP_PROGRAM });
  t.after(() => { first.child.kill(); return first.exited; });
  await until(busNameOwned, 'the single-instance name');
  // A second start hands over to the first one and ends with code 0.
  const second = startPlain({ ...SWITCHES, program: SHOP_PROGRAM, dataHome: first.dataHome });
  assert.strictEqual(await second.exited, 0, second.output.text);
  // The test mode's log lines never appear.
  assert.doesNotMatch(first.output.text + second.output.text, /pdv-shell:/);
  assert.strictEqual(first.child.exitCode, null, 'the first copy still runs');
});

test('the test program obeys the same switches', async (t) => {
  const app = startPlain(SWITCHES);
  t.after(() => { app.child.kill(); return app.exited; });
  await app.output.waitFor(/pdv-shell: page extension/);
  assert.strictEqual(busNameOwned(), false);
});

test('the test program\'s online check tries the addresses it is given', async (t) => {
  const server = net.createServer((s) => s.destroy());
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  t.after(() => server.close());
  const probes = { closed: '127.0.0.1:9', listening: `127.0.0.1:${server.address().port}` };
  for (const [label, address] of Object.entries(probes)) {
    const app = await startApp({ env: { PDV_NET_PROBES: address } });
    try {
      assert.deepStrictEqual(await callCommand(app.driver, 'net_status'), { ok: label === 'listening' }, label);
    } finally {
      await app.stop();
    }
  }
});
