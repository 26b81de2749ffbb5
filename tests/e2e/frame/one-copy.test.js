// One copy per data folder: a copy started in another desktop session (its
// own session bus, where the per-bus guard cannot see the first) says the
// program is already open and ends with 0; the first copy keeps its store.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage, startPlain, PROGRAM } = require('../harness');
const { startSignedIn, storedDoc } = require('../frame-helpers');

const BOX = 'pdv-dialog: error box: PDV Tarvo — já está aberto\n' +
  'O PDV já está aberto em outra sessão deste computador, com os mesmos dados. Use a janela que já ' +
  'está aberta, ou feche-a antes de abrir o PDV de novo.\npdv-dialog: end';

// The program in a session bus of its own, as another desktop session runs it.
// Without the accessibility bridge: on a bus of its own GTK would start an
// accessibility registry that outlives the bus and holds the output pipe open.
function startOnOwnBus(dataHome) {
  return startPlain({ dataHome, env: { NO_AT_BRIDGE: '1' }, program: 'dbus-run-session', args: ['--', PROGRAM] });
}

test('a copy on another session bus leaves the open copy and its sales alone', async (t) => {
  const { app, driver } = await startSignedIn(t);

  const second = startOnOwnBus(app.dataHome);
  t.after(() => { second.child.kill(); return second.exited; });
  assert.strictEqual(await second.exited, 0, second.output.text);
  await second.output.waitFor(/pdv-dialog: end/);
  assert.ok(second.output.text.includes(BOX), second.output.text);
  assert.doesNotMatch(second.output.text, /window created|pdv-shell: ready/);
  // A service its bus started may still hold the output pipe: let it go.
  second.child.stdout.destroy();
  second.child.stderr.destroy();

  // The first copy goes on selling; its sale is the one stored.
  const saved = await inPage(driver, `async () => {
    db.sales.push({ id: 'v-um', number: 1, at: Date.now(), total: 1990,
      items: [], payments: [{ method: 'dinheiro', amount: 1990 }] });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(saved, { ok: true });
  const doc = await storedDoc(driver);
  assert.deepStrictEqual(doc.sales.map((s) => [s.id, s.number, s.total]), [['v-um', 1, 1990]]);

  // Once the first copy is gone the folder is free again: no stale lock.
  await app.stop();
  const third = startPlain({ dataHome: app.dataHome });
  t.after(() => { third.child.kill(); return third.exited; });
  await third.output.waitFor(/pdv-shell: ready/);
  assert.doesNotMatch(third.output.text, /já está aberto/);
});
