// Software updates in the real web view, against a feed served on
// loopback: the address setting, the check, the notice and banner, an
// install refused because the package is not signed with this build's key,
// and signed next versions that die at their first starts.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const os = require('os');
const { PROGRAM, startApp, startPlain, callCommand, inPage, screenshot, STATE_WAIT_MS } = require('../harness');
const { resizeWindow, ADMIN_PIN, seedAdmin, seedOperator, signIn, waitPage, pageValue, By } = require('../frame-helpers');

// An Ed25519 key in minisign's forms (key id "keyid-01" / "keyid-02").
function signingKey(id) {
  const { publicKey, privateKey } = crypto.generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  const keyId = Buffer.from(id);
  const b64 = (b) => Buffer.from(b).toString('base64');
  return {
    publicText: b64(`untrusted comment: minisign public key\n${b64(Buffer.concat([Buffer.from('Ed'), keyId, raw]))}\n`),
    signatureOf(data, trusted = 'timestamp:1765843200') {
      const sig = crypto.sign(null, data, privateKey);
      const global = crypto.sign(null, Buffer.concat([sig, Buffer.from(trusted)]), privateKey);
      return b64(`untrusted comment: sig\n${b64(Buffer.concat([Buffer.from('Ed'), keyId, sig]))}\n` +
        `trusted comment: ${trusted}\n${b64(global)}\n`);
    },
  };
}

// Eight lines of notes: the notice shows the first six, the dialog all.
const NOTES = 'Pix mais rápido\n\nNovo relatório <b>\nLinha 3\nLinha 4\nLinha 5\nLinha 6\nLinha 7\nLinha 8';

// Serves "/latest.json" (offering "version") and "/pkg".
async function startFeed(version, signature, pkg = Buffer.from('not really a program')) {
  const server = http.createServer((req, res) => {
    const port = server.address().port;
    if (req.url === '/latest.json') {
      res.setHeader('Content-Type', 'application/json');
      res.end(JSON.stringify({ version, notes: NOTES, pub_date: '2026-12-15T12:00:00Z',
        platforms: { 'linux-x86_64': { url: `http://127.0.0.1:${port}/pkg`, signature: signature(pkg) } } }));
    } else if (req.url === '/pkg') {
      res.end(pkg);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { server, url: `http://127.0.0.1:${server.address().port}/latest.json` };
}

const status = (driver) => pageValue(driver,
  "(() => { const s = document.querySelector('#upd_status'); return s ? [s.textContent, s.className] : null; })()");
const waitStatus = (driver, re) => waitPage(driver,
  `(() => { const s = document.querySelector('#upd_status'); return !!s && ${re}.test(s.textContent); })()`, 15000);
// The contrast ratio of the status line's text on what is behind it (its
// own background, else the dialog's).
const statusContrast = (driver) => pageValue(driver, `(() => {
  const rgb = (c) => c.match(/[\\d.]+/g).map(Number);
  const lum = ([r, g, b]) => [r, g, b].map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; })
    .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
  const s = document.querySelector('#upd_status');
  let back = getComputedStyle(s).backgroundColor;
  if (rgb(back)[3] === 0) back = getComputedStyle(document.querySelector('#modal .modal-box')).backgroundColor;
  const [a, b] = [lum(rgb(getComputedStyle(s).color)), lum(rgb(back))].sort((x, y) => y - x);
  return (a + 0.05) / (b + 0.05);
})()`);
const click = (driver, action) => driver.findElement(By.css(`#modal [data-action="${action}"]`)).click();

test('software updates', async (t) => {
  const key = signingKey('keyid-01');
  const other = signingKey('keyid-02');
  const feed = await startFeed('0.3.0', (pkg) => other.signatureOf(pkg));
  t.after(() => feed.server.close());
  const app = await startApp({ env: { PDV_UPDATE_PUBKEY: key.publicText, PDV_UPDATE_URL: '' } });
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  const dataDir = path.join(app.dataHome, 'com.tarvo.pdv');

  await t.test('without an address the dialog says so, and checking asks for one', async () => {
    assert.deepStrictEqual(await callCommand(driver, 'update_endpoint_fixed'), { ok: false });
    await inPage(driver, 'async () => { menuAction("a:updates"); return true; }');
    await waitPage(driver, "!!document.querySelector('#upd_status')");
    assert.deepStrictEqual(await status(driver), ['O endereço de atualizações ainda não foi configurado.', 'upd-status warn']);
    assert.match(await pageValue(driver, "document.querySelector('#modal').textContent"), /Versão instalada: 0\.2\.13/);
    await click(driver, 'updCheck');
    await waitStatus(driver, /Configure o endereço/);
    assert.deepStrictEqual(await status(driver), ['Configure o endereço de atualizações.', 'upd-status warn']);
  });

  await t.test('a refused address keeps the status as an error; a good one is saved', async () => {
    const field = await driver.findElement(By.css('#upd_endpoint'));
    await field.sendKeys('http://feed.example/latest.json');
    await click(driver, 'updSave');
    await waitStatus(driver, /https/);
    assert.deepStrictEqual(await status(driver),
      ['O endereço deve começar com https:// e não ter espaços.', 'upd-status err']);
    assert.ok(await statusContrast(driver) >= 4.5, 'the error line must be readable');
    await field.clear();
    await field.sendKeys(`  ${feed.url} `);
    await click(driver, 'updSave');
    await waitStatus(driver, /Endereço salvo/);
    assert.deepStrictEqual(JSON.parse(fs.readFileSync(path.join(dataDir, 'update-config.json'), 'utf8')),
      { endpoint: feed.url });
  });

  await t.test('"Verificar agora" shows the offered version, its notes and the install button', async () => {
    await click(driver, 'updCheck');
    await waitStatus(driver, /Nova versão/);
    assert.strictEqual((await status(driver))[0], 'Nova versão 0.3.0 disponível (instalada: 0.2.13).');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .upd-notes').innerHTML"),
      'Pix mais rápido<br>Novo relatório &lt;b&gt;<br>Linha 3<br>Linha 4<br>Linha 5<br>Linha 6<br>Linha 7<br>Linha 8');
    const buttons = await pageValue(driver, "[...document.querySelectorAll('#upd_actions button')].map((b) => b.textContent)");
    assert.deepStrictEqual(buttons, ['Agora não', 'Instalar e reiniciar']);
    await screenshot(driver, 'updates-found');
  });

  await t.test('a package signed with another key is refused after the backup; nothing is installed', async () => {
    const before = fs.statSync(PROGRAM);
    await click(driver, 'updInstall');
    await waitStatus(driver, /Falha/);
    assert.deepStrictEqual(await status(driver), ['Falha ao instalar a atualização: o pacote foi assinado com outra ' +
      'chave; nada foi instalado.', 'upd-status err']);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#upd_actions button').length"), 0);
    const backups = fs.readdirSync(path.join(dataDir, 'backups')).filter((n) => /^pre-update-0\.2\.13-\d{13}\.json$/.test(n));
    assert.strictEqual(backups.length, 1);
    const doc = JSON.parse(fs.readFileSync(path.join(dataDir, 'backups', backups[0]), 'utf8'));
    assert.match(doc.users[0].pinHash, /^\$argon2id\$/);
    const errors = await callCommand(driver, 'recent_errors');
    assert.strictEqual(errors.ok.filter((l) => /\tupdate\tFalha ao instalar a atualização: /.test(l)).length, 1);
    const after = fs.statSync(PROGRAM);
    assert.deepStrictEqual([after.size, after.mtimeMs, after.ino], [before.size, before.mtimeMs, before.ino]);
    await inPage(driver, 'async () => { closeModal(); return true; }');
  });

  await t.test('the quiet check brings the banner, the menu dot and the notice once', async () => {
    await inPage(driver, 'async () => { localStorage.removeItem("pdv-upd-seen"); go("dash"); await runUpdateCheck(); return true; }');
    await waitPage(driver, "!!document.querySelector('#upd_note')");
    assert.match(await pageValue(driver, "document.querySelector('#upd_note').textContent"),
      /Nova versão 0\.3\.0 disponível\. Atualize quando o caixa estiver fechado\./);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#topmenu .upd-dot')"), true);
    assert.match(await pageValue(driver, "document.querySelector('#modal').textContent"), /Nova versão 0\.3\.0/);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .upd-notes').innerHTML.split('<br>').length"), 6);
    await click(driver, 'updLater');
    await inPage(driver, 'async () => { await runUpdateCheck(); return true; }');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    await driver.findElement(By.css('#upd_note [data-action="upd-later"]')).click();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#upd_note')"), false);
  });

  await t.test('an operator sees no address, but can check', async () => {
    await seedOperator(driver, { id: 'op1', name: 'Bia', role: 'operador' }, '246813');
    await inPage(driver, 'async () => { await invoke("logout", {}); location.reload(); return true; }');
    await waitPage(driver, "!!document.querySelector('.login-box')");
    await waitPage(driver, "!!document.querySelector('#login_user')");
    await driver.executeScript("document.querySelector('#login_user').value = 'op1';");
    await driver.findElement(By.css('#login_pin')).sendKeys('246813');
    await driver.findElement(By.css('.login-box [data-action="enter"]')).click();
    await waitPage(driver, "!!currentUser && currentUser.id === 'op1'");
    await inPage(driver, 'async () => { closeModal(); await showUpdates(); return true; }');
    assert.deepStrictEqual(await status(driver), ['O endereço de atualizações ainda não foi configurado.', 'upd-status warn']);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#upd_endpoint')"), false);
    await click(driver, 'updCheck');
    await waitStatus(driver, /Nova versão/);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#upd_actions [data-action=\"updInstall\"]').length"), 0);
    assert.deepStrictEqual(await callCommand(driver, 'update_install'), { err: 'Sem permissão para esta operação.' });
  });
});

test('a built-in address cannot be changed', async (t) => {
  const key = signingKey('keyid-01');
  const feed = await startFeed('0.2.13', (pkg) => key.signatureOf(pkg));
  t.after(() => feed.server.close());
  const app = await startApp({ env: { PDV_UPDATE_PUBKEY: key.publicText, PDV_UPDATE_URL: feed.url } });
  t.after(() => app.stop());
  const { driver } = app;
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);
  assert.deepStrictEqual(await callCommand(driver, 'update_endpoint_fixed'), { ok: true });
  assert.deepStrictEqual(await callCommand(driver, 'update_config_set', { endpoint: '' }),
    { err: 'O endereço das atualizações vem embutido neste aplicativo e não pode ser alterado.' });
  await inPage(driver, 'async () => { await showUpdates(true); return true; }');
  await waitStatus(driver, /mais recente/);
  assert.deepStrictEqual(await status(driver), ['Você está na versão mais recente (0.2.13).', 'upd-status']);
  assert.strictEqual(await pageValue(driver, "!!document.querySelector('#upd_endpoint')"), false);
});

// The processes running the program file at "file".
function runningFrom(file) {
  return fs.readdirSync('/proc').filter((pid) => /^\d+$/.test(pid)).filter((pid) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, '') === file;
    } catch {
      return false;
    }
  });
}

async function until(check, what, ms = STATE_WAIT_MS) {
  for (const end = Date.now() + ms; !check();) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 200));
  }
}

// A copy of the test program to update, beside its page extension: its
// folder, its path and its bytes. Its next version is the same program
// with a mark at its end: it says 0.3.0 and fails as "fault" says.
function programCopy(t) {
  const bin = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-upd-bin-'));
  const program = path.join(bin, 'pdv-tarvo-test');
  t.after(() => {
    for (const pid of runningFrom(program)) process.kill(Number(pid), 'SIGKILL');
    fs.rmSync(bin, { recursive: true, force: true });
  });
  fs.copyFileSync(PROGRAM, program);
  fs.chmodSync(program, 0o755);
  fs.symlinkSync(path.join(path.dirname(PROGRAM), 'web-extensions'), path.join(bin, 'web-extensions'));
  return { bin, program, old: fs.readFileSync(program) };
}
const nextVersion = (old, fault) => Buffer.concat([old, Buffer.from(`\0pdv-tarvo-test next 0.3.0 ${fault}\0`)]);

// The old program, driven, signed in as an administrator, with a feed
// offering "next" signed with the build's key.
async function oldProgramOffering(t, copy, next, env = {}) {
  const key = signingKey('keyid-01');
  const feed = await startFeed('0.3.0', (pkg) => key.signatureOf(pkg, 'version:0.3.0 platform:linux-x86_64'), next);
  t.after(() => feed.server.close());
  const feedEnv = { PDV_UPDATE_PUBKEY: key.publicText, PDV_UPDATE_URL: feed.url };
  const app = await startApp({ program: copy.program, env: { ...feedEnv, ...env } });
  t.after(() => app.stop());
  const dataDir = path.join(app.dataHome, 'com.tarvo.pdv');
  const admin = await seedAdmin(app.driver);
  await signIn(app.driver, admin.id, ADMIN_PIN);
  return { app, feedEnv, admin, dataDir, marker: path.join(dataDir, 'update-start.json') };
}

const markerState = (marker) => (fs.existsSync(marker) ? JSON.parse(fs.readFileSync(marker, 'utf8')) : {});
const updateLines = async (driver, re) => (await callCommand(driver, 'recent_errors')).ok.filter((l) => re.test(l));
const PUT_BACK = 'A atualização para a versão 0.3.0 não abriu e foi desfeita: o programa voltou para a versão 0.2.13.';

// The next start after a put back: the previous program, its store opens
// (an administrator signs in) and its window says what happened.
async function previousStartsAndSaysSo(t, copy, old, admin) {
  const again = await startApp({ program: copy.program, env: old.feedEnv, dataHome: old.app.dataHome });
  t.after(() => again.stop());
  await waitPage(again.driver, "!!document.querySelector('#upd_start_notice')");
  assert.strictEqual(await pageValue(again.driver, "document.querySelector('#upd_start_notice').textContent"), PUT_BACK);
  assert.ok(fs.readFileSync(copy.program).equals(copy.old), 'the previous program is back');
  assert.deepStrictEqual(fs.readdirSync(copy.bin).sort(), ['pdv-tarvo-test', 'web-extensions']);
  assert.strictEqual(fs.existsSync(old.marker), false);
  await inPage(again.driver, 'async () => { closeModal(); return true; }');
  await signIn(again.driver, admin.id, ADMIN_PIN);
  return again;
}

// The old program starts the new one and watches its first start: one that
// dies before its window is up with the store open (a crash before any
// watch code of its own, a crash in it, a set-up that refuses the store)
// is undone by the old program at once.
const DIES_FIRST = [
  { fault: 'crash-at-start', why: /fechou antes de abrir a janela \(sinal 6\)/ },
  { fault: 'none', env: { PDV_TEST_CRASH_FIRST_START: '1' }, why: /fechou antes de abrir a janela \(sinal 6\)/ },
  { fault: 'refuse-store', why: /fechou antes de abrir a janela \(código 1\)/ },
];
for (const c of DIES_FIRST) {
  test(`a signed next version that dies at its first start (${c.fault}${c.env ? ', crash in the watch' : ''}) is undone at once`, async (t) => {
    const copy = programCopy(t);
    const next = nextVersion(copy.old, c.fault);
    const old = await oldProgramOffering(t, copy, next, c.env);
    if (c.fault === 'crash-at-start') {
      await t.test('two installs at once: one answers that the other is under way', async () => {
        const answer = await inPage(old.app.driver, `async () => {
          const one = () => invoke('update_install', {}).then((v) => ({ ok: v }), (e) => ({ err: String(e) }));
          return Promise.race([one(), one()]);
        }`);
        assert.deepStrictEqual(answer, { ok: { err: 'Uma atualização já está sendo instalada. Aguarde: o aplicativo vai ' +
          'reiniciar sozinho.' } });
      });
    } else {
      await inPage(old.app.driver, "async () => { invoke('update_install', {}).catch(() => {}); return true; }");
    }
    await t.test('the old program puts itself back when the new one dies', async () => {
      await until(() => markerState(old.marker).state === 'put-back' && fs.readFileSync(copy.program).equals(copy.old),
        'the previous program back at the path');
      assert.deepStrictEqual(fs.readdirSync(copy.bin).sort(), ['pdv-tarvo-test', 'web-extensions']);
      assert.strictEqual(runningFrom(copy.program).length, 1, 'the previous program is starting');
      const backups = fs.readdirSync(path.join(old.dataDir, 'backups')).filter((n) => /^pre-update-0\.2\.13-\d+\.json$/.test(n));
      assert.strictEqual(backups.length, 1, 'one pre-update backup');
      await old.app.stop();
    });
    await t.test('the next window says so, and the store opens', async () => {
      const again = await previousStartsAndSaysSo(t, copy, old, old.admin);
      assert.strictEqual((await updateLines(again.driver, /\tupdate\tA nova versão não iniciou \(a nova versão fechou/))
        .filter((l) => c.why.test(l)).length, 1);
    });
  });
}

// A version that brings its window up and dies 3 s later used to stay:
// the old program leaves once the window is up, the version gets one
// more start, and the second death in a row puts the previous one back.
test('a signed next version that dies after its window is up, twice, is undone at the next start', async (t) => {
  const copy = programCopy(t);
  const next = nextVersion(copy.old, 'crash-after-window');
  const old = await oldProgramOffering(t, copy, next);
  await inPage(old.app.driver, "async () => { invoke('update_install', {}).catch(() => {}); return true; }");

  await t.test('the first start draws its window, the old program leaves, and it dies', async () => {
    await until(() => markerState(old.marker).state === 'shown', 'the window of the first start');
    await until(() => runningFrom(copy.program).length === 0, 'the crash after the window');
    assert.ok(fs.readFileSync(copy.program).equals(next), 'the new version is in place');
    assert.strictEqual(markerState(old.marker).state, 'shown');
    await old.app.stop();
  });

  await t.test('the second start is watched again and dies the same way', async () => {
    const second = startPlain({ program: copy.program, env: old.feedEnv, dataHome: old.app.dataHome });
    assert.strictEqual(await second.exited, 'SIGABRT');
    assert.ok(fs.readFileSync(copy.program).equals(next), 'still the new version');
    assert.deepStrictEqual([markerState(old.marker).state, markerState(old.marker).failures], ['shown', 1]);
  });

  await t.test('the third start runs the previous program, and its window says so', async () => {
    const again = await previousStartsAndSaysSo(t, copy, old, old.admin);
    assert.strictEqual((await updateLines(again.driver, /\tupdate\tA atualização para a versão 0\.3\.0 não abriu/)).length, 1);
  });
});
