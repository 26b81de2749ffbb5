// Stores a catalogue and an open cash session through the page, for the
// tests that work on many products.
'use strict';
const assert = require('node:assert');
const { inPage } = require('../harness');

async function seedCatalogue(driver, products, openedBy) {
  const r = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(products)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(openedBy)}, opening: 0 });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(r, { ok: true });
}

module.exports = { seedCatalogue };
