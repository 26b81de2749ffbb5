// Error reports from the real web view to a report service on loopback: the
// page's stack frames keep their function names and no report names the
// shop's user; and "Testar envio" shows that it is trying while the service
// does not answer.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { startApp, callCommand, inPage } = require('../harness');
const { resizeWindow, ADMIN_PIN, seedAdmin, signIn, waitPage, pageValue, By } = require('../frame-helpers');

// A report service that keeps what it gets; with "hang" it never answers.
async function startService(hang) {
  const bodies = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      bodies.push({ path: req.url, body });
      if (!hang) res.end('{}');
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, bodies, url: `http://127.0.0.1:${server.address().port}/functions/v1` };
}

// A shop whose computer user is "mariasouza", its data folder under her home.
async function startShop(t, serviceUrl) {
  const home = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-e2e-')), 'home', 'mariasouza');
  const dataHome = path.join(home, '.local', 'share');
  fs.mkdirSync(dataHome, { recursive: true });
  const app = await startApp({ dataHome,
    env: { HOME: home, USER: 'mariasouza', LOGNAME: 'mariasouza', PDV_REPORT_URL: serviceUrl } });
  t.after(() => app.stop());
  await resizeWindow(app.driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(app.driver);
  await signIn(app.driver, admin.id, ADMIN_PIN);
  return { app, driver: app.driver, dataDir: path.join(dataHome, 'com.tarvo.pdv') };
}

test('a report keeps the function names of the page and no user name', async (t) => {
  const service = await startService(false);
  t.after(() => service.server.close());
  const { driver, dataDir } = await startShop(t, service.url);

  // A failure deep in named functions of the page, left unhandled.
  await inPage(driver, `async () => {
    async function conferirGaveta() { throw new Error('gaveta travada'); }
    async function fecharCaixaDoDia() { await conferirGaveta(); }
    // The page's own listener has sent it once this later one runs.
    const rejected = new Promise((r) => window.addEventListener('unhandledrejection', r, { once: true }));
    fecharCaixaDoDia();
    await rejected;
    return true;
  }`);
  // A host failure text naming the data folder, as the save bridge reports it.
  await callCommand(driver, 'log_client_error',
    { kind: 'save', message: `Não foi possível gravar ${path.join(dataDir, 'pdv-tarvo.db')}: disco cheio` });
  const sent = await callCommand(driver, 'error_report_flush');
  assert.deepStrictEqual(sent, { ok: 2 });

  assert.strictEqual(service.bodies.length, 1);
  assert.strictEqual(service.bodies[0].path, '/functions/v1/report-error');
  const body = service.bodies[0].body;
  assert.doesNotMatch(body, /mariasouza/);
  const items = JSON.parse(body).items;
  const page = items.find((i) => i.kind === 'promise');
  assert.match(page.msg, /gaveta travada/);
  assert.match(page.msg, /conferirGaveta@/);
  assert.match(page.msg, /fecharCaixaDoDia@/);
  const host = items.find((i) => i.kind === 'save');
  assert.strictEqual(host.msg, 'Não foi possível gravar <dados>/pdv-tarvo.db: disco cheio');
});

test('"Testar envio" shows that it is trying while the service does not answer', async (t) => {
  const service = await startService(true);
  t.after(() => {
    service.server.closeAllConnections();
    service.server.close();
  });
  const { driver } = await startShop(t, service.url);
  await inPage(driver, 'async () => { await showDiagnostics(); return true; }');
  await waitPage(driver, "!!document.querySelector('#modal [data-action=\"diagTest\"]')");
  await driver.findElement(By.css('#modal [data-action="diagTest"]')).click();
  const button = "document.querySelector('#modal [data-action=\"diagTest\"]')";
  await waitPage(driver, `${button}.disabled`);
  assert.strictEqual(await pageValue(driver, `${button}.textContent`), 'Enviando…');
  await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].some((e) => /Não foi possível enviar agora/.test(e.textContent))");
  assert.strictEqual(await pageValue(driver, `${button}.disabled`), false);
  assert.strictEqual(await pageValue(driver, `${button}.textContent`), 'Testar envio');
});
