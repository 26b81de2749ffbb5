// The clients screen in the real web view: the form with its refused
// documents, the lost-customer and birthday lists, and a chat opened
// through the host's link opener.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const http = require('http');
const { Key } = require('selenium-webdriver');
const { fakeOpener, startApp, inPage, screenshot } = require('../harness');
const { lastToast, resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, settled, By } = require('../frame-helpers');

const DAY = 86400000;

// A loopback stand-in for the postal-code service; "asked" lists the paths.
async function fakeCepService() {
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    const known = req.url === '/ws/01310100/json/';
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(known ? { logradouro: 'Avenida Paulista', bairro: 'Bela Vista', localidade: 'São Paulo', uf: 'SP' }
      : { erro: true }));
  });
  await new Promise((res) => server.listen(0, '127.0.0.1', res));
  return { url: `http://127.0.0.1:${server.address().port}`, asked, close: () => server.close() };
}

const rows = (driver) => pageValue(driver,
  "[...document.querySelectorAll('.clients-screen tbody tr')].map((r) => [...r.cells].map((c) => c.innerText.replace(/\\s+/g, ' ').trim()))");

const tabsText = (driver) => pageValue(driver,
  "document.querySelector('.crm-tabs').innerText.replace(/\\s+/g, ' ').trim()");

// The clients the host has stored, read back through load_db.
async function storedClients(driver) {
  await settled(driver);
  const r = await inPage(driver, 'async () => (await loadDb()).clients');
  assert.ok('ok' in r, JSON.stringify(r));
  return r.ok;
}

async function fill(driver, id, value) {
  const el = await driver.findElement(By.css(`#${id}`));
  await el.clear();
  if (value) await el.sendKeys(value);
}

async function submitForm(driver) {
  await driver.findElement(By.css('#client_form button[type="submit"]')).click();
}

async function clickTab(driver, tab) {
  await driver.findElement(By.css(`.crm-tabs [data-tab="${tab}"]`)).click();
  await waitPage(driver, `crm.tab === '${tab}'`);
}

test('clients screen', async (t) => {
  const opener = fakeOpener();
  const cep = await fakeCepService();
  t.after(() => cep.close());
  const app = await startApp({ env: { PDV_URL_OPENER: opener.script, PDV_CEP_URL: cep.url } });
  const { driver } = app;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await driver.findElement(By.css('#nav [data-view="clients"]')).click();
  await waitPage(driver, "view === 'clients' && !!document.querySelector('.clients-screen')");

  await t.test('an empty register says so', async () => {
    assert.strictEqual(await pageValue(driver, "document.querySelector('.clients-screen .empty').textContent"),
      'Nenhum cliente cadastrado.');
    assert.strictEqual(await tabsText(driver),
      'TODOS (0) SUMIRAM (0) ANIVERSARIANTES (0)');
  });

  await t.test('a new client with a refused CPF and a short postal code is not kept', async () => {
    await driver.findElement(By.css('[data-action="add"]')).click();
    await waitPage(driver, "!!document.querySelector('#client_form')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Novo cliente×');
    await submitForm(driver);
    assert.deepStrictEqual(await lastToast(driver), ['Informe o nome.', true]);
    await fill(driver, 'c_name', '  Maria da Silva ');
    await fill(driver, 'c_phone', '11987654321');
    await fill(driver, 'c_doc', '11144477700');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#c_phone').value"), '(11) 98765-4321');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#c_doc').value"), '111.444.777-00');
    await submitForm(driver);
    assert.deepStrictEqual(await lastToast(driver), ['CPF ou CNPJ inválido. Confira os números.', true]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#c_doc').classList.contains('bad')"), true);
    assert.strictEqual(await pageValue(driver, 'db.clients.length'), 0);

    await fill(driver, 'c_doc', '52998224725');
    await fill(driver, 'c_cep', '0131010');
    await submitForm(driver);
    assert.deepStrictEqual(await lastToast(driver), ['CEP incompleto: são 8 números (ou deixe vazio).', true]);
    assert.strictEqual(await pageValue(driver, "document.activeElement.id"), 'c_cep');
    assert.strictEqual(await pageValue(driver, 'db.clients.length'), 0);

    await fill(driver, 'c_cep', '');
    await fill(driver, 'c_address', ' Rua A, 10 ');
    await driver.executeScript("document.querySelector('#c_birth').value = arguments[0];", '1990-05-01');
    await submitForm(driver);
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    const stored = await storedClients(driver);
    assert.strictEqual(stored.length, 1);
    const { id, ...rest } = stored[0];
    assert.ok(id);
    assert.deepStrictEqual(rest, { name: 'Maria da Silva', phone: '(11) 98765-4321', doc: '529.982.247-25',
      birth: '1990-05-01', cep: '', address: 'Rua A, 10', district: '', city: '' });
    assert.deepStrictEqual((await rows(driver))[0].slice(0, 3), ['Maria da Silva 529.982.247-25', '(11) 98765-4321', '—']);
  });

  await t.test('editing refuses a bad CNPJ and then stores the change in place', async () => {
    await driver.findElement(By.css('.clients-screen [data-action="edit"]')).click();
    await waitPage(driver, "!!document.querySelector('#client_form')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Editar cliente×');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#c_doc').value"), '529.982.247-25');
    await fill(driver, 'c_doc', '11222333000182');
    await submitForm(driver);
    assert.deepStrictEqual(await lastToast(driver), ['CPF ou CNPJ inválido. Confira os números.', true]);
    assert.strictEqual((await storedClients(driver))[0].doc, '529.982.247-25');

    await fill(driver, 'c_doc', '11222333000181');
    await fill(driver, 'c_cep', '01310100');
    await fill(driver, 'c_name', 'Maria Souza');
    await driver.findElement(By.css('#c_name')).sendKeys(Key.ENTER);
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    const stored = await storedClients(driver);
    assert.strictEqual(stored.length, 1);
    assert.strictEqual(stored[0].name, 'Maria Souza');
    assert.strictEqual(stored[0].doc, '11.222.333/0001-81');
    assert.strictEqual(stored[0].cep, '01310100');
    await driver.findElement(By.css('.clients-screen [data-action="edit"]')).click();
    assert.strictEqual(await pageValue(driver, "document.querySelector('#c_cep').value"), '01310-100');
    await driver.findElement(By.css('#modal [data-close]')).click();
  });

  await t.test('the postal code fills the address', async () => {
    cep.asked.length = 0;
    await driver.findElement(By.css('[data-action="add"]')).click();
    await waitPage(driver, "!!document.querySelector('#client_form')");
    await fill(driver, 'c_cep', '01310100');
    await waitPage(driver, "document.querySelector('#c_cep_hint').textContent === 'Endereço preenchido. Complete o número.'");
    const form = await pageValue(driver, "['c_cep', 'c_address', 'c_district', 'c_city'].map((id) => document.querySelector('#' + id).value)");
    assert.deepStrictEqual(form, ['01310-100', 'Avenida Paulista, ', 'Bela Vista', 'São Paulo/SP']);
    assert.strictEqual(await pageValue(driver, 'document.activeElement.id'), 'c_address');
    await fill(driver, 'c_cep', '99999999');
    await waitPage(driver, "document.querySelector('#c_cep_hint').textContent === 'CEP não encontrado.'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#c_cep').classList.contains('bad')"), true);
    assert.deepStrictEqual(cep.asked, ['/ws/01310100/json/', '/ws/99999999/json/']);
    // A pasted code arrives as one input event holding the whole text: its
    // digits are taken before anything is cut.
    for (const pasted of ['01.310-100', ' 01310 100']) {
      cep.asked.length = 0;
      // The field emptied as a person does (an input event), then the paste.
      await pageValue(driver, `(() => { const el = document.querySelector('#c_cep'); el.focus();
        el.value = ''; el.dispatchEvent(new Event('input', { bubbles: true }));
        el.value = ${JSON.stringify(pasted)}; el.dispatchEvent(new Event('input', { bubbles: true })); return true; })()`);
      await waitPage(driver, "document.querySelector('#c_cep_hint').textContent === 'Endereço preenchido. Complete o número.'");
      assert.strictEqual(await pageValue(driver, "document.querySelector('#c_cep').value"), '01310-100', pasted);
      assert.deepStrictEqual(cep.asked, ['/ws/01310100/json/'], pasted);
    }
    await driver.findElement(By.css('#modal [data-close]')).click();
  });

  await t.test('lost customers and birthdays', async () => {
    const r = await inPage(driver, `async () => {
      const now = Date.now();
      const d = new Date(); const iso = (x) => x.toISOString().slice(0, 10);
      const local = (dt) => dt.getFullYear() + '-' + String(dt.getMonth() + 1).padStart(2, '0') + '-' + String(dt.getDate()).padStart(2, '0');
      const inDays = (n) => local(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
      db.clients[0].birth = '1980' + inDays(0).slice(4);
      db.clients.push({ id: 'cb', name: 'Beto Lima', phone: '(21) 99876-5432', doc: '', birth: '1975' + inDays(3).slice(4),
        cep: '', address: '', district: '', city: '' });
      db.clients.push({ id: 'cc', name: 'Caio', phone: '', doc: '', birth: '', cep: '', address: '', district: '', city: '' });
      const sale = (n, id, clientId, daysAgo, total, extra) => ({ id, number: n, at: now - daysAgo * ${DAY}, sessionId: '',
        clientId, items: [], payments: [{ method: 'dinheiro', amount: total }], subtotal: total, discount: 0, fee: 0,
        total, change: 0, canceled: false, ...extra });
      db.sales.push(sale(1, 's1', db.clients[0].id, 40, 5000));
      db.sales.push(sale(2, 's2', 'cb', 50, 12000));
      db.sales.push(sale(3, 's3', 'cc', 60, 9900, { canceled: true, canceledAt: now }));
      save();
      if (!(await flushSave())) throw new Error('save failed');
      renderClients(document.querySelector('#main'));
      return iso(d);
    }`);
    assert.ok('ok' in r, JSON.stringify(r));
    assert.strictEqual(await tabsText(driver),
      'TODOS (3) SUMIRAM (2) ANIVERSARIANTES (2)');
    assert.strictEqual((await rows(driver))[2][2], '—', 'only canceled purchases');

    await clickTab(driver, 'lost');
    const lost = await rows(driver);
    assert.deepStrictEqual(lost.map((x) => x[0]), ['Beto Lima (21) 99876-5432', 'Maria Souza (11) 98765-4321']);
    assert.match(lost[0][1], / há 50 dias$/);
    assert.deepStrictEqual(lost[0].slice(2).map((x) => x.replace(/\u00a0/g, ' ')), ['1', 'R$ 120,00', 'WHATSAPP']);
    await driver.executeScript("const s = document.querySelector('#crm_days'); s.value = '45'; s.dispatchEvent(new Event('change', { bubbles: true }));");
    assert.deepStrictEqual((await rows(driver)).map((x) => x[0]), ['Beto Lima (21) 99876-5432']);

    await clickTab(driver, 'birthday');
    assert.match(await pageValue(driver, "document.querySelector('.clients-screen .note').textContent"),
      /2 cliente\(s\) com data cadastrada\.$/);
    const bdays = await rows(driver);
    assert.deepStrictEqual(bdays.map((x) => [x[0], x[1].replace(/^\d\d\/\d\d · /, '')]),
      [['Maria Souza', 'HOJE!'], ['Beto Lima', 'em 3 dias']]);
    await driver.executeScript("const s = document.querySelector('#crm_when'); s.value = 'today'; s.dispatchEvent(new Event('change', { bubbles: true }));");
    assert.deepStrictEqual((await rows(driver)).map((x) => x[0]), ['Maria Souza']);
    await screenshot(driver, 'clients-birthdays-1280x800');
  });

  await t.test('the birthday message opens the chat through the host', async () => {
    await driver.findElement(By.css('.clients-screen [data-action="wa"]')).click();
    await waitPage(driver, "!!document.querySelector('#crm_text')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').textContent"), 'Mensagem para Maria×');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#crm_text').value"),
      'Parabéns, Maria! 🎉 Toda a equipe da Adega Teste deseja um dia muito especial para você.');
    await screenshot(driver, 'clients-message-1280x800');
    await driver.executeScript("document.querySelector('#crm_text').value = '   ';");
    await driver.findElement(By.css('[data-action="crmSend"]')).click();
    assert.deepStrictEqual(await lastToast(driver), ['Escreva a mensagem.', true]);
    await driver.executeScript("document.querySelector('#crm_text').value = 'Parabéns, Maria! Tim-tim & saúde';");
    await driver.findElement(By.css('[data-action="crmSend"]')).click();
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Abrimos o WhatsApp no navegador. Confira e envie.', false]);
    let links = [];
    for (let i = 0; i < 100 && links.length === 0; i++) {
      links = opener.links();
      if (!links.length) await new Promise((res) => setTimeout(res, 20));
    }
    assert.deepStrictEqual(links, ['https://wa.me/5511987654321?text=Parab%C3%A9ns%2C%20Maria%21%20Tim-tim%20%26%20sa%C3%BAde']);
  });

  await t.test('a client without a phone gets no chat; removing asks first', async () => {
    const r = await inPage(driver, "async () => { crmWhatsApp('lost', db.clients.find((c) => c.id === 'cc')); return true; }");
    assert.deepStrictEqual(r, { ok: true });
    assert.deepStrictEqual(await lastToast(driver),
      ['Este cliente não tem telefone válido cadastrado (DDD + número).', true]);
    await clickTab(driver, 'all');
    await driver.findElement(By.css('.clients-screen tbody tr:nth-child(3) [data-action="remove"]')).click();
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal p').textContent"), 'Excluir cliente "Caio"?');
    await inPage(driver, "async () => { cart.clientId = 'cc'; }");
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, 'db.clients.length === 2');
    assert.strictEqual(await pageValue(driver, 'cart.clientId'), '', 'the cart lets go of a removed client');
    assert.deepStrictEqual((await storedClients(driver)).map((c) => c.name), ['Maria Souza', 'Beto Lima']);
    await screenshot(driver, 'clients-list-1280x800');
  });

  await t.test('a registered client is chosen on the sales screen by phone digits', async () => {
    await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#pdv_client')");
    const field = await driver.findElement(By.css('#pdv_client'));
    await driver.executeScript('arguments[0].select();', field);
    await field.sendKeys('2199', Key.TAB);
    await waitPage(driver, "cart.clientId === 'cb'");
    assert.strictEqual(await field.getAttribute('value'), 'Beto Lima — (21) 99876-5432');
  });

  // A big store's figures reach back over every sale: they are gathered a
  // part at a time, the screen saying so, and end as one walk gives them.
  await t.test('at a big store the figures are gathered in parts and end as a walk over every sale gives them', async () => {
    await driver.executeScript(`
      const now = Date.now();
      const ids = [db.clients[0].id, 'cb', 'gone'];
      for (let i = 0; i < 200000; i++) {
        const total = 100 + (i % 997);
        db.sales.push({ id: 'b' + i, number: 100 + i, at: now - (200000 - i) * 600000 - (i % 3) * 86400000 * 30,
          sessionId: '', clientId: ids[i % 3], items: [], payments: [{ method: 'dinheiro', amount: total }], subtotal: total,
          discount: 0, fee: 0, total, change: 0, canceled: i % 1000 === 1 });
      }
      crm.tab = 'all';
      crm.days = 30;
      crm.when = 'week';
      go('clients');`);
    const during = await pageValue(driver, "[!!document.querySelector('.clients-screen [data-history-wait]'), " +
      "document.querySelector('.crm-tabs').innerText.replace(/\\s+/g, ' ').trim()]");
    assert.deepStrictEqual(during, [true, 'TODOS (2) SUMIRAM (…) ANIVERSARIANTES (2)'], 'drawn at once, the figures to come');
    await waitPage(driver, "view === 'clients' && !document.querySelector('.clients-screen [data-history-wait]')");
    const want = await pageValue(driver, `(() => {
      const stats = clientStats(db.sales);
      const lost = lostClients(db.clients, stats, 30, Date.now());
      return { days: db.clients.map((c) => fmtDay(stats[c.id].last)), lost: lost.map((x) => [x.client.name, x.stats.n]) };
    })()`);
    assert.strictEqual(await tabsText(driver), `TODOS (2) SUMIRAM (${want.lost.length}) ANIVERSARIANTES (2)`);
    assert.deepStrictEqual((await rows(driver)).map((r) => r[2]), want.days);
    await clickTab(driver, 'lost');
    assert.deepStrictEqual((await rows(driver)).map((r) => [r[0].replace(/ \(.*$/, ''), Number(r[2])]), want.lost);
  });
});
