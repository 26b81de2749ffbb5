// Windows: the customer window's grants, the close request hook, and the
// rule that the customer window goes with the main one.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { startApp, inPage, STATE_WAIT_MS } = require('../harness');

// Opens the customer window (a test-mode operation) and returns the
// driver's handles of both windows.
async function openCustomer(driver) {
  const main = await driver.getWindowHandle();
  const r = await inPage(driver, `async () => {
    await window.webkit.messageHandlers.pdv.postMessage('{"op":"test.openWindow","target":"customer"}\\n');
  }`);
  assert.deepStrictEqual(r, { ok: null });
  let customer;
  await driver.wait(async () => {
    const all = await driver.getAllWindowHandles();
    customer = all.find((h) => h !== main);
    return customer !== undefined;
  }, 10000);
  await driver.switchTo().window(customer);
  await driver.wait(async () => driver.executeScript('return !!window.pdvHost'));
  return { main, customer };
}

test('customer window grants and the main window rule', async (t) => {
  const app = await startApp();
  const { driver } = app;
  t.after(() => app.stop());
  const { main } = await openCustomer(driver);

  await t.test('refuses what the customer window is not granted', async () => {
    const r = await inPage(driver, `async () => {
      const out = {};
      const ops = {
        'window.minimize': () => pdvHost.window.minimize(),
        'window.toggleMaximize': () => pdvHost.window.toggleMaximize(),
        'window.startDragging': () => pdvHost.window.startDragging(),
        emit: () => pdvHost.emit('customer-state', {}),
        emitTo: () => pdvHost.emitTo('main', 'x', {}),
      };
      for (const [name, run] of Object.entries(ops)) {
        out[name] = await run().then(() => 'allowed', (e) => e);
      }
      return [pdvHost.label, out];
    }`);
    assert.deepStrictEqual(r.ok, ['customer', {
      'window.minimize': 'Command window.minimize not allowed by ACL',
      'window.toggleMaximize': 'Command window.toggleMaximize not allowed by ACL',
      'window.startDragging': 'Command window.startDragging not allowed by ACL',
      emit: 'Command emit not allowed by ACL',
      emitTo: 'Command emitTo not allowed by ACL',
    }]);
  });

  await t.test('listens to the main window\'s events and calls commands', async () => {
    await inPage(driver, `async () => {
      window.__got = [];
      await pdvHost.listen('customer-state', (e) => window.__got.push(e.payload));
    }`);
    const info = await inPage(driver, 'async () => pdvHost.invoke("app_info")');
    assert.strictEqual(info.ok.name, 'PDV Tarvo');
    await driver.switchTo().window(main);
    await inPage(driver, 'async () => pdvHost.emitTo("customer", "customer-state", { seq: 1, state: "idle" })');
    await inPage(driver, 'async () => pdvHost.emit("customer-state", { seq: 2, state: "cart" })');
    await driver.switchTo().window((await driver.getAllWindowHandles()).find((h) => h !== main));
    await driver.wait(async () => (await driver.executeScript('return window.__got.length')) >= 2, STATE_WAIT_MS,
      'waiting for both events in the customer window');
    const got = await driver.executeScript('return window.__got');
    assert.deepStrictEqual(got, [{ seq: 1, state: 'idle' }, { seq: 2, state: 'cart' }]);
  });

  await t.test('destroying the main window destroys the customer window', async () => {
    await driver.switchTo().window(main);
    // The answer may be lost with the window; the log tells what happened.
    await inPage(driver, 'async () => pdvHost.window.destroy()').catch(() => {});
    await app.output.waitFor(/window destroyed main[\s\S]*window destroyed customer/);
    await app.output.waitFor(/exit 0/);
  });
});

test('close request', async (t) => {
  await t.test('the page\'s hook runs and finishes before the window goes', async () => {
    const app = await startApp();
    t.after(() => app.stop());
    await inPage(app.driver, `async () => {
      await pdvHost.window.onCloseRequested(async () => {
        await new Promise((res) => setTimeout(res, 300));
        await pdvHost.invoke('session_user');
      });
    }`);
    await app.driver.close().catch(() => {});
    await app.output.waitFor(/window destroyed main/);
    const log = app.output.text;
    const hook = log.indexOf('close hook main');
    const call = log.indexOf('invoke session_user (main)', hook);
    const gone = log.indexOf('window destroyed main');
    assert.ok(hook >= 0 && hook < call && call < gone, log);
  });

  await t.test('a hook that answers false keeps the window open past the time limit', async () => {
    const app = await startApp();
    t.after(() => app.stop());
    await inPage(app.driver, 'async () => { await pdvHost.window.onCloseRequested(async () => false); }');
    await inPage(app.driver, 'async () => { pdvHost.window.close(); }');
    await app.output.waitFor(/close kept main/);
    // The host's time limit for a hook is 5 s: the window must outlast it.
    await app.driver.sleep(6000);
    assert.doesNotMatch(app.output.text, /window destroyed main/);
    assert.strictEqual(await app.driver.executeScript('return 1 + 1;'), 2);
    // Asked again, it asks the page again.
    await inPage(app.driver, 'async () => { pdvHost.window.close(); }');
    await app.output.waitFor(/close kept main[\s\S]*close kept main/);
    await inPage(app.driver, 'async () => pdvHost.window.destroy()').catch(() => {});
    await app.output.waitFor(/window destroyed main/);
  });

  await t.test('a hook that never settles does not keep the window open', async () => {
    const app = await startApp();
    t.after(() => app.stop());
    await inPage(app.driver, `async () => {
      await pdvHost.window.onCloseRequested(() => new Promise(() => {}));
    }`);
    const started = Date.now();
    await inPage(app.driver, 'async () => pdvHost.window.close()').catch(() => {});
    // It waits for the hook first, and then closes all the same.
    await app.output.waitFor(/window destroyed main/);
    const waited = Date.now() - started;
    assert.ok(waited >= 4500, `${waited} ms`);
  });
});
