// Deliveries in the real web view: zones and couriers set up by the
// administrator, an operator's delivery sales from the sales screen (postal
// code and client address), the deliveries screen moving them to delivered,
// the customer notice, and cash on delivery settled with the courier, with
// what the cash register expects before and after; checked on screen and in
// what the host stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const http = require('http');
const { Key } = require('selenium-webdriver');
const { fakeOpener, startApp, inPage, callCommand, screenshot } = require('../harness');

const { lastToast, resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, seedOperator, signIn, By, storedDoc: stored, payCart } = require('../frame-helpers');

const OP_PIN = '135790';
const PRODUCTS = [
  { id: 'p1', name: 'Whisky Doze Anos 1L', barcode: '7891000000017', category: 'Destilados', brand: '',
    price: 7300, cost: 4000, stock: 10, minStock: 0, packSize: 1 },
  { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
    price: 1500, cost: 500, stock: 10, minStock: 0, packSize: 1 },
];
const CLIENT = { id: 'c1', name: 'Joana Prado', phone: '(21) 98888-7777', doc: '', birth: '', cep: '20040020',
  address: 'Rua do Ouvidor, 50', district: 'Centro', city: 'Rio de Janeiro' };

// Browser and postal-code stand-ins: the links opened go into a file; the
// service knows one code.
function stubs() {
  const { script, links } = fakeOpener();
  const asked = [];
  const server = http.createServer((req, res) => {
    asked.push(req.url);
    res.writeHead(200, { 'Content-Type': 'application/json' });
    const known = {
      '/ws/01310100/json/': { logradouro: 'Avenida Paulista', bairro: 'Bela Vista', localidade: 'São Paulo', uf: 'SP' },
      '/ws/04538133/json/': { logradouro: 'Avenida Faria Lima', bairro: 'Itaim Bibi', localidade: 'São Paulo', uf: 'SP' },
    };
    res.end(JSON.stringify(known[req.url] || { erro: true }));
  });
  return { script, links, asked, server };
}

const nb = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const tableRows = (driver, sel) => pageValue(driver, `JSON.stringify([...document.querySelectorAll(${JSON.stringify(sel)})]
  .map((r) => [...r.cells].map((c) => c.innerText.replace(/\\u00a0/g, ' ').replace(/\\s+/g, ' ').trim())))`).then(JSON.parse);
const value = (driver, sel) => pageValue(driver, `document.querySelector(${JSON.stringify(sel)}).value`);

async function type(driver, sel, ...keys) {
  const el = await driver.findElement(By.css(sel));
  await el.clear();
  await el.sendKeys(...keys);
}

async function choose(driver, sel, v) {
  await driver.executeScript(`const s = document.querySelector(arguments[0]); s.value = arguments[1];
    s.dispatchEvent(new Event('change', { bubbles: true }));`, sel, v);
}

const click = (driver, sel) => driver.findElement(By.css(sel)).click();

async function seedShop(driver, adminId) {
  const r = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.clients.push(${JSON.stringify(CLIENT)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 0 });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(r, { ok: true });
  await seedOperator(driver, { id: 'op1', name: 'Beto', role: 'operador' }, OP_PIN);
}

async function openDeliveries(driver) {
  await click(driver, '#nav [data-view="deliveries"]');
  await waitPage(driver, "view === 'deliveries' && !!document.querySelector('.deliveries-screen')");
}

async function closeReceipt(driver) {
  await click(driver, '#modal .receipt-actions [data-close]');
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
}

test('deliveries', async (t) => {
  const s = stubs();
  await new Promise((res) => s.server.listen(0, '127.0.0.1', res));
  t.after(() => s.server.close());
  const app = await startApp({ env: { PDV_URL_OPENER: s.script,
    PDV_CEP_URL: `http://127.0.0.1:${s.server.address().port}` } });
  const { driver } = app;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1440, height: 900 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  await seedShop(driver, admin.id);

  await t.test('the administrator sets zones and couriers; repeats are refused', async () => {
    await openDeliveries(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelector('.deliveries-screen .empty').textContent"),
      'Nenhuma entrega.');
    await click(driver, '[data-action="setup"]');
    await waitPage(driver, "!!document.querySelector('#cf_zones')");
    for (let i = 0; i < 3; i++) await click(driver, '#modal [data-add="zone"]');
    for (let i = 0; i < 2; i++) await click(driver, '#modal [data-add="courier"]');
    const zone = (i, f) => `#cf_zones .dlv-cfg-row:nth-child(${i}) [data-f="${f}"]`;
    await type(driver, zone(1, 'name'), 'Bela Vista');
    await type(driver, zone(1, 'fee'), '700');
    await type(driver, zone(2, 'name'), 'Centro');
    await type(driver, zone(2, 'fee'), '500');
    await type(driver, zone(3, 'name'), 'centro');
    await type(driver, '#cf_couriers .dlv-cfg-row:nth-child(1) input', 'Rafa');
    await type(driver, '#cf_couriers .dlv-cfg-row:nth-child(2) input', 'Zeca');
    await click(driver, '#cf_save');
    assert.deepStrictEqual(await lastToast(driver), ['Bairro repetido: centro', true]);
    assert.strictEqual(await pageValue(driver, `document.querySelector('${zone(3, 'name')}').classList.contains('bad')`), true);
    await click(driver, '#cf_zones .dlv-cfg-row:nth-child(3) [data-remove]');
    await click(driver, '#cf_save');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Bairros e entregadores salvos.', false]);
    const doc = await stored(driver);
    assert.deepStrictEqual(doc.deliveryZones.map((z) => [z.name, z.fee]), [['Bela Vista', 700], ['Centro', 500]]);
    assert.deepStrictEqual(doc.deliverers.map((c) => c.name), ['Rafa', 'Zeca']);
    assert.ok(doc.deliverers.every((c) => c.id));
    assert.strictEqual(doc.auditLog[0].action, 'Ajustou bairros (2) e entregadores (2)');
  });

  await t.test('an operator sells a delivery found by its postal code, cash on delivery with change', async () => {
    await callCommand(driver, 'logout');
    await driver.navigate().refresh();
    await signIn(driver, 'op1', OP_PIN);
    await openDeliveries(driver);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('[data-action=\"setup\"]')"), false);
    await click(driver, '#nav [data-view="pdv"]');
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await driver.findElement(By.css('#q')).sendKeys('7891000000017', Key.ENTER);
    await click(driver, '#pdv_delivery');
    await waitPage(driver, "!!document.querySelector('.pdv-delivery #dl_cep')");
    await type(driver, '#dl_cep', '0131010');
    assert.strictEqual(s.asked.length, 0, 'seven digits ask nothing');
    await driver.findElement(By.css('#dl_cep')).sendKeys('0');
    await waitPage(driver, "document.querySelector('#dl_address').value === 'Avenida Paulista, '");
    assert.strictEqual(await value(driver, '#dl_cep'), '01310-100');
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('#dl_cep_hint').textContent")),
      'Bela Vista · São Paulo/SP · taxa do bairro aplicada');
    assert.strictEqual(await pageValue(driver, 'document.activeElement.id'), 'dl_address');
    assert.strictEqual(await value(driver, '#dl_fee'), '7,00');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dl_zone').selectedOptions[0].textContent"),
      'Bela Vista — R$\u00a07,00');
    await type(driver, '#dl_cep', '04538133');
    await waitPage(driver, "document.querySelector('#dl_address').value === 'Avenida Faria Lima, '");
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('#dl_cep_hint').textContent")),
      'Itaim Bibi · São Paulo/SP · bairro sem taxa cadastrada: digite a taxa');
    assert.deepStrictEqual([await value(driver, '#dl_zone'), await value(driver, '#dl_fee')], ['', ''],
      'a district without a zone clears the zone set before, with its fee');
    await type(driver, '#dl_cep', '01310100');
    await waitPage(driver, "document.querySelector('#dl_address').value === 'Avenida Paulista, '");
    assert.strictEqual(await value(driver, '#dl_fee'), '7,00');
    await driver.findElement(By.css('#dl_address')).sendKeys('1000');
    await type(driver, '#dl_phone', '11987654321');
    const rafa = await pageValue(driver, "db.deliverers.find((c) => c.name === 'Rafa').id");
    await choose(driver, '#dl_courier', rafa);
    await click(driver, '#dl_cod');
    assert.deepStrictEqual(s.asked, ['/ws/01310100/json/', '/ws/04538133/json/', '/ws/01310100/json/']);
    await screenshot(driver, 'deliveries-pdv').catch(() => {});
    assert.ok((await pageValue(driver, nb("document.querySelector('#pdv_totals').innerText"))).includes('R$ 80,00'));
    await payCart(driver, '10000');
    const doc = await stored(driver);
    const sale = doc.sales.find((x) => x.number === 1);
    assert.deepStrictEqual([sale.fee, sale.total, sale.change], [700, 8000, 2000]);
    assert.deepStrictEqual(sale.delivery, { address: 'Avenida Paulista, 1000 - Bela Vista', status: 'pendente',
      zoneId: doc.deliveryZones[0].id, zone: 'Bela Vista', delivererId: rafa, deliverer: 'Rafa',
      phone: '(11) 98765-4321', cod: true });
    assert.strictEqual(sale.userId, 'op1');
    await click(driver, '#modal [data-action="rcSlip"]');
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view .rc')");
    const slip = await pageValue(driver, nb("document.querySelector('#modal .rc').innerText"));
    assert.ok(/LEVAR TROCO DE\s+R\$ 20,00/.test(slip), slip);
    assert.ok(slip.includes('ENTREGA Nº 0001'), slip);
    await screenshot(driver, 'deliveries-slip').catch(() => {});
    await click(driver, '#modal [data-close]');
    assert.strictEqual(await pageValue(driver, 'cart.delivery || cart.cod || cart.cep !== ""'), false);
  });

  await t.test('a second delivery takes the chosen client\'s address and zone, paid by Pix', async () => {
    await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
    await driver.findElement(By.css('#q')).sendKeys('2000000000015', Key.ENTER);
    await type(driver, '#pdv_client', 'Joana', Key.TAB);
    await click(driver, '#pdv_delivery');
    await waitPage(driver, "!!document.querySelector('.pdv-delivery #dl_cep')");
    assert.deepStrictEqual(await pageValue(driver, `[...document.querySelectorAll('#dl_cep, #dl_address, #dl_phone, #dl_fee')]
      .map((e) => e.value)`), ['20040-020', 'Rua do Ouvidor, 50', '(21) 98888-7777', '5,00']);
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('#dl_cep_hint').textContent")),
      'Centro · Rio de Janeiro · endereço do cadastro · taxa do bairro aplicada');
    assert.strictEqual(s.asked.length, 3, 'the stored code is not looked up');
    await click(driver, '[data-action="pay"]');
    await waitPage(driver, "!!document.querySelector('#modal .pay #pay_amount')");
    await click(driver, '#modal [data-action="payMethod"][data-id="pix"]');
    await waitPage(driver, "!document.querySelector('#pay_finish').disabled");
    await click(driver, '#pay_finish');
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view .rc')");
    await closeReceipt(driver);
    const sale = (await stored(driver)).sales.find((x) => x.number === 2);
    assert.strictEqual(sale.total, 2000);
    assert.strictEqual(sale.delivery.address, 'Rua do Ouvidor, 50 - Centro');
    assert.strictEqual(sale.delivery.zone, 'Centro');
    assert.strictEqual(sale.delivery.cod, undefined);
    assert.strictEqual(sale.delivery.phone, '(21) 98888-7777');
  });

  await t.test('the deliveries screen lists both pending with the courier\'s cash', async () => {
    await openDeliveries(driver);
    const rows = await tableRows(driver, '.dlv-list tbody tr');
    assert.strictEqual(rows.length, 2);
    assert.deepStrictEqual([rows[0][0], rows[0][2], rows[0][3], rows[0][5], rows[0][6]],
      ['2', 'Joana Prado', 'Rua do Ouvidor, 50 - Centro Centro', 'R$ 20,00', 'PENDENTE']);
    assert.deepStrictEqual([rows[1][0], rows[1][2], rows[1][3]], ['1', 'Consumidor',
      'Avenida Paulista, 1000 - Bela Vista Bela Vista COBRAR NA ENTREGA · LEVAR TROCO R$ 20,00']);
    assert.deepStrictEqual(await tableRows(driver, '.dlv-cod tbody tr'), [['Rafa', 'R$ 80,00', 'R$ 0,00', '']]);
    assert.deepStrictEqual(await tableRows(driver, '.dlv-today tbody tr'),
      [['Rafa', '1', 'R$ 7,00'], ['Sem entregador', '1', 'R$ 5,00']]);
    const zeca = await pageValue(driver, "db.deliverers.find((c) => c.name === 'Zeca').id");
    const second = await pageValue(driver, 'db.sales.find((x) => x.number === 2).id');
    await choose(driver, `[data-courier="${second}"]`, zeca);
    await waitPage(driver, "db.sales.find((x) => x.number === 2).delivery.deliverer === 'Zeca'");
    const doc = await stored(driver);
    assert.strictEqual(doc.sales.find((x) => x.number === 2).delivery.delivererId, zeca);
  });

  await t.test('the cash register warns about the courier\'s cash before settling', async () => {
    await click(driver, '#nav [data-view="cash"]');
    await waitPage(driver, "view === 'cash' && !!document.querySelector('[data-action=\"close\"]')");
    await click(driver, '[data-action="close"]');
    await waitPage(driver, "!!document.querySelector('#cl_counted')");
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('#modal .cash-warn').textContent")),
      'R$ 80,00 em dinheiro ainda está com entregadores. Acerte em Entregas antes de contar a gaveta, senão a conferência vai mostrar falta.');
    await click(driver, '#modal [data-close]');
  });

  await t.test('the first delivery goes out, the customer is notified, and it is delivered', async () => {
    await openDeliveries(driver);
    const first = await pageValue(driver, 'db.sales.find((x) => x.number === 1).id');
    await click(driver, `[data-action="next"][data-id="${first}"]`);
    await waitPage(driver, "db.sales.find((x) => x.number === 1).delivery.status === 'em rota'");
    await click(driver, `[data-action="notify"][data-id="${first}"]`);
    await driver.wait(() => s.links().length === 1);
    const m = /^https:\/\/wa\.me\/(\d+)\?text=(.*)$/.exec(s.links()[0]);
    assert.ok(m, s.links()[0]);
    assert.strictEqual(m[1], '5511987654321');
    assert.strictEqual(decodeURIComponent(m[2]).replace(/\u00a0/g, ' '),
      'Olá! Seu pedido #1 da Adega Teste saiu para entrega com Rafa. Total: R$ 80,00. Já já chega aí!');
    await click(driver, `[data-action="next"][data-id="${first}"]`);
    await waitPage(driver, "db.sales.find((x) => x.number === 1).delivery.status === 'entregue'");
    assert.strictEqual((await tableRows(driver, '.dlv-list tbody tr')).length, 1, 'open only hides it');
    await choose(driver, '#dlv_filter', 'all');
    const rows = await tableRows(driver, '.dlv-list tbody tr');
    assert.deepStrictEqual([rows[1][0], rows[1][4], rows[1][6]], ['1', 'Rafa', 'ENTREGUE']);
    await screenshot(driver, 'deliveries-list').catch(() => {});
    assert.deepStrictEqual(await tableRows(driver, '.dlv-cod tbody tr'), [['Rafa', 'R$ 0,00', 'R$ 80,00', 'ACERTAR']]);
    const doc = await stored(driver);
    assert.strictEqual(doc.sales.find((x) => x.number === 1).delivery.status, 'entregue');
  });

  await t.test('the courier settles with less than owed; the difference stays on record', async () => {
    await click(driver, '.dlv-cod [data-action="settle"]');
    await waitPage(driver, "!!document.querySelector('#st_got')");
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('#modal h2').textContent")), 'Acerto com Rafa×');
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('.dlv-settle').innerText.replace(/\\s+/g, ' ').trim()")),
      '#1 · Avenida Paulista, 1000 - Bela Vista R$ 80,00');
    assert.strictEqual(await value(driver, '#st_got'), '80,00');
    await screenshot(driver, 'deliveries-settle').catch(() => {});
    await click(driver, '.dlv-settle input');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#st_ok').disabled"), true);
    await click(driver, '.dlv-settle input');
    const got = await driver.findElement(By.css('#st_got'));
    await driver.executeScript('arguments[0].select();', got);
    await got.sendKeys('7500');
    assert.strictEqual(await pageValue(driver, nb("document.querySelector('#st_diff').textContent")),
      'Faltam R$ 5,00 no acerto.');
    await click(driver, '#st_ok');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    assert.deepStrictEqual(await lastToast(driver), ['Acerto registrado com diferença de -R$ 5,00.', true]);
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('.dlv-cod')"), false);
    const doc = await stored(driver);
    const settledRec = doc.sales.find((x) => x.number === 1).delivery.settled;
    assert.deepStrictEqual([settledRec.by, settledRec.owed, settledRec.diff], ['op1', 8000, -500]);
    assert.ok(settledRec.at > 0);
    assert.strictEqual(doc.auditLog[0].action.replace(/\u00a0/g, ' '),
      'Acerto com Rafa: 1 entrega(s), a receber R$ 80,00, recebido R$ 75,00 (diferença -R$ 5,00)');
    const rows = await tableRows(driver, '.dlv-list tbody tr');
    assert.ok(rows[1][3].endsWith('COBRADO E ACERTADO'), rows[1][3]);
  });

  await t.test('a delivery without a phone asks for one and keeps it', async () => {
    await inPage(driver, `async () => {
      db.sales.push({ id: 'old1', number: 3, at: Date.now() - 3600000, sessionId: 'cx1', items: [], subtotal: 1000,
        discount: 0, fee: 0, service: 0, servicePct: 0, total: 1000, payments: [{ method: 'pix', amount: 1000,
        installments: 1, feePct: 0 }], change: 0, delivery: { address: 'Rua B, 2', status: 'pendente' },
        clientId: '', userId: 'op1', commissionPct: 0 });
      db.counters.sale = 3;
      save();
      renderDeliveries(document.querySelector('#main'));
      return flushSave();
    }`);
    await click(driver, '[data-action="notify"][data-id="old1"]');
    await waitPage(driver, "!!document.querySelector('#nt_phone')");
    await type(driver, '#nt_phone', '98765432');
    await click(driver, '#nt_ok');
    assert.deepStrictEqual(await lastToast(driver), ['Digite DDD + número, por exemplo (11) 99999-8888.', true]);
    assert.strictEqual(s.links().length, 1);
    await type(driver, '#nt_phone', '11912345678');
    await click(driver, '#nt_ok');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    await driver.wait(() => s.links().length === 2);
    assert.ok(s.links()[1].startsWith('https://wa.me/5511912345678?text='), s.links()[1]);
    assert.ok(decodeURIComponent(s.links()[1]).includes('Recebemos seu pedido #3 na Adega Teste'));
    const doc = await stored(driver);
    assert.strictEqual(doc.sales.find((x) => x.id === 'old1').delivery.phone, '(11) 91234-5678');
  });

  await t.test('after settling, the cash register expects the sale\'s cash without a warning', async () => {
    await click(driver, '#nav [data-view="cash"]');
    await waitPage(driver, "view === 'cash' && !!document.querySelector('[data-action=\"close\"]')");
    await click(driver, '[data-action="close"]');
    await waitPage(driver, "!!document.querySelector('#cl_counted')");
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#modal .cash-warn')"), false);
    assert.strictEqual(await pageValue(driver, 'sessionSummary(openSession()).expected'), 8000);
    await click(driver, '#modal [data-close]');
    await screenshot(driver, 'deliveries').catch(() => {});
  });
});
