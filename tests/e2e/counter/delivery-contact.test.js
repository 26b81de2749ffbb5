// A delivery's contact data in the real web view, against a postal-code
// service of the test's own that answers at once, answers late (when the
// test lets it), does not know a code or fails: what a look-up fills stays
// with the cart and the code that asked, and goes when the code changes.
// Phones typed in any usual form are stored as DDD + number and open the
// chat at the right number; a receipt too long for a chat link keeps its
// totals. Each sale is checked in what the host stored, with the stock, the
// drawer's expected cash and the courier's cash worked out here.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const http = require('http');
const { Key } = require('selenium-webdriver');
const { fakeOpener, startApp, inPage } = require('../harness');
const { xKeys } = require('../x-keys');
const { PERSON_GAP_MS } = require('../person-keys');
const { lastToast, resizeWindow, ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, By, storedDoc, payCart } = require('../frame-helpers');

const OPENING = 10000;
const ICE = { id: 'p2', name: 'Gelo em cubos 5kg', barcode: '2000000000015', category: 'Gelo', brand: '',
  price: 1500, cost: 500, stock: 40, minStock: 0, packSize: 1 };
const ZONE_FEE = 700;
const PAULISTA = { logradouro: 'Avenida Paulista', bairro: 'Bela Vista', localidade: 'São Paulo', uf: 'SP' };

// The postal-code service: KNOWN answers at once, LATE when release() is
// called, UNKNOWN is not found and BROKEN fails.
const KNOWN = '01310100';
const LATE = '01311000';
const UNKNOWN = '99999999';
const BROKEN = '02000000';

function cepService() {
  const held = [];
  const server = http.createServer((req, res) => {
    const code = (/^\/ws\/(\d{8})\/json\/$/.exec(req.url) || [])[1];
    const answer = (body, status = 200) => {
      res.writeHead(status, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(body));
    };
    if (code === KNOWN) answer(PAULISTA);
    else if (code === LATE) held.push({ since: Date.now(), send: () => answer(PAULISTA) });
    else if (code === BROKEN) answer({ message: 'falhou' }, 500);
    else answer({ erro: true });
  });
  // Sends the held answers; gives how long the oldest one waited, in ms.
  const release = () => {
    const now = Date.now();
    return held.splice(0).reduce((most, h) => {
      h.send();
      return Math.max(most, now - h.since);
    }, 0);
  };
  return { server, release, waiting: () => held.length };
}

let driver;
const nb = (expr) => `(${expr}).replace(/\\u00a0/g, ' ')`;
const value = (sel) => pageValue(driver, `document.querySelector(${JSON.stringify(sel)}).value`);
const hint = () => pageValue(driver, nb("document.querySelector('#dl_cep_hint').textContent"));
const click = (sel) => driver.findElement(By.css(sel)).click();

// A real click on a row of a long list, scrolled into the screen first.
async function clickInList(sel) {
  const el = await driver.findElement(By.css(sel));
  await driver.executeScript("arguments[0].scrollIntoView({ block: 'center' });", el);
  await el.click();
}

async function type(sel, ...keys) {
  const el = await driver.findElement(By.css(sel));
  await el.clear();
  await el.sendKeys(...keys);
}

// A fresh cart with one bag of ice and the delivery box open.
async function iceForDelivery() {
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q') && cart.items.length === 0");
  await driver.findElement(By.css('#q')).sendKeys(ICE.barcode, Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
  await click('#pdv_delivery');
  await waitPage(driver, "!!document.querySelector('.pdv-delivery #dl_cep')");
}

// Each case starts on an empty sales screen, whatever the case before left.
async function freshStart() {
  await inPage(driver, "async () => { closeModal(); Object.assign(cart, emptyCart()); go('pdv'); }");
}

// Each answer the host hands the page back is noted in cepAnswers: a held
// answer must reach the page as an answer, not as the failure the host
// gives once it stops waiting for the service (after 8 s), or the case
// would prove nothing.
async function noteAnswers() {
  await driver.executeScript(`if (!window.cepAnswers) {
    const ask = cepLookup;
    cepLookup = (code) => ask(code).then((r) => { cepAnswers.push(code); return r; });
  }
  window.cepAnswers = [];`);
}

const answered = (code) => waitPage(driver, `window.cepAnswers.includes(${JSON.stringify(code)})`);

// Pays the cart in cash with the amount offered and closes the receipt.
async function payAndClose() {
  await payCart(driver);
  await click('#modal .receipt-actions [data-close]');
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
}

// The stored sale number "n" with the figures around it: stock of ice, the
// drawer's expected cash and what couriers owe, as the page reckons them.
async function storedSale(n) {
  const doc = await storedDoc(driver);
  const figures = await pageValue(driver, '({ expected: sessionSummary(openSession()).expected, owed: codPendingAll() })');
  return { doc, sale: doc.sales.find((s) => s.number === n), stock: doc.products.find((p) => p.id === ICE.id).stock,
    ...figures };
}

// What the shop must show after "sales" (totals of cash sales) and "cod" of
// them with cash on delivery.
function expectedFigures(totals, codTotals) {
  const sum = (list) => list.reduce((t, x) => t + x, 0);
  return { stock: ICE.stock - totals.length, expected: OPENING + sum(totals), owed: sum(codTotals) };
}

test('a delivery\'s address and phone', async (t) => {
  const cep = cepService();
  await new Promise((res) => cep.server.listen(0, '127.0.0.1', res));
  t.after(() => cep.server.close());
  const opener = fakeOpener();
  const app = await startApp({ env: { PDV_URL_OPENER: opener.script,
    PDV_CEP_URL: `http://127.0.0.1:${cep.server.address().port}` } });
  driver = app.driver;
  t.after(() => app.stop());
  await resizeWindow(driver, { width: 1440, height: 900 });
  const admin = await seedAdmin(driver, 'Ana');
  await signIn(driver, admin.id, ADMIN_PIN);
  const seeded = await inPage(driver, `async () => {
    db.products.push(${JSON.stringify(ICE)});
    db.deliveryZones = [{ id: 'z1', name: 'Bela Vista', fee: ${ZONE_FEE} }];
    db.deliverers = [{ id: 'd1', name: 'Rafa' }];
    db.clients.push({ id: 'c1', name: 'Joana Prado', phone: '(21) 98888-7777', doc: '', birth: '', cep: '',
      address: '', district: '', city: '' });
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: ${OPENING}, moves: [] });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });
  await click('#nav [data-view="pdv"]');
  const cashTotals = [];
  const codTotals = [];

  await t.test('a failed or unknown code takes out the district and zone the last code filled', async () => {
    await freshStart();
    await iceForDelivery();
    await click('#dl_cod');
    const filled = async () => {
      await waitPage(driver, "document.querySelector('#dl_address').value === 'Avenida Paulista, '");
      assert.deepStrictEqual([await value('#dl_zone'), await value('#dl_fee')], ['z1', '7,00']);
    };
    await type('#dl_cep', KNOWN);
    await filled();
    await type('#dl_cep', BROKEN);
    await waitPage(driver, "document.querySelector('#dl_cep_hint').classList.contains('err')");
    assert.strictEqual(await hint(), 'Sem internet ou o serviço de CEP não respondeu. Digite o endereço.');
    assert.deepStrictEqual([await value('#dl_zone'), await value('#dl_fee')], ['', '']);
    assert.strictEqual(await pageValue(driver, 'cart.district'), '');
    await type('#dl_cep', KNOWN);
    await filled();
    await type('#dl_cep', UNKNOWN);
    await waitPage(driver, "document.querySelector('#dl_cep_hint').textContent === 'CEP não encontrado.'");
    assert.deepStrictEqual([await value('#dl_zone'), await value('#dl_fee')], ['', '']);
    await type('#dl_address', 'Rua Certa, 10');
    await payAndClose();
    cashTotals.push(ICE.price);
    codTotals.push(ICE.price);
    const got = await storedSale(1);
    assert.deepStrictEqual(got.sale.delivery, { address: 'Rua Certa, 10', status: 'pendente', cod: true });
    assert.deepStrictEqual([got.sale.fee, got.sale.total], [0, ICE.price]);
    assert.deepStrictEqual({ stock: got.stock, expected: got.expected, owed: got.owed },
      expectedFigures(cashTotals, codTotals));
    const slip = await pageValue(driver, nb("romaneioHtml(db.sales.find((s) => s.number === 1)).replace(/<[^>]+>/g, ' ')"));
    assert.ok(slip.includes('Rua Certa, 10') && !slip.includes('Bela Vista'), slip);
  });

  await t.test('an answer that comes after the sale never reaches the next customer\'s cart', async () => {
    await freshStart();
    await iceForDelivery();
    await type('#dl_address', 'Rua Um, 1');
    await noteAnswers();
    await type('#dl_cep', LATE);
    await driver.wait(() => cep.waiting() === 1);
    assert.strictEqual(await hint(), 'Buscando o CEP…');
    await payCart(driver);
    // The sale is finished and the cart is the next customer's.
    cep.release();
    await answered(LATE);
    await click('#modal .receipt-actions [data-close]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    await iceForDelivery();
    await type('#dl_address', 'Rua Nova, 5');
    assert.deepStrictEqual([await value('#dl_address'), await value('#dl_zone'), await value('#dl_fee'),
      await pageValue(driver, 'cart.district')], ['Rua Nova, 5', '', '', '']);
    await payAndClose();
    cashTotals.push(ICE.price, ICE.price);
    const got = await storedSale(3);
    assert.deepStrictEqual(got.doc.sales.find((s) => s.number === 2).delivery, { address: 'Rua Um, 1', status: 'pendente' });
    assert.deepStrictEqual(got.sale.delivery, { address: 'Rua Nova, 5', status: 'pendente' });
    assert.deepStrictEqual([got.sale.fee, got.sale.total], [0, ICE.price]);
    assert.deepStrictEqual({ stock: got.stock, expected: got.expected, owed: got.owed },
      expectedFigures(cashTotals, codTotals));
  });

  await t.test('a late answer keeps the address typed meanwhile and brings only district and zone', async () => {
    await freshStart();
    await iceForDelivery();
    await click('#dl_cod');
    await noteAnswers();
    await type('#dl_cep', LATE);
    await driver.wait(() => cep.waiting() === 1);
    // Typed as real keys at a person's pace: the host waits 8 s for the
    // service, and keys sent one WebDriver call at a time can take longer
    // than that on a busy machine.
    const typed = 'Alameda Santos, 200 ap 31';
    const address = await driver.findElement(By.css('#dl_address'));
    await address.clear();
    await address.click();
    await xKeys(driver, typed, [], PERSON_GAP_MS);
    await waitPage(driver, `document.querySelector('#dl_address').value === ${JSON.stringify(typed)}`);
    cep.release();
    await answered(LATE);
    await waitPage(driver, nb("document.querySelector('#dl_cep_hint').textContent") +
      " === 'Bela Vista · São Paulo/SP · taxa do bairro aplicada'", 15000);
    assert.deepStrictEqual([await value('#dl_address'), await value('#dl_zone'), await value('#dl_fee')],
      ['Alameda Santos, 200 ap 31', 'z1', '7,00']);
    await payAndClose();
    const total = ICE.price + ZONE_FEE;
    cashTotals.push(total);
    codTotals.push(total);
    const got = await storedSale(4);
    assert.deepStrictEqual(got.sale.delivery, { address: 'Alameda Santos, 200 ap 31 - Bela Vista', status: 'pendente',
      zoneId: 'z1', zone: 'Bela Vista', cod: true });
    assert.deepStrictEqual([got.sale.fee, got.sale.total], [ZONE_FEE, total]);
    assert.deepStrictEqual({ stock: got.stock, expected: got.expected, owed: got.owed },
      expectedFigures(cashTotals, codTotals));
  });

  await t.test('phones typed in any usual form are stored as DDD + number and open the chat there', async () => {
    await freshStart();
    const rows = [
      // [typed, shown and stored, chat number]
      ['+55 11 98765-4321', '(11) 98765-4321', '5511987654321'],
      ['0 11 98765-4321', '(11) 98765-4321', '5511987654321'],
      ['11987654321', '(11) 98765-4321', '5511987654321'],
      ['(11) 3333-4444', '(11) 3333-4444', '551133334444'],
      ['+55 11 3333-4444', '(11) 3333-4444', '551133334444'],
      ['011 3333-4444', '(11) 3333-4444', '551133334444'],
    ];
    const numbers = [];
    for (const [typed, shown] of rows) {
      await iceForDelivery();
      await type('#dl_address', 'Rua A, 1');
      await type('#dl_phone', typed);
      assert.strictEqual(await value('#dl_phone'), shown, typed);
      await payAndClose();
      cashTotals.push(ICE.price);
      numbers.push(await pageValue(driver, 'db.sales[db.sales.length - 1].number'));
    }
    const doc = await storedDoc(driver);
    rows.forEach(([typed, shown], i) => {
      assert.strictEqual(doc.sales.find((s) => s.number === numbers[i]).delivery.phone, shown, typed);
    });
    await click('#nav [data-view="deliveries"]');
    await waitPage(driver, "view === 'deliveries' && !!document.querySelector('.dlv-list')");
    const before = opener.links().length;
    for (let i = 0; i < rows.length; i++) {
      const id = doc.sales.find((s) => s.number === numbers[i]).id;
      await clickInList(`[data-action="notify"][data-id="${id}"]`);
      await driver.wait(() => opener.links().length === before + i + 1);
      const link = opener.links()[before + i];
      assert.ok(link.startsWith(`https://wa.me/${rows[i][2]}?text=`), `${rows[i][0]}: ${link}`);
    }
    await click('#nav [data-view="pdv"]');

    await iceForDelivery();
    await type('#dl_address', 'Rua A, 1');
    await type('#dl_phone', '11 98765-43210', Key.TAB);
    assert.strictEqual(await value('#dl_phone'), '119876543210', 'a number too long is shown whole');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#dl_phone').classList.contains('bad')"), true);
    await click('[data-action="pay"]');
    assert.deepStrictEqual(await lastToast(driver), ['WhatsApp do cliente com números demais: DDD + número (ou deixe vazio).', true]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
    await inPage(driver, 'async () => { resetCartLines(); cart.delivery = false; redrawPDV(); }');
    const got = await storedSale(numbers[numbers.length - 1]);
    assert.strictEqual(got.doc.sales.length, 4 + rows.length, 'the refused number sold nothing');
    assert.deepStrictEqual({ stock: got.stock, expected: got.expected, owed: got.owed },
      expectedFigures(cashTotals, codTotals));
  });

  await t.test('a receipt of 60 items goes to the chat with its totals, payments and closing', async () => {
    const r = await inPage(driver, `async () => {
      const items = Array.from({ length: 60 }, (_, i) => ({ productId: 'p2', name: 'Gelo em cubos 5kg lote ' + (i + 1),
        cost: 500, qty: 1, price: 1500 }));
      db.sales.push({ id: 'big', number: 99, at: Date.now(), sessionId: 'cx1', items, subtotal: 90000, discount: 0,
        fee: 0, service: 0, servicePct: 0, total: 90000, change: 0, delivery: null, clientId: 'c1', userId: '',
        commissionPct: 0, payments: [{ method: 'pix', amount: 40000, installments: 1, feePct: 0 },
          { method: 'dinheiro', amount: 50000, installments: 1, feePct: 0 }] });
      showReceipt(db.sales[db.sales.length - 1]);
      return true;
    }`);
    assert.deepStrictEqual(r, { ok: true });
    const before = opener.links().length;
    await click('#modal [data-action="rcChat"]');
    await driver.wait(() => opener.links().length === before + 1);
    assert.deepStrictEqual(await lastToast(driver), ['Abrimos o WhatsApp no navegador. Confira a mensagem e envie.', false]);
    const link = opener.links()[before];
    assert.ok(link.startsWith('https://wa.me/5521988887777?text='), link);
    const text = decodeURIComponent(link.slice(link.indexOf('?text=') + 6)).replace(/\u00a0/g, ' ');
    assert.ok([...text].length <= 1500, `${[...text].length} characters`);
    const lines = text.split('\n');
    const more = lines.find((l) => l.startsWith('… e mais '));
    const shown = lines.filter((l) => l.startsWith('1 x Gelo em cubos 5kg lote ')).length;
    assert.strictEqual(more, `… e mais ${60 - shown} itens`);
    assert.ok(shown > 0);
    assert.deepStrictEqual(lines.slice(-6), ['', '*Total: R$ 900,00*', 'PIX: R$ 400,00', 'Dinheiro: R$ 500,00', '',
      'Obrigado pela preferência!'], text);
    await click('#modal .receipt-actions [data-close]');
  });
});
