// The page's script engine starts without its timer for full collections,
// which ran them on the page's own thread (see shell/page_engine.cc): the
// setting reaches the web process the program starts.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { startApp } = require('../harness');
const { webProcessOf } = require('../web-process');

function environmentOf(pid) {
  return fs.readFileSync(`/proc/${pid}/environ`, 'latin1').split('\0');
}

test('the web process runs without the full-collection timer', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const web = await webProcessOf(app.pid);
  assert.ok(environmentOf(web).includes('JSC_percentCPUPerMBForFullTimer=0'),
    'the engine setting is in the web process\'s environment');
  // The page runs as before.
  assert.strictEqual(await app.driver.executeScript('return typeof invoke'), 'function');
});
