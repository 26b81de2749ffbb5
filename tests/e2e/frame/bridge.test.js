// The page-to-host bridge in the real web view: command calls, their
// errors, what only strings may cross, and the scheme's answers.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const { PNG } = require('pngjs');
const { startApp, callCommand, inPage, screenshot, STATE_WAIT_MS } = require('../harness');

test('page bridge', async (t) => {
  const app = await startApp({ env: { PDV_BENCH: '1' } });
  const { driver } = app;
  t.after(() => app.stop());

  await t.test('a command resolves with its value', async () => {
    assert.deepStrictEqual(await callCommand(driver, 'app_info'),
      { ok: { name: 'PDV Tarvo', version: '0.2.13' } });
    assert.deepStrictEqual(await callCommand(driver, 'session_user'), { ok: null });
  });

  await t.test('errors reject with the host text itself', async () => {
    const cases = [
      ['foo', {}, 'Command foo not found'],
      ['save_db', { Json: '{}' },
        'invalid args `json` for command `save_db`: command save_db missing required key json'],
      ['save_db', { json: 5 },
        'invalid args `json` for command `save_db`: invalid type: integer `5`, expected a string'],
    ];
    for (const [name, args, want] of cases) {
      assert.deepStrictEqual(await callCommand(driver, name, args), { err: want }, name);
    }
  });

  await t.test('a large document crosses whole, every character kept', async () => {
    const r = await inPage(driver, `async () => {
      const u = await pdvHost.invoke('bootstrap_admin', { name: 'Dona', pin: '482613' });
      // Also the characters a one-byte reading could change: C1 controls,
      // the first Latin-1 ones and the euro sign of windows-1252.
      const odd = 'aspas \\" barra \\\\ nova\\nlinha \\u0000 nulo ção 😀 \\u2028 \\u0080\\u0085\\u009f \\u00a0ÿ €';
      const doc = { settings: { storeName: odd }, users: [{ id: u.id, name: u.name, role: u.role }],
        products: Array.from({ length: 20000 }, (_, i) => ({ id: 'p' + i, name: 'Cerveja ção ' + i + odd })) };
      await pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
      // The stored document comes back as the value its text stands for,
      // read once on the page's side.
      const first = await pdvHost.invoke('load_db');
      const back = first;
      const bad = await pdvHost.invoke('save_db', { json: '{"a":' }).then(() => 'saved', (e) => e);
      doc.products[7].name = 'metade \\ud800 de um par';
      const lone = await pdvHost.invoke('save_db', { json: JSON.stringify(doc) }).then(() => 'saved', (e) => e);
      const after = await pdvHost.invoke('load_db');
      const others = (d) => JSON.stringify(d.products.filter((_, i) => i !== 7));
      return { kind: Object.prototype.toString.call(first), same: others(back) === others(after) && back.settings.storeName === odd &&
        back.products[7].name === 'Cerveja ção 7' + odd, bad, lone, mended: after.products[7].name };
    }`);
    assert.strictEqual(r.ok.same, true, JSON.stringify(r));
    assert.strictEqual(r.ok.kind, '[object Object]');
    assert.match(r.ok.bad, /^JSON inválido: /);
    // Half of a pair alone no longer blocks the save: it is stored as U+FFFD.
    assert.strictEqual(r.ok.lone, 'saved');
    assert.strictEqual(r.ok.mended, 'metade \ufffd de um par');
    // The long well-formed text went as a sealed memory file.
    assert.match(app.output.text, /invoke save_db \(main, sealed text\)/);
  });

  await t.test('a long text sent in pieces keeps a character cut at a piece\'s end', async () => {
    const r = await inPage(driver, `async () => {
      const doc = await pdvHost.invoke('load_db');
      const PIECE = 1048576;
      const named = (name) => JSON.stringify({ ...doc, products: [{ id: 'p0', name }] });
      const start = named('').indexOf('"name":"') + 8;
      // An emoji's first half falls on the last unit of the first piece,
      // and another's on the last of the second, which starts one unit
      // early since the first piece ends before the pair.
      const name = 'x'.repeat(PIECE - 1 - start) + '🍺' + 'y'.repeat(PIECE - 3) + '😀ção';
      const json = named(name);
      if (json.charCodeAt(PIECE - 1) !== 0xd83c || json.charCodeAt(2 * PIECE - 2) !== 0xd83d) return 'misplaced';
      await pdvHost.invoke('save_db', { json });
      const back = await pdvHost.invoke('load_db');
      return back.products[0].name === name;
    }`);
    assert.strictEqual(r.ok, true, JSON.stringify(r));
  });

  await t.test('long texts as sealed files: errors, order and the hidden sender', async () => {
    const r = await inPage(driver, `async () => {
      const long = 'x'.repeat(70000);
      const fail = (p) => p.then((v) => ['ok', v], (e) => ['err', e]);
      const out = { sender: typeof window.__pdvSendText };
      out.unknown = await fail(pdvHost.invoke('foo', { json: long }));
      out.broken = await fail(pdvHost.invoke('save_db', { json: '{"a":' + long }));
      out.wrongKey = await fail(pdvHost.invoke('save_db', { Json: long }));
      out.echo = await fail(pdvHost.invoke('bench_transfer', { json: long }));
      // A save sent as a file, then a load without waiting: the load sees
      // the save.
      const doc = await pdvHost.invoke('load_db');
      doc.settings.storeName = 'Adega ' + long;
      const saving = pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
      const loading = pdvHost.invoke('load_db');
      await saving;
      out.seen = (await loading).settings.storeName === doc.settings.storeName;
      return out;
    }`);
    assert.deepStrictEqual(r.ok, {
      sender: 'undefined',
      unknown: ['err', 'Command foo not found'],
      broken: ['err', r.ok.broken[1]],
      wrongKey: ['err', 'invalid args `json` for command `save_db`: command save_db missing required key json'],
      echo: ['ok', null],
      seen: true,
    });
    assert.match(r.ok.broken[1], /^JSON inválido: /);
  });

  await t.test('without the page extension long texts still cross', async () => {
    const plain = await startApp({ env: { PDV_NO_PAGE_EXTENSION: '1' } });
    try {
      const r = await inPage(plain.driver, `async () => {
        const u = await pdvHost.invoke('bootstrap_admin', { name: 'Dona', pin: '482613' });
        const doc = { settings: { storeName: 'ção '.repeat(30000) }, users: [{ id: u.id, name: u.name, role: u.role }] };
        await pdvHost.invoke('save_db', { json: JSON.stringify(doc) });
        return JSON.parse(await pdvHost.invoke('load_db')).settings.storeName === doc.settings.storeName;
      }`);
      assert.deepStrictEqual(r, { ok: true });
      assert.match(plain.output.text, /page extension off/);
      assert.match(plain.output.text, /invoke save_db \(main\)/);
      assert.doesNotMatch(plain.output.text, /sealed text/);
    } finally {
      await plain.stop();
    }
  });

  await t.test('only strings cross the channel', async () => {
    const r = await inPage(driver, `async () => {
      const h = window.webkit.messageHandlers.pdv;
      const out = [];
      for (const v of [new ArrayBuffer(8), new Uint8Array([1, 2, 3]), { op: 'invoke' }, 7]) {
        out.push(await h.postMessage(v).then(() => 'resolved', (e) => String(e && e.message || e)));
      }
      return out;
    }`);
    assert.strictEqual(r.ok.length, 4);
    for (const text of r.ok) assert.match(text, /só texto atravessa o canal/);
  });

  await t.test('a Blob POSTed to our scheme is refused and the host lives on', async () => {
    const r = await inPage(driver, `async () => {
      const res = await fetch('pdv://app/index.html', { method: 'POST', body: new Blob(['1234567']) });
      return res.status;
    }`);
    assert.deepStrictEqual(r, { ok: 405 });
    assert.deepStrictEqual(await callCommand(driver, 'app_info'),
      { ok: { name: 'PDV Tarvo', version: '0.2.13' } });
  });

  await t.test('files come with their types; HTML with the policy header', async () => {
    const r = await inPage(driver, `async () => {
      const out = {};
      for (const p of ['/index.html', '/app.js', '/cliente.html', '/nada.txt']) {
        const res = await fetch('pdv://app' + p);
        out[p] = [res.status, res.headers.get('content-type'), res.headers.get('content-security-policy')];
      }
      return out;
    }`);
    const [status, type, csp] = r.ok['/index.html'];
    assert.strictEqual(status, 200);
    assert.strictEqual(type, 'text/html; charset=utf-8');
    assert.match(csp, /^default-src 'self'; script-src 'self'( 'sha256-[A-Za-z0-9+/]+=*'){2}; style-src 'self' 'unsafe-inline'; font-src 'self'; img-src 'self' data:; connect-src 'self' ipc: http:\/\/ipc\.localhost; object-src 'none'; base-uri 'self'; form-action 'self'; frame-ancestors 'none'$/);
    assert.deepStrictEqual(r.ok['/app.js'], [200, 'text/javascript; charset=utf-8', null]);
    assert.strictEqual(r.ok['/cliente.html'][0], 200);
    assert.strictEqual(r.ok['/nada.txt'][0], 404);
  });

  await t.test('events reach the listeners of the window', async () => {
    const r = await inPage(driver, `async () => {
      const got = [];
      // Events come in the order they were sent: once "pong" is in, a
      // "ping" sent before it would be in too.
      const heard = (name) => new Promise((res) => { pdvHost.listen(name, res); });
      const unlisten = await pdvHost.listen('ping', (e) => got.push(e));
      const first = heard('pong');
      await pdvHost.emit('ping', { n: 1, t: 'ção' });
      await pdvHost.emit('pong', {});
      await first;
      await unlisten();
      const second = heard('pong2');
      await pdvHost.emit('ping', { n: 2 });
      await pdvHost.emit('pong2', {});
      await second;
      return got;
    }`);
    assert.deepStrictEqual(r, { ok: [{ event: 'ping', payload: { n: 1, t: 'ção' } }] });
  });

  await t.test('pdvHost is frozen and labelled', async () => {
    const r = await inPage(driver, `async () => {
      try { window.pdvHost = null; } catch (e) { /* strict pages throw */ }
      return [pdvHost.label, Object.isFrozen(pdvHost), Object.isFrozen(pdvHost.window)];
    }`);
    assert.deepStrictEqual(r, { ok: ['main', true, true] });
  });

  await t.test('the window opens at 1280x800 and keeps 960x600 at least', async () => {
    const size = await driver.executeScript('return [innerWidth, innerHeight]');
    assert.deepStrictEqual(size, [1280, 800]);
    await driver.manage().window().setRect({ width: 400, height: 300 });
    // The window answers the request by keeping its least size.
    await driver.wait(() => driver.executeScript('return innerWidth < 1280 || innerHeight < 800'), STATE_WAIT_MS);
    const small = await driver.executeScript('return [innerWidth, innerHeight]');
    assert.ok(small[0] >= 960 && small[1] >= 600, JSON.stringify(small));
  });

  await t.test('the page is rendered (screenshot)', async () => {
    const file = await screenshot(driver, 'main-window');
    const png = PNG.sync.read(fs.readFileSync(file));
    const first = png.data.readUInt32BE(0);
    let differing = 0;
    for (let i = 0; i < png.data.length; i += 4) if (png.data.readUInt32BE(i) !== first) differing++;
    assert.ok(png.width >= 960 && differing > 50, `${png.width}x${png.height}, ${differing} pixels`);
  });
});
