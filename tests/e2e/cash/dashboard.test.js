// The dashboard in the real web view: the figures of a seeded day, the
// external-copy banners appearing and going, "Copiar agora" writing a copy,
// the health card, the day's summary dialog, and what an operator is not shown.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { inPage, screenshot } = require('../harness');
const { waitPage, pageValue, signIn, settled, startSignedIn, seedOperator, By } = require('../frame-helpers');

const OP_PIN = '135790';

const text = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const toasts = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast')].map((e) => [e.textContent.replace(/\\u00a0/g, ' '), e.classList.contains('err')])");
const cards = (driver) => pageValue(driver,
  text("[...document.querySelectorAll('.dash-cards .stat')].map((c) => c.textContent).join('|')"));
const dayRows = (driver) => pageValue(driver,
  text("[...document.querySelectorAll('.dash-day tr')].map((r) => r.textContent).join('|')"));
const tableRows = (driver, cls) => pageValue(driver,
  text(`[...document.querySelectorAll('.${cls} tbody tr')].map((r) => [...r.cells].map((c) => c.textContent).join(';')).join('|')`));

// Redraws the dashboard and waits until its external-status request has
// been answered, so a banner that is coming has come: the host answers the
// page's own request before this later one of the same kind, and the page's
// wait for the health check was there before this one; one more turn of the
// event loop lets in what their answers draw.
async function redrawAndWait(driver) {
  const r = await inPage(driver, `async () => {
    go('dash');
    try { await invoke('external_backup_get', {}); } catch (e) { /* operators are refused */ }
    await healthIssues();
    await new Promise((r) => setTimeout(r, 0));
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

// A day: two sales in the first seconds of the business day, one yesterday
// at the same time, a bill due today, an open drawer, low and expiring stock.
async function seedDay(driver) {
  const r = await inPage(driver, `async () => {
    const DAY = 86400000;
    const now = Date.now();
    const from = bizDayStart(now);
    db.settings.dailyGoal = 10000;
    db.settings.blindClose = true;
    db.products.push(
      { id: 'p1', name: 'Cerveja lata', price: 500, cost: 300, stock: 2, minStock: 12 },
      { id: 'p2', name: 'Vodka 1L', price: 5000, cost: 3000, stock: 10, minStock: 2, expiry: isoDay(new Date(now + 10 * DAY)) },
      { id: 'p3', name: 'Queijo coalho', price: 1500, cost: 800, stock: 5, minStock: 1, expiry: isoDay(new Date(now - DAY)) });
    db.sessions.push({ id: 'cx1', openedAt: from, openedBy: currentUser.id, opening: 10000, moves: [] });
    const base = { discount: 0, fee: 0, service: 0, change: 0 };
    db.sales.push(
      { ...base, id: 'y1', number: 1, at: from - DAY + 1000, sessionId: 'old', total: 4000, items: [],
        payments: [{ method: 'pix', amount: 4000 }] },
      { ...base, id: 'v2', number: 2, at: from + 1000, sessionId: 'cx1', total: 3000, subtotal: 3000,
        items: [{ productId: 'p1', name: 'Cerveja lata', qty: 6, price: 500, cost: 300 }],
        payments: [{ method: 'dinheiro', amount: 3000 }] },
      { ...base, id: 'v3', number: 3, at: from + 2000, sessionId: 'cx1', total: 5000, subtotal: 5000,
        items: [{ productId: 'p2', name: 'Vodka 1L', qty: 1, price: 5000, cost: 3000 }],
        payments: [{ method: 'pix', amount: 5000 }] });
    db.payables.push({ id: 'b1', supplierId: '', description: 'Gelo', amount: 2500, due: today(), paidAt: null });
    save();
    if (!(await flushSave())) throw new Error('save failed');
  }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

test('dashboard', async (t) => {
  const { driver, app } = await startSignedIn(t);
  const extDir = fs.mkdtempSync(path.join(os.tmpdir(), 'pdv-ext-'));
  t.after(() => fs.rmSync(extDir, { recursive: true, force: true }));
  const extConfig = path.join(app.dataHome, 'com.tarvo.pdv', 'external-backup.json');
  await seedDay(driver);
  await settled(driver);

  await t.test('the figures of the seeded day', async () => {
    await redrawAndWait(driver);
    assert.strictEqual(await cards(driver), 'Vendas hoje2|Faturamento hojeR$ 80,00Sem a taxa de serviço, menos devoluções.|Lucro bruto hojeR$ 32,00|' +
      'Dinheiro na gavetaR$ 130,00|Contas a pagarR$ 25,00');
    assert.strictEqual(await pageValue(driver, text("document.querySelector('.dash-goal').textContent")),
      'Meta do diaR$ 80,00 de R$ 100,00 80%Faltam R$ 20,00');
    assert.strictEqual(await pageValue(driver, text("document.querySelector('.dash-headline').textContent")),
      '2 vendas, R$ 80,00 de faturamento (+100% sobre ontem até esta hora). Melhor hora até agora: 06h.');
    assert.strictEqual(await dayRows(driver), 'Ticket médioR$ 40,00|vs. ontem (até a mesma hora)+100%|' +
      'vs. mesmo dia da semana passadasem base|Margem bruta40%|Descontos dados—|Em promoção—|Vendas canceladas—|' +
      'Contas que vencem hoje1 · R$ 25,00');
    assert.strictEqual(await tableRows(driver, 'dash-best'), 'Cerveja lata;6;R$ 30,00|Vodka 1L;1;R$ 50,00');
    assert.strictEqual(await tableRows(driver, 'dash-mix'), 'PIX;R$ 50,00;63%|Dinheiro;R$ 30,00;38%');
    assert.strictEqual(await tableRows(driver, 'dash-low'), 'Cerveja lata;2;12');
    const expiry = await tableRows(driver, 'dash-expiry');
    assert.match(expiry, /^Queijo coalho;\d\d\/\d\d\/\d{4};vencido\|Vodka 1L;\d\d\/\d\d\/\d{4};10 dia\(s\)$/);
    assert.match(await tableRows(driver, 'dash-latest'), /^#3;.*;PIX;R\$ 50,00\|#2;.*;Dinheiro;R\$ 30,00$/);
    assert.strictEqual(await pageValue(driver, "document.querySelector('[data-action=\"toCash\"]').textContent"),
      'Caixa aberto — fechar');
    await driver.executeScript("document.querySelector('#main').scrollTop = 100000;");
    await screenshot(driver, 'dashboard-lists-1280x800');
    await driver.executeScript("document.querySelector('#main').scrollTop = 0;");
  });

  await t.test('the missing-copy reminder, put off for seven days', async () => {
    const card = await waitPage(driver, text("document.querySelector('#dash_nocopy')?.textContent || ''"));
    assert.match(card, /^Seus backups estão só neste computador\. Se ele estragar, os dados vão junto\. Escolha um pendrive/);
    assert.ok(await pageValue(driver, "!!document.querySelector('#dash_nocopy [data-action=\"extSettings\"]')"));
    await screenshot(driver, 'dashboard-1280x800');
    await driver.findElement(By.css('#dash_nocopy [data-action="extSnooze"]')).click();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_nocopy')"), false);
    const stored = Number(await pageValue(driver, "localStorage.getItem('pdv-extbk-snooze')"));
    assert.ok(Date.now() - stored < 60000, String(stored));
    await redrawAndWait(driver);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_nocopy')"), false);
    await inPage(driver, "async () => { localStorage.removeItem('pdv-extbk-snooze'); }");
  });

  await t.test('an external folder without a copy yet, then "Copiar agora"', async () => {
    fs.writeFileSync(extConfig, JSON.stringify({ path: extDir }));
    await redrawAndWait(driver);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_nocopy')"), false);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dash_ext.warn').textContent"),
      'Ainda não há cópia na pasta externa. Use "Copiar agora".Copiar agoraAbrir ajustes da cópia');
    await inPage(driver, 'async () => { clearToasts(); }');
    await driver.findElement(By.css('#dash_ext [data-action="copyNow"]')).click();
    await waitPage(driver, "!!document.querySelector('.dash-ext-ok')");
    assert.deepStrictEqual(await toasts(driver), [['Cópia externa concluída.', false]]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dash_ext').textContent"),
      '✓ Cópia externa em dia: última há 1 min.');
    const copies = fs.readdirSync(path.join(extDir, 'PDV-Tarvo-backup')).filter((f) => !f.endsWith('.meta'));
    assert.strictEqual(copies.length, 1, copies.join(', '));
    assert.match(copies[0], /^auto-\d{13}\.json$/);
    const copy = JSON.parse(fs.readFileSync(path.join(extDir, 'PDV-Tarvo-backup', copies[0]), 'utf8'));
    assert.deepStrictEqual(copy.sales.map((s) => s.id), ['y1', 'v2', 'v3']);
  });

  await t.test('the folder goes away: the banner turns bad without "Copiar agora"', async () => {
    fs.rmSync(extDir, { recursive: true, force: true });
    await redrawAndWait(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dash_ext.bad p').textContent"),
      `A pasta da cópia de segurança não está disponível (${extDir}). Ligue o pendrive ou abra o serviço de nuvem.`);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_ext [data-action=\"copyNow\"]')"), false);
    fs.rmSync(extConfig);
    await redrawAndWait(driver);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_ext')"), false);
  });

  await t.test('health issues: the external ones left out, "Entendi" hides the rest', async () => {
    await inPage(driver, `async () => {
      healthCache = Promise.resolve([{ code: 'ext_fail', level: 'bad', text: 'Cópia externa falhou.' },
        { code: 'disk', level: 'warn', text: 'Pouco espaço livre no disco.' }]);
    }`);
    await redrawAndWait(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dash_health.warn').textContent"),
      'Verificação do sistemaPouco espaço livre no disco.Entendi');
    await driver.findElement(By.css('#dash_health [data-action="healthOk"]')).click();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_health')"), false);
    await redrawAndWait(driver);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#dash_health')"), false);
  });

  await t.test('the day summary dialog keeps the owner number once the chat opens', async () => {
    await driver.findElement(By.css('[data-action="dayChat"]')).click();
    const message = await pageValue(driver, text("document.querySelector('#wa_text').value"));
    assert.match(message, /^\*Adega Teste\* — resumo de \d\d\/\d\d\/\d{4}\n\nVendas: 2 · Faturamento: R\$ 80,00\n/);
    await inPage(driver, 'async () => { clearToasts(); }');
    await driver.findElement(By.css('#modal [data-ok]')).click();
    assert.deepStrictEqual(await toasts(driver), [['Informe o WhatsApp com DDD.', true]]);
    await inPage(driver, `async () => {
      window.openWhatsApp = async (phone, msg) => { window.chatSent = [phone, msg.length > 0]; return true; };
      clearToasts();
    }`);
    await driver.findElement(By.css('#wa_phone')).sendKeys('11987654321');
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await pageValue(driver, 'window.chatSent'), ['(11) 98765-4321', true]);
    assert.strictEqual(await pageValue(driver, 'db.settings.ownerPhone'), '(11) 98765-4321');
    assert.deepStrictEqual(await toasts(driver), [['Abrimos o WhatsApp no navegador. Confira e envie.', false]]);
    await settled(driver);
  });

  await t.test('an operator sees no profit, margin, drawer, banners or summary button', async () => {
    await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 }, OP_PIN);
    await inPage(driver, 'async () => { await logout(); }');
    await signIn(driver, 'op1', OP_PIN);
    await redrawAndWait(driver);
    assert.strictEqual(await cards(driver), 'Vendas hoje2|Faturamento hojeR$ 80,00Sem a taxa de serviço, menos devoluções.|Dinheiro na gaveta—|Contas a pagarR$ 25,00');
    assert.ok(!(await dayRows(driver)).includes('Margem bruta'));
    assert.strictEqual(await pageValue(driver,
      "!!document.querySelector('[data-action=\"dayChat\"], .dash-banner, #dash_ext')"), false);
  });
});
