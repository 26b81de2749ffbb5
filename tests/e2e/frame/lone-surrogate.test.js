// Half of an emoji left alone in a record (a cap that cut the pair) must not
// block the saves: the host stores it as U+FFFD and every later sale goes in.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage } = require('../harness');
const { startSignedIn, storedDoc } = require('../frame-helpers');

test('a cut emoji is stored as U+FFFD and the sales after it are stored', async (t) => {
  const { driver } = await startSignedIn(t);
  // A short document goes as JSON arguments, a long one (64 KiB and more)
  // as the raw text of the call: both ways reach the same reader.
  for (const [round, pad] of [[1, 0], [2, 70000]]) {
    const r = await inPage(driver, `async () => {
      const cut = 'Bruno 🍺'.slice(0, 7);
      db.clients.push({ id: 'k${round}', name: cut, notes: 'x'.repeat(${pad}) });
      db.suppliers.push({ id: 'f${round}', name: '\\ude00 Distribuidora' });
      save();
      const first = await flushSave();
      db.sales.push({ id: 'v${round}', number: ${round}, at: Date.now(), total: 1500, items: [],
        payments: [{ method: 'dinheiro', amount: 1500 }] });
      save();
      return [first, await flushSave()];
    }`);
    assert.deepStrictEqual(r, { ok: [true, true] }, `round ${round}`);
    const doc = await storedDoc(driver);
    const client = doc.clients.find((c) => c.id === `k${round}`);
    assert.strictEqual(client.name, 'Bruno \ufffd', `round ${round}`);
    assert.strictEqual(doc.suppliers.find((s) => s.id === `f${round}`).name, '\ufffd Distribuidora');
    assert.ok(doc.sales.some((s) => s.id === `v${round}` && s.total === 1500), `round ${round}`);
  }
});
