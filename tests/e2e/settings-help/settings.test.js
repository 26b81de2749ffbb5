// The settings screen in the real web view: the shop's options as stored,
// the printer list from a loopback print scheduler, the drawer test, the
// recovery key, payment methods, role permissions and the backup section,
// as an administrator and as a manager.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startApp, inPage, callCommand, screenshot, STATE_WAIT_MS } = require('../harness');
const { parsePix } = require('pix-utils');
const { fakePrintServer } = require('../cash/fake-print-server');
const { resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, seedOperator, navKeys, By,
  storedDoc: stored, typeInto, dropToasts: clearToasts } = require('../frame-helpers');

const OP_PIN = '135790';
const GER_PIN = '975310';

// Toasts and the status bar sit over the bottom of the screen: the toasts
// go first, and the element is brought to the middle.
async function click(driver, css) {
  await inPage(driver, 'async () => { clearToasts(); }');
  const el = await driver.findElement(By.css(css));
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", el);
  await el.click();
}

async function setChecked(driver, css, on) {
  const el = await driver.findElement(By.css(css));
  if ((await el.isSelected()) !== on) await el.click();
}

// Waits for a toast with exactly "text" and says whether it is an error one.
async function toastSeen(driver, text) {
  return waitPage(driver, `(() => { const e = [...document.querySelectorAll('#toast .toast')]
    .find((x) => x.textContent === ${JSON.stringify(text)}); return e ? (e.classList.contains('err') ? 'err' : 'ok') : ''; })()`);
}

async function openSettings(driver) {
  await inPage(driver, "async () => { go('settings'); }");
  await waitPage(driver, "view === 'settings' && !!document.querySelector('.settings-screen')");
}

const present = (driver, ids) => pageValue(driver, `${JSON.stringify(ids)}.filter((id) => !!document.getElementById(id))`);
const buttonTexts = (driver, css) => pageValue(driver,
  `[...document.querySelectorAll(${JSON.stringify(css)})].map((b) => b.textContent)`);
const SECTIONS = ['sec_printer', 'sec_drawer', 'sec_rk', 'sec_pm', 'sec_perm', 'sec_ext', 'sec_backup'];

async function switchUser(driver, id, pin) {
  await inPage(driver, 'async () => { await logout(); }');
  await signIn(driver, id, pin);
}

test('settings screen', async (t) => {
  const cups = await fakePrintServer(['Termica80', 'Laser']);
  t.after(() => cups.close());
  const app = await startApp({ env: { CUPS_SERVER: cups.server } });
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, { width: 1280, height: 900 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
  await seedOperator(driver, { id: 'g1', name: 'Gil', role: 'gerente', commissionPct: 0 }, GER_PIN);

  await t.test('an administrator sees every section and the backup buttons', async () => {
    await openSettings(driver);
    assert.deepStrictEqual(await present(driver, SECTIONS), SECTIONS);
    assert.deepStrictEqual(await buttonTexts(driver, '#sec_backup + .card .set-buttons button'),
      ['Exportar backup', 'Importar backup', 'Apagar tudo']);
    // Where the data are, in the shop's words, not the program's.
    assert.strictEqual(await pageValue(driver, "document.querySelector('#sec_backup + .card p.muted').textContent"),
      'Os dados da loja ficam guardados neste computador. Faça backup com frequência.');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#s_file').type"), 'file');
    await waitPage(driver, "document.querySelector('#ext_status').textContent === " +
      "'Não configurada: os backups ficam só neste computador.'");
    assert.deepStrictEqual(await buttonTexts(driver, '#ext_btns button'), []);
    await screenshot(driver, 'settings-admin');
  });

  await t.test('shop options: each check stops the save, then every value is stored', async () => {
    await openSettings(driver);
    await typeInto(driver, '#s_disc_g', '101');
    await typeInto(driver, '#s_name', 'Loja Nova');
    await clearToasts(driver);
    await click(driver, '[data-action="saveSettings"]');
    assert.strictEqual(await toastSeen(driver, 'Limite de desconto: informe de 0 a 100.'), 'err');
    assert.strictEqual(await pageValue(driver, 'db.settings.storeName'), 'Adega Teste');
    assert.strictEqual(await pageValue(driver, "'discountLimits' in db.settings"), false);

    await typeInto(driver, '#s_disc_g', '30');
    await typeInto(driver, '#s_disc_o', '7,5');
    await typeInto(driver, '#s_idle', '300');
    await click(driver, '[data-action="saveSettings"]');
    assert.strictEqual(await toastSeen(driver, 'Bloqueio por inatividade: informe de 0 a 240 minutos.'), 'err');
    assert.deepStrictEqual(await pageValue(driver, 'db.settings.discountLimits'), { gerente: 30, operador: 7.5 });
    assert.strictEqual(await pageValue(driver, 'db.settings.storeName'), 'Adega Teste');

    await typeInto(driver, '#s_idle', '20');
    await typeInto(driver, '#s_pix_key', '123.456.789-00');
    await click(driver, '[data-action="saveSettings"]');
    assert.strictEqual(await toastSeen(driver, 'Esse número não é um CPF válido. Se for o seu telefone, digite com ' +
      '+55 e o DDD, por exemplo +5511999998888.'), 'err');

    await clearToasts(driver);
    await typeInto(driver, '#s_pix_key', 'Loja@Exemplo.com');
    await typeInto(driver, '#s_pix_name', 'Adega São João');
    await typeInto(driver, '#s_name', '   ');
    await typeInto(driver, '#s_svc_pct', '12,5');
    await typeInto(driver, '#s_tables', '75');
    await typeInto(driver, '#s_goal', '150000');
    await typeInto(driver, '#s_min_margin', '95');
    await setChecked(driver, '#s_neg', true);
    await setChecked(driver, '#s_blind', true);
    await setChecked(driver, '#s_autob', false);
    await click(driver, '[data-action="saveSettings"]');
    assert.strictEqual(await toastSeen(driver, 'Ajustes salvos.'), 'ok');
    const s = (await stored(driver)).settings;
    assert.deepStrictEqual(
      [s.storeName, s.servicePct, s.tablesCount, s.dailyGoal, s.minMargin, s.pixKey, s.pixName, s.pixCity,
        s.allowNegativeStock, s.blindClose, s.autoBackup, s.discountLimits, s.idleLockMinutes],
      ['Minha Tarvo', 12.5, 60, 150000, '', 'loja@exemplo.com', 'ADEGA SAO JOAO', '', true, true, false,
        { gerente: 30, operador: 7.5 }, 20]);
    assert.strictEqual(await pageValue(driver, 'db.auditLog[0].action'), 'Alterou os ajustes');

    await openSettings(driver);
    assert.deepStrictEqual(await pageValue(driver, "['s_name', 's_svc_pct', 's_tables', 's_goal', 's_min_margin', " +
      "'s_disc_o', 's_idle'].map((id) => document.getElementById(id).value)"),
    ['Minha Tarvo', '12,5', '60', '1500,00', '', '7,5', '20']);
    assert.strictEqual(await pageValue(driver, "document.getElementById('s_min_margin').placeholder"), 'padrão 15');
  });

  // 11987650034 passes the CPF check and is also a mobile in São Paulo:
  // typed without "+55" the shop is asked which it is, and the payment code
  // the page builds carries the key chosen, in the form the Pix rules use.
  await t.test('Pix key: a number that is a CPF and a mobile is asked; the code carries the answer', async () => {
    const payloadKey = async () => parsePix(await pageValue(driver, 'pixPayload(shopPixConfig(), 1250)')).pixKey;
    const asked = "!!document.querySelector('#modal:not(.hidden) [data-pix-kind]')";
    const answer = async (kind) => {
      await waitPage(driver, asked);
      assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"),
        'Chave Pix: CPF ou celular?');
      await click(driver, `#modal [data-pix-kind="${kind}"]`);
    };
    // Each save of the settings writes one audit entry: waiting for it does
    // not depend on catching a toast on a busy machine.
    const saves = () => pageValue(driver, "db.auditLog.filter((a) => a.action === 'Alterou os ajustes').length");
    const savedAfter = (n) => waitPage(driver, `db.auditLog.filter((a) => a.action === 'Alterou os ajustes').length > ${n}`);
    await openSettings(driver);
    const keyBefore = await pageValue(driver, 'db.settings.pixKey');
    let n = await saves();
    await typeInto(driver, '#s_pix_key', '11 98765-0034');
    await click(driver, '[data-action="saveSettings"]');
    await waitPage(driver, asked);
    assert.strictEqual(await pageValue(driver, 'db.settings.pixKey'), keyBefore, 'nothing taken before the answer');
    assert.strictEqual(await saves(), n);
    await answer('telefone');
    await savedAfter(n);
    assert.strictEqual((await stored(driver)).settings.pixKey, '+5511987650034');
    assert.strictEqual(await payloadKey(), '+5511987650034');

    // Parentheses only ever write a phone: stored with +55, nothing asked.
    await openSettings(driver);
    n = await saves();
    await typeInto(driver, '#s_pix_key', '(21) 99876-5432');
    await click(driver, '[data-action="saveSettings"]');
    await savedAfter(n);
    assert.strictEqual(await pageValue(driver, asked), false);
    assert.strictEqual((await stored(driver)).settings.pixKey, '+5521998765432');

    // Answered CPF: kept as its digits, shown again as a CPF, and a second
    // save does not ask again.
    await openSettings(driver);
    n = await saves();
    await typeInto(driver, '#s_pix_key', '11987650034');
    await click(driver, '[data-action="saveSettings"]');
    await answer('cpf');
    await savedAfter(n);
    assert.strictEqual((await stored(driver)).settings.pixKey, '11987650034');
    await openSettings(driver);
    assert.strictEqual(await pageValue(driver, "document.getElementById('s_pix_key').value"), '119.876.500-34');
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-pix-kind-note]').textContent"),
      'Chave salva como CPF.');
    n = await saves();
    await click(driver, '[data-action="saveSettings"]');
    await savedAfter(n);
    assert.strictEqual(await pageValue(driver, asked), false);
    assert.strictEqual(await payloadKey(), '11987650034');

    // "Cancelar" stores nothing.
    await typeInto(driver, '#s_pix_key', '11 98765-0034');
    await click(driver, '[data-action="saveSettings"]');
    await waitPage(driver, asked);
    await click(driver, '#modal [data-close]');
    assert.strictEqual((await stored(driver)).settings.pixKey, '11987650034');
  });

  await t.test('printer: the scheduler\'s list, the test page and the drawer test on an unsaved pin', async () => {
    await openSettings(driver);
    await waitPage(driver, "document.querySelectorAll('#s_printer option').length === 3");
    assert.deepStrictEqual(await pageValue(driver,
      "[...document.querySelectorAll('#s_printer option')].map((o) => [o.value, o.textContent])"),
    [['', '(padrão do sistema)'], ['Laser', 'Laser'], ['Termica80', 'Termica80']]);
    await driver.executeScript("const s = document.querySelector('#s_printer'); s.value = 'Termica80';");
    await clearToasts(driver);
    await click(driver, '[data-action="saveSettings"]');
    await toastSeen(driver, 'Ajustes salvos.');
    assert.strictEqual((await stored(driver)).settings.thermalPrinter, 'Termica80');

    await click(driver, '[data-action="testPrint"]');
    await toastSeen(driver, 'Enviado para a impressora.');
    const page = cups.jobs[cups.jobs.length - 1];
    assert.strictEqual(page.printer, 'Termica80');
    assert.deepStrictEqual(page.data.slice(0, 2), [27, 64]);
    assert.ok(Buffer.from(page.data).toString('latin1').includes('MINHA TARVO') ||
      Buffer.from(page.data).toString('latin1').includes('Minha Tarvo'));
    assert.ok(Buffer.from(page.data).toString('latin1').includes('TESTE DE IMPRESSAO'));

    await driver.executeScript("document.querySelector('#s_drawer_pin').value = '1';");
    await click(driver, '[data-action="testDrawer"]');
    await toastSeen(driver, 'Comando enviado: a gaveta deve abrir agora.');
    assert.deepStrictEqual(cups.jobs[cups.jobs.length - 1], { printer: 'Termica80', data: [27, 112, 1, 50, 250] });
    assert.strictEqual(await pageValue(driver, 'db.settings.drawerPin'), 0);
    assert.strictEqual((await stored(driver)).settings.drawerPin, 0);

    // A printer that is gone is not offered: saving then stores the default.
    cups.setNames(['Laser']);
    await click(driver, '[data-action="reloadPrinters"]');
    await waitPage(driver, "document.querySelectorAll('#s_printer option').length === 2");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#s_printer').value"), '');
    await clearToasts(driver);
    await click(driver, '[data-action="saveSettings"]');
    await toastSeen(driver, 'Ajustes salvos.');
    const s = (await stored(driver)).settings;
    assert.deepStrictEqual([s.thermalPrinter, s.drawerPin], ['', 1]);
  });

  await t.test('recovery key: the warning, then a key generated with the PIN', async () => {
    await openSettings(driver);
    await waitPage(driver, "document.querySelector('#rk_status').textContent === 'Nenhuma chave gerada. Sem ela, " +
      "esquecer o PIN do administrador exige mexer no arquivo do banco.'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#rk_btn').textContent"), 'Gerar chave');
    await click(driver, '#rk_btn');
    await waitPage(driver, "!!document.querySelector('#gk_pin')");
    await typeInto(driver, '#gk_pin', ADMIN_PIN);
    await click(driver, '#modal [data-action="generate"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-action=\"finish\"]')");
    await click(driver, '#rk_ok');
    await click(driver, '#modal [data-action="finish"]');
    await waitPage(driver, "document.querySelector('#rk_status').textContent === 'Há uma chave de recuperação ativa.'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#rk_btn').textContent"), 'Gerar nova chave');
    assert.deepStrictEqual(await callCommand(driver, 'recovery_key_status'), { ok: true });
  });

  await t.test('payment methods: a used method stays, names are cleaned and must differ', async () => {
    const seeded = await inPage(driver, `async () => {
      db.settings.paymentMethods = [{ id: 'mvale', name: 'Vale', kind: 'outro', enabled: true, fee: 0, days: 0 }];
      db.sales.push({ id: 'sv1', n: 1, at: Date.now(), items: [], total: 500, payments: [{ method: 'mvale', amount: 500 }] });
      save();
      return flushSave();
    }`);
    assert.deepStrictEqual(seeded, { ok: true });
    await openSettings(driver);
    const rows = "[...document.querySelectorAll('#pm_rows tr')]";
    assert.deepStrictEqual(await pageValue(driver, `${rows}.map((r) => r.querySelector('[data-pm-field="name"]').value)`),
      ['Vale', 'Dinheiro', 'PIX', 'Débito', 'Crédito']);
    assert.deepStrictEqual(await pageValue(driver, `${rows}.map((r) => r.cells[6].textContent)`),
      ['em uso', '', '', '', '']);
    assert.strictEqual(await pageValue(driver, `${rows}[1].querySelector('[data-pm-field="enabled"]').disabled`), true);

    await click(driver, '[data-action="pmAdd"]');
    await waitPage(driver, `${rows}.length === 6`);
    await typeInto(driver, '#pm_rows tr:last-child [data-pm-field="name"]', 'Vale "Refeição" <b>');
    await driver.executeScript(`const s = document.querySelector('#pm_rows tr:last-child select');
      s.value = 'debito'; s.dispatchEvent(new Event('change', { bubbles: true }));`);
    await waitPage(driver, "!!document.querySelector('#pm_rows tr:last-child [data-pm-field=\"days\"]')");
    assert.strictEqual(await pageValue(driver,
      "document.querySelector('#pm_rows tr:last-child [data-pm-field=\"days\"]').value"), '1');
    await typeInto(driver, '#pm_rows tr:last-child [data-pm-field="fee"]', '2,5');
    await screenshot(driver, 'settings-methods');
    await click(driver, '#pm_rows tr:last-child [data-action="pmUp"]');
    await clearToasts(driver);
    await click(driver, '[data-action="pmSave"]');
    assert.strictEqual(await toastSeen(driver, 'Formas de pagamento salvas.'), 'ok');
    const list = (await stored(driver)).settings.paymentMethods;
    assert.deepStrictEqual(list.map((m) => m.name), ['Vale', 'Dinheiro', 'PIX', 'Débito', 'Vale Refeição b', 'Crédito']);
    assert.deepStrictEqual({ ...list[4], id: '' }, { id: '', name: 'Vale Refeição b', kind: 'debito', enabled: true,
      fee: 2.5, days: 1 });

    await typeInto(driver, '#pm_rows tr:nth-child(5) [data-pm-field="name"]', 'pix');
    await click(driver, '[data-action="pmSave"]');
    assert.strictEqual(await toastSeen(driver, 'Há formas de pagamento com o mesmo nome.'), 'err');
    assert.strictEqual((await stored(driver)).settings.paymentMethods[4].name, 'Vale Refeição b');
  });

  await t.test('permissions: the operator\'s screens follow the saved rows', async () => {
    await openSettings(driver);
    const box = (role, key) => `#perm_tables input[data-perm-role="${role}"][data-key="${key}"]`;
    assert.strictEqual(await pageValue(driver, `document.querySelector('${box('operador', 'cash')}').checked`), true);
    assert.strictEqual(await pageValue(driver, `!!document.querySelector('${box('operador', 'dash')}')`), false);
    assert.strictEqual(await pageValue(driver, `!!document.querySelector('${box('operador', 'users')}')`), false);
    await setChecked(driver, box('operador', 'cash'), false);
    await setChecked(driver, box('operador', 'products'), true);
    await setChecked(driver, '#perm_tables input[data-act-role="operador"][data-key="custo"]', true);
    await clearToasts(driver);
    await click(driver, '[data-action="permSave"]');
    assert.strictEqual(await toastSeen(driver, 'Permissões salvas.'), 'ok');
    const p = (await stored(driver)).settings.permissions;
    assert.deepStrictEqual(p.operador, ['pdv', 'deliveries', 'tables', 'products', 'clients']);
    assert.deepStrictEqual(p.acts, { gerente: ['custo', 'cancelar', 'devolver'], operador: ['custo'] });

    await switchUser(driver, 'op1', OP_PIN);
    const keys = await navKeys(driver);
    assert.ok(keys.includes('products') && !keys.includes('cash'), JSON.stringify(keys));
    assert.strictEqual(await pageValue(driver, "can('dash') && can('helpcenter') && !can('settings')"), true);
  });

  await t.test('a manager changes the plain options only', async () => {
    await switchUser(driver, 'g1', GER_PIN);
    await openSettings(driver);
    assert.deepStrictEqual(await present(driver, SECTIONS), ['sec_printer', 'sec_drawer', 'sec_backup']);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#s_disc_g, #s_idle')"), false);
    assert.deepStrictEqual(await buttonTexts(driver, '#sec_backup + .card .set-buttons button'), ['Exportar backup']);
    await typeInto(driver, '#s_name', 'Adega do Gil');
    await typeInto(driver, '#s_tables', '4');
    await clearToasts(driver);
    await click(driver, '[data-action="saveSettings"]');
    assert.strictEqual(await toastSeen(driver, 'Ajustes salvos.'), 'ok');
    const s = (await stored(driver)).settings;
    assert.deepStrictEqual([s.storeName, s.tablesCount, s.discountLimits, s.idleLockMinutes],
      ['Adega do Gil', 4, { gerente: 30, operador: 7.5 }, 20]);
    // The external backup menu entry lands on the backup section.
    await inPage(driver, "async () => { goAnchor('settings', 'sec_ext'); }");
    await waitPage(driver, "!!document.querySelector('#sec_backup')");
  });

  await t.test('permissions back to the defaults; "Apagar tudo" keeps a backup, empties the store and signs out', async () => {
    await switchUser(driver, admin.id, ADMIN_PIN);
    await openSettings(driver);
    await click(driver, '[data-action="permReset"]');
    await toastSeen(driver, 'Permissões voltaram ao padrão.');
    assert.strictEqual('permissions' in (await stored(driver)).settings, false);
    assert.strictEqual(await pageValue(driver,
      "document.querySelector('#perm_tables input[data-perm-role=\"operador\"][data-key=\"cash\"]').checked"), true);
    await click(driver, '[data-action="eraseAll"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal [data-ok]').textContent"), 'Apagar tudo');
    await click(driver, '#modal [data-ok]');
    const msg = await waitPage(driver, "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)" +
      ".find((x) => x.startsWith('Dados apagados. Cópia guardada em: '))", 15000);
    assert.strictEqual(await pageValue(driver, 'currentUser'), null);
    const file = msg.slice('Dados apagados. Cópia guardada em: '.length);
    const copy = JSON.parse(fs.readFileSync(file, 'utf8'));
    assert.deepStrictEqual([copy.settings.storeName, copy.sales.length, copy.users.length], ['Adega do Gil', 1, 3]);
    const info = await callCommand(driver, 'login_info');
    assert.deepStrictEqual(info.ok.users, [], JSON.stringify(info));
  });
});

test('external backup panel', async (t) => {
  const picked = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-ext-'));
  const cloud = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-cloud-'));
  const app = await startApp({ env: { PDV_TEST_PICK_FOLDER: picked, OneDrive: cloud } });
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, { width: 1280, height: 900 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  const status = "document.querySelector('#ext_status').textContent";
  const useCloud = `document.querySelector('#ext_cloud [data-action="extCloud"][data-path=${JSON.stringify(cloud)}]')`;

  await t.test('a cloud folder found on this computer is offered, with its warning', async () => {
    await openSettings(driver);
    await waitPage(driver, `!!${useCloud}`);
    assert.strictEqual(await pageValue(driver, `${useCloud}.textContent`), 'Usar OneDrive');
    assert.strictEqual(await pageValue(driver, `${useCloud}.closest('p').textContent.includes(` +
      "'⚠ O programa do OneDrive não está aberto neste computador')"), true);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#ext_cloud h3').textContent"),
      'Nuvem encontrada neste computador');
  });

  await t.test('a chosen folder, a copy, its check and switching it off', async () => {
    await clearToasts(driver);
    await click(driver, '[data-action="extPick"]');
    await toastSeen(driver, 'Pasta de cópia externa configurada.');
    await waitPage(driver, `${status} === ${JSON.stringify(`Pasta: ${picked}Aguardando o próximo backup (ou use "Copiar agora").`)}`);
    assert.deepStrictEqual(await buttonTexts(driver, '#ext_btns button'),
      ['Copiar agora', 'Conferir se minha cópia abre', 'Desativar']);

    await click(driver, '[data-action="extCopy"]');
    assert.strictEqual(await toastSeen(driver, 'Cópia externa concluída.'), 'ok');
    await waitPage(driver, `${status}.includes('Última cópia: ')`);
    const copies = fs.readdirSync(path.join(picked, 'PDV-Tarvo-backup'));
    assert.ok(copies.some((f) => /^auto-.*\.json$/.test(f)), JSON.stringify(copies));

    await click(driver, '[data-action="extVerify"]');
    await waitPage(driver, "!!document.querySelector('#modal h2') && " +
      "document.querySelector('#modal h2').textContent.startsWith('Sua cópia abre ✓')");
    assert.deepStrictEqual(await pageValue(driver, "[...document.querySelectorAll('#modal tr')].map((r) => r.textContent)"),
      ['Na cópia0 produto(s), 0 venda(s), 0 cliente(s), 1 operador(es)',
        'Agora no sistema0 produto(s), 0 venda(s), 0 cliente(s), 1 operador(es)']);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal .ext-checksum').textContent"),
      'Conteúdo conferido pela soma de verificação gravada com o backup.');
    await click(driver, '#modal [data-close]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");

    await click(driver, '#ext_cloud [data-action="extCloud"]');
    await toastSeen(driver, 'Cópia na nuvem configurada.');
    await waitPage(driver, `${status}.startsWith(${JSON.stringify(`Pasta: ${cloud}`)})`);
    await waitPage(driver, "document.querySelector('#ext_cloud').textContent.includes('✓ OneDrive em uso')");

    await click(driver, '[data-action="extClear"]');
    await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
    await click(driver, '#modal [data-ok]');
    await toastSeen(driver, 'Cópia externa desativada.');
    await waitPage(driver, `${status} === 'Não configurada: os backups ficam só neste computador.'`);
    assert.deepStrictEqual(await callCommand(driver, 'external_backup_get').then((r) => r.ok.path), null);
  });

  await t.test('"Copiar agora" right after a sale, twice within a minute, makes both copies', async () => {
    await click(driver, '[data-action="extPick"]');
    await toastSeen(driver, 'Pasta de cópia externa configurada.');
    const autoDir = path.join(app.dataHome, 'com.tarvo.pdv', 'backups', 'auto');
    const copiesDir = path.join(picked, 'PDV-Tarvo-backup');
    const holding = (dir, ids) => fs.readdirSync(dir).filter((f) => /^auto-\d+\.json$/.test(f))
      .map((f) => JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8')))
      .filter((doc) => JSON.stringify(doc.sales.map((x) => x.id)) === JSON.stringify(ids)).length;
    const sell = (id) => inPage(driver, `async () => {
      if (!db.products.length) db.products.push({ id: 'p1', name: 'Cerveja lata', price: 500, stock: 50 });
      db.sales.push({ id: ${JSON.stringify(id)}, number: db.sales.length + 1, at: Date.now(), total: 500,
        subtotal: 500, discount: 0, fee: 0, service: 0, change: 0, items: [], payments: [{ method: 'dinheiro', amount: 500 }] });
      save();
      if (!(await flushSave())) throw new Error('save failed');
    }`);
    // The first sale's automatic backup, then a second sale inside the same
    // minute, which the automatic backups leave for later.
    await sell('s1');
    for (const end = Date.now() + STATE_WAIT_MS; Date.now() < end && holding(autoDir, ['s1']) === 0;) {
      await new Promise((r) => setTimeout(r, 100));
    }
    assert.strictEqual(holding(autoDir, ['s1']), 1);
    await sell('s2');
    await click(driver, '[data-action="extCopy"]');
    assert.strictEqual(await toastSeen(driver, 'Cópia externa concluída.'), 'ok');
    await sell('s3');
    await click(driver, '[data-action="extCopy"]');
    assert.strictEqual(await toastSeen(driver, 'Cópia externa concluída.'), 'ok');
    for (const dir of [autoDir, copiesDir]) {
      assert.strictEqual(holding(dir, ['s1', 's2']), 1, dir);
      assert.strictEqual(holding(dir, ['s1', 's2', 's3']), 1, dir);
    }
  });
});
