// The pages' security policy and navigation rules in the real web view.
// An outside address is stood in for by a loopback server, which must see
// no request at all.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const http = require('http');
const { startApp, inPage } = require('../harness');

function loopbackServer() {
  return new Promise((resolve) => {
    const hits = [];
    const srv = http.createServer((req, res) => {
      hits.push(req.url);
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.end('window.__outside = 1;');
    });
    srv.listen(0, '127.0.0.1', () => resolve({ srv, hits, base: `http://127.0.0.1:${srv.address().port}` }));
  });
}

test('security policy and navigation', async (t) => {
  const outside = await loopbackServer();
  const app = await startApp();
  const { driver } = app;
  t.after(async () => { await app.stop(); outside.srv.close(); });

  await t.test('an inline script does not run', async () => {
    const r = await inPage(driver, `async () => {
      const seen = [];
      const reported = new Promise((res) => document.addEventListener('securitypolicyviolation', (e) => {
        seen.push(e.violatedDirective);
        res();
      }));
      const s = document.createElement('script');
      s.textContent = 'window.__inline = 1';
      document.body.appendChild(s);
      await reported;
      return [window.__inline === undefined, seen];
    }`);
    assert.deepStrictEqual(r, { ok: [true, ['script-src-elem']] });
  });

  await t.test('outside scripts, styles, images and connections are blocked', async () => {
    const r = await inPage(driver, `async () => {
      const base = ${JSON.stringify(outside.base)};
      const seen = [];
      const wanted = ['connect-src', 'img-src', 'script-src-elem', 'style-src-elem'];
      let allSeen;
      const reported = new Promise((res) => { allSeen = res; });
      document.addEventListener('securitypolicyviolation', (e) => {
        seen.push(e.violatedDirective);
        if (wanted.every((d) => seen.includes(d))) allSeen();
      });
      const fetched = await fetch(base + '/f').then(() => 'loaded', () => 'blocked');
      const s = document.createElement('script');
      s.src = base + '/s.js';
      document.head.appendChild(s);
      const l = document.createElement('link');
      l.rel = 'stylesheet';
      l.href = base + '/c.css';
      document.head.appendChild(l);
      const i = new Image();
      i.src = base + '/i.png';
      await reported;
      return [fetched, window.__outside === undefined, seen.sort()];
    }`);
    assert.deepStrictEqual(r.ok.slice(0, 2), ['blocked', true]);
    for (const d of ['connect-src', 'img-src', 'script-src-elem', 'style-src-elem']) {
      assert.ok(r.ok[2].includes(d), `${d} in ${r.ok[2]}`);
    }
    assert.deepStrictEqual(outside.hits, []);
  });

  await t.test('navigation away from our origin and new windows are refused', async () => {
    const opened = await driver.executeScript(`return window.open(${JSON.stringify(outside.base + '/w')}) === null`);
    assert.strictEqual(opened, true);
    await driver.executeScript(`location.href = ${JSON.stringify(outside.base + '/n')}`);
    await app.output.waitFor(/navigation refused http:\/\/127\.0\.0\.1:\d+\/n/);
    assert.match(await driver.executeScript('return location.href'), /^pdv:\/\/app\//);
    assert.deepStrictEqual(outside.hits, []);
    assert.match(app.output.text, /navigation refused http:\/\/127\.0\.0\.1/);
  });
});
