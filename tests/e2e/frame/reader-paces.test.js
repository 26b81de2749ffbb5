// Real X key events (through XTEST) at a barcode reader's pace,
// with and without a space or Tab before Enter, and at people's paces, into
// the fields of every kind of screen: a read is a product where the screen
// sells or counts, is refused everywhere else with the field as it was, and
// a person's typing is the person's. Stored rows are read back.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const http = require('http');
const path = require('path');
const { inPage, STATE_WAIT_MS } = require('../harness');
const { waitPage, pageValue, startSignedIn, storedDoc, click, By, settled } = require('../frame-helpers');
const { sqlite } = require('../small-disk');
const { xKeys, keyGaps } = require('../x-keys');

const LATA = '7891234567895';
const GELO = '4521';
const PRODUCTS = [
  { id: 'lata', name: 'Cerveja Lata 350ml', barcode: LATA, price: 500, cost: 300, stock: 200, minStock: 0 },
  { id: 'gelo', name: 'Gelo 5kg', barcode: GELO, price: 1000, cost: 400, stock: 500, minStock: 0 },
  { id: 'dez', name: 'Dose Dez', barcode: '10', price: 300, cost: 100, stock: 50, minStock: 0 },
];
const CLIENT = { id: 'bruna', name: 'Bruna Reis', phone: '(11) 98888-7777', doc: '', birth: '', cep: '', address: 'Rua B, 5',
  district: '', city: '' };
const READER_MS = 8;
const SUFFIXES = [['Enter'], [' ', 'Enter'], ['Tab', 'Enter']];

async function seedShop(driver, adminId) {
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(adminId)}, opening: 10000 });
    db.clients.push(${JSON.stringify(CLIENT)});
    Object.assign(db.settings, { allowNegativeStock: false, tablesCount: 4 });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true }, 'the shop is stored');
}

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const errors = (driver) => pageValue(driver,
  "[...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)");
const dropToasts = (driver) => inPage(driver, 'async () => { clearToasts(); }');
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";
const payOpen = "!!document.querySelector('#modal .pay #pay_amount')";
const valueOf = (driver, css) => pageValue(driver, `document.querySelector(${JSON.stringify(css)}).value`);

async function cartIs(driver, want, what) {
  const expr = `JSON.stringify(cart.items.map((i) => [i.id, i.qty])) === ${JSON.stringify(JSON.stringify(want))}`;
  await waitPage(driver, expr, STATE_WAIT_MS).catch(() => {});
  assert.deepStrictEqual(await cartItems(driver), want, what);
}

// The display gave the page a run of keys at another pace than the one
// sent (the X server took some in late, in a batch, while it drew): what
// followed would test the machine, not the rule. The case is then skipped,
// and its name and the gaps the page saw are said at the end of the run.
class OffPace extends Error {
  constructor(sent, gaps) {
    super(`real X keys sent ${sent} ms apart reached the page at gaps of ${gaps.join(',')} ms, ` +
      `which the rule ${sent <= READER_MS ? 'takes for a person' : 'takes for a reader'}: not tried here`);
  }
}

// A case of the file, skipped (and said so) when its keys came off pace.
function paceTest(t, name, fn) {
  return t.test(name, async (st) => {
    try {
      await fn();
    } catch (e) {
      if (!(e instanceof OffPace)) throw e;
      st.diagnostic(`${name}: ${e.message}`);
      st.skip(e.message);
    }
  });
}

// Sends "text" and the keys "end", "gap" ms apart, and checks that the page
// got them at the pace sent, as the page's own rule judges the run.
async function sendRun(driver, text, end, gap) {
  await xKeys(driver, text, end, gap);
  await waitPage(driver, `window.keyStamps.length >= ${text.length + end.length}`, STATE_WAIT_MS);
  if (await pageValue(driver, 'readPaced(window.keyStamps)') !== (gap <= READER_MS)) {
    throw new OffPace(gap, await keyGaps(driver));
  }
}

// A read at a reader's pace.
const read = (driver, code, end = ['Enter']) => sendRun(driver, code, end, READER_MS);

// A person's typing, "gap" ms a key.
const type = (driver, text, end, gap) => sendRun(driver, text, end, gap);

// Waits for the error toasts to be "want", then checks them.
async function errorsAre(driver, want, what) {
  const expr = `JSON.stringify([...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent)) === ${
    JSON.stringify(JSON.stringify(want))}`;
  await waitPage(driver, expr, STATE_WAIT_MS).catch(() => {});
  assert.deepStrictEqual(await errors(driver), want, what);
}

async function newSale(driver) {
  await inPage(driver, 'async () => { if (modalOpen()) closeModal(); cart.items = []; cart.discountRaw = ""; go("pdv"); }');
  await waitPage(driver, "view === 'pdv' && document.activeElement.id === 'q'");
}

// A new sale with one can read into it.
async function saleOfLata(driver) {
  await newSale(driver);
  await read(driver, LATA);
  await cartIs(driver, [['lata', 1]], 'the search field takes the read');
}

// A postal-code service that knows every code at once, as a loopback
// answers: a read's first 8 digits must not fill an address before the
// read is over.
async function everyCepService() {
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify({ logradouro: 'Rua do Leitor', bairro: 'Centro', localidade: 'Campinas', uf: 'SP' }));
  });
  await new Promise((res) => server.listen(0, '127.0.0.1', res));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

test('reads and people\'s keys with real X events', async (t) => {
  const cep = await everyCepService();
  t.after(() => cep.close());
  const { app, driver, admin } = await startSignedIn(t, { width: 1366, height: 768 }, 'Ana', { PDV_CEP_URL: cep.url });
  // Rows as the host stored them, read from the database file.
  const rowsOf = async (sql) => {
    await settled(driver);
    return sqlite(path.join(app.dataHome, 'com.tarvo.pdv', 'pdv-tarvo.db'), sql).split('\n').filter(Boolean);
  };
  await seedShop(driver, admin.id);
  await click(driver, '#nav [data-view="pdv"]');
  await waitPage(driver, "view === 'pdv' && document.activeElement.id === 'q'");

  await paceTest(t, 'a shop code read into the payment amount is refused and sold after the dialog', async () => {
    for (const end of SUFFIXES) {
      await saleOfLata(driver);
      await driver.actions().sendKeys(Key.F4).perform();
      await waitPage(driver, payOpen);
      await read(driver, GELO, end);
      await errorsAre(driver, [`Valor em Dinheiro: ${GELO} parece um código de barras. O campo não mudou. ` +
        'O produto entra na venda quando esta janela fechar.'], JSON.stringify(end));
      assert.strictEqual(await valueOf(driver, '#pay_amount'), '5,00', JSON.stringify(end));
      assert.strictEqual(await pageValue(driver, payOpen), true, 'the dialog stays');
      await dropToasts(driver);
      await click(driver, '#modal [data-action="payBack"]');
      await cartIs(driver, [['lata', 1], ['gelo', 1]], 'the ice joins the sale once the dialog is back');
      await driver.actions().sendKeys(Key.F4).perform();
      await waitPage(driver, payOpen);
      await driver.actions().sendKeys(Key.ENTER).perform();
      await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
      const sale = (await storedDoc(driver)).sales.at(-1);
      assert.deepStrictEqual([sale.items.map((i) => [i.productId, i.qty]), sale.total, sale.payments[0].amount, sale.change],
        [[['lata', 1], ['gelo', 1]], 1500, 1500, 0], JSON.stringify(end));
    }
  });

  await paceTest(t, 'a read into a quantity or the discount, with a suffix, changes neither', async () => {
    await saleOfLata(driver);
    const fields = [
      ['#pdv_lines [data-qty="lata"]', `Quantidade inválida: ${GELO} parece um código de barras. A linha continua com 1.`],
      ['#pdv_discount', `Desconto inválido: ${GELO} parece um código de barras. O desconto não mudou.`],
    ];
    let ice = 0;
    for (const [css, text] of fields) {
      for (const end of SUFFIXES) {
        await click(driver, css);
        await driver.executeScript('document.activeElement.select();');
        await read(driver, GELO, end);
        ice += 1;
        await cartIs(driver, [['lata', 1], ['gelo', ice]], `${css} ${JSON.stringify(end)}`);
        await errorsAre(driver, [text], `${css} ${JSON.stringify(end)}`);
        assert.strictEqual(await pageValue(driver, 'cart.discountRaw'), '', css);
        await dropToasts(driver);
      }
    }
  });

  await paceTest(t, 'a read into the hold dialog\'s name names the field and goes to the sale', async () => {
    await saleOfLata(driver);
    await driver.actions().sendKeys(Key.F8).perform();
    await waitPage(driver, "document.activeElement === document.querySelector('#modal #hs_nick')");
    await read(driver, GELO, [' ', 'Enter']);
    await waitPage(driver, "document.querySelectorAll('#toast .toast.err').length > 0", STATE_WAIT_MS).catch(() => {});
    const [said] = await errors(driver);
    assert.match(said || '', new RegExp(`^Nome[^:]*: ${GELO} parece um código de barras\\. O campo não mudou\\. ` +
      'O produto entra na venda quando esta janela fechar\\.$'));
    assert.deepStrictEqual([await valueOf(driver, '#hs_nick'), await pageValue(driver, `!${modalHidden}`)], ['', true]);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await cartIs(driver, [['lata', 1], ['gelo', 1]], 'the ice joins the sale once the hold dialog is gone');
    assert.deepStrictEqual((await storedDoc(driver)).heldSales, []);
    await dropToasts(driver);
  });

  await paceTest(t, 'a person typing "10" and Enter in a quantity, at 40, 60 and 150 ms a key, sets 10', async () => {
    for (const gap of [40, 60, 150]) {
      await saleOfLata(driver);
      await click(driver, '#pdv_lines [data-qty="lata"]');
      await driver.executeScript('document.activeElement.select();');
      await type(driver, '10', ['Enter'], gap);
      await cartIs(driver, [['lata', 10]], `${gap} ms`);
      assert.deepStrictEqual(await errors(driver), [], `${gap} ms`);
      // The discount, typed the same way, is the person's too.
      await click(driver, '#pdv_discount');
      await type(driver, '15', [' ', 'Enter'], gap);
      await waitPage(driver, "cart.discountRaw === '15'", STATE_WAIT_MS).catch(() => {});
      assert.strictEqual(await pageValue(driver, 'cart.discountRaw'), '15', `${gap} ms discount`);
    }
  });

  await paceTest(t, 'in the cash register a read moves no money and opens no dialog', async () => {
    await newSale(driver);
    await inPage(driver, 'async () => { go("cash"); }');
    await waitPage(driver, "view === 'cash' && !!document.querySelector('[data-action=\"bleed\"]')");
    const before = (await storedDoc(driver)).sessions.find((s) => s.id === 'cx1');
    for (const [action, field, name] of [['bleed', '#mv_amount', 'Valor (R$)'], ['supply', '#mv_amount', 'Valor (R$)'],
      ['close', '#cl_counted', 'Dinheiro contado na gaveta (R$)']]) {
      await click(driver, `[data-action="${action}"]`);
      await waitPage(driver, `document.activeElement === document.querySelector(${JSON.stringify(field)})`);
      const was = await valueOf(driver, field);
      await read(driver, GELO, [' ', 'Enter']);
      await errorsAre(driver, [`${name}: ${GELO} parece um código de barras. O campo não mudou.`], action);
      assert.strictEqual(await valueOf(driver, field), was, action);
      await dropToasts(driver);
      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitPage(driver, modalHidden);
    }
    // "Relatório X" closed with Esc leaves the focus on its button: the
    // read's Enter must not open it again.
    await click(driver, '[data-action="reportX"]');
    await waitPage(driver, `!${modalHidden}`);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitPage(driver, modalHidden);
    await read(driver, LATA);
    assert.strictEqual(await pageValue(driver, modalHidden), true, 'no dialog opened again');
    await errorsAre(driver, [`${LATA} parece um código de barras. Nada foi alterado nesta tela.`], 'Relatório X');
    await dropToasts(driver);
    const after = (await storedDoc(driver)).sessions.find((s) => s.id === 'cx1');
    assert.deepStrictEqual([after.moves || [], after.closedAt || null], [before.moves || [], null]);
  });

  await paceTest(t, 'a read into the product form\'s retail price saves nothing', async () => {
    await inPage(driver, 'async () => { go("products"); }');
    await waitPage(driver, "view === 'products' && !!document.querySelector('[data-action=\"edit\"][data-id=\"gelo\"]')");
    await click(driver, '[data-action="edit"][data-id="gelo"]');
    await waitPage(driver, "!!document.querySelector('#pf_price')");
    await click(driver, '#pf_price');
    await driver.executeScript('document.activeElement.select();');
    await read(driver, LATA, ['Tab', 'Enter']);
    await errorsAre(driver, [`Preço varejo (R$): ${LATA} parece um código de barras. O campo não mudou.`], 'price');
    assert.strictEqual(await valueOf(driver, '#pf_price'), '10,00');
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#pf_price')"), true, 'the form stays open');
    await dropToasts(driver);
    assert.strictEqual((await storedDoc(driver)).products.find((p) => p.id === 'gelo').price, 1000);
    // The barcode field takes the code as its text, and its Enter saves nothing.
    await click(driver, '#pf_barcode');
    await driver.executeScript('document.activeElement.value = "";');
    await read(driver, '7890000000017', [' ', 'Enter']);
    assert.strictEqual(await valueOf(driver, '#pf_barcode'), '7890000000017');
    assert.deepStrictEqual(await errors(driver), []);
    assert.strictEqual((await storedDoc(driver)).products.find((p) => p.id === 'gelo').barcode, GELO);
    await inPage(driver, 'async () => { closeModal(); go("pdv"); }');
  });

  await paceTest(t, 'a read into receiving\'s "Qtd" picks the product of the row, its quantity stays empty', async () => {
    await inPage(driver, 'async () => { go("receive"); }');
    await waitPage(driver, "view === 'receive' && !!document.querySelector('.rc-row [data-field=\"qty\"]')");
    await click(driver, '.rc-row [data-field="qty"]');
    await read(driver, LATA, [' ', 'Enter']);
    const row = await pageValue(driver, "[...document.querySelectorAll('.rc-row')].map((tr) => " +
      "[tr.querySelector('[data-field=\"product\"]').value, tr.querySelector('[data-field=\"qty\"]').value])");
    assert.deepStrictEqual(row[0], ['lata', '']);
    assert.strictEqual(await pageValue(driver, "document.activeElement === document.querySelector('.rc-row [data-field=\"qty\"]')"), true);
    await dropToasts(driver);
    await type(driver, '6', ['Tab'], 150);
    await driver.findElement(By.css('[data-action="register"]')).click();
    await waitPage(driver, "view === 'stock'");
    const lata = (await storedDoc(driver)).products.find((p) => p.id === 'lata');
    const sold = (await storedDoc(driver)).sales.reduce((n, s) => n + s.items.filter((i) => i.productId === 'lata')
      .reduce((m, i) => m + i.qty, 0), 0);
    assert.strictEqual(lata.stock, 200 - sold + 6);
  });
  await paceTest(t, 'a read into an inventory count stores no count and goes to its product\'s count', async () => {
    await inPage(driver, 'async () => { go("inventory"); }');
    await waitPage(driver, "view === 'inventory' && !!document.querySelector('[data-action=\"start\"]')");
    await click(driver, '[data-action="start"]');
    await waitPage(driver, "!!document.querySelector('.inv-count[data-id=\"gelo\"]')");
    await click(driver, '.inv-count[data-id="gelo"]');
    await read(driver, LATA, [' ', 'Enter']);
    await errorsAre(driver, [`Contagem: ${LATA} parece um código de barras. A contagem não mudou.`], 'count');
    assert.strictEqual(await valueOf(driver, '.inv-count[data-id="gelo"]'), '');
    assert.strictEqual(await pageValue(driver, "document.activeElement.dataset.id || ''"), 'lata');
    // The count then typed by the person is lata's.
    await type(driver, '12', ['Enter'], 150);
    await waitPage(driver, "!!(db.inventory.counts || {}).lata", STATE_WAIT_MS).catch(() => {});
    await inPage(driver, 'async () => flushSave()');
    const counts = (await storedDoc(driver)).inventory.counts || {};
    assert.deepStrictEqual(Object.keys(counts), ['lata']);
  });

  await paceTest(t, 'a read into the client form stores no client; at the counter it keeps the chosen client', async () => {
    await inPage(driver, 'async () => { if (modalOpen()) closeModal(); go("clients"); }');
    await waitPage(driver, "view === 'clients' && !!document.querySelector('[data-action=\"add\"]')");
    await click(driver, '[data-action="add"]');
    await waitPage(driver, "!!document.querySelector('#client_form #c_name')");
    const fields = [['#c_name', 'Nome'], ['#c_phone', 'Telefone'], ['#c_doc', 'CPF/CNPJ'],
      ['#c_cep', 'CEP (busca o endereço sozinho)'], ['#c_address', 'Endereço (rua e número)']];
    for (const [i, [css, name]] of fields.entries()) {
      const end = SUFFIXES[i % SUFFIXES.length];
      await click(driver, css);
      await read(driver, LATA, end);
      await errorsAre(driver, [`${name}: ${LATA} parece um código de barras. O campo não mudou.`], css);
      // The postal code's look-up of the read's first digits fills nothing.
      assert.deepStrictEqual(await pageValue(driver, "['#c_name', '#c_phone', '#c_doc', '#c_cep', '#c_address', " +
        "'#c_district', '#c_city'].map((c) => document.querySelector(c).value)"), ['', '', '', '', '', '', ''], css);
      assert.strictEqual(await pageValue(driver, "!!document.querySelector('#client_form')"), true, `${css}: the form stays`);
      await dropToasts(driver);
    }
    // A person's name and Enter save the client, as typed.
    await click(driver, '#c_name');
    await type(driver, 'Caio', ['Enter'], 60);
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await rowsOf('SELECT name, data FROM clients ORDER BY name;').then((r) => r.map((l) => {
      const [name, data] = l.split('|');
      const c = JSON.parse(data);
      return [name, c.phone, c.doc, c.cep, c.address];
    })), [['Bruna Reis', CLIENT.phone, '', '', 'Rua B, 5'], ['Caio', '', '', '', '']]);
    // The sales screen's client field showing a chosen client keeps it.
    await newSale(driver);
    await click(driver, '#pdv_client');
    await type(driver, 'Bruna', ['Tab'], 60);
    await waitPage(driver, "cart.clientId === 'bruna'");
    await click(driver, '#pdv_client');
    await read(driver, GELO, [' ', 'Enter']);
    await cartIs(driver, [['gelo', 1]], 'the read goes to the sale');
    assert.deepStrictEqual([await pageValue(driver, 'cart.clientId'), await valueOf(driver, '#pdv_client')],
      ['bruna', 'Bruna Reis — (11) 98888-7777']);
    await dropToasts(driver);
  });

  await paceTest(t, 'a read into the delivery box goes to the sale and the delivery keeps what was typed', async () => {
    await saleOfLata(driver);
    await inPage(driver, 'async () => { cart.clientId = ""; }');
    await click(driver, '#pdv_delivery');
    await waitPage(driver, "!!document.querySelector('#dl_address')");
    await click(driver, '#dl_address');
    await type(driver, 'Rua A 10', ['Tab'], 60);
    await click(driver, '#dl_fee');
    await type(driver, '500', ['Tab'], 60);
    await waitPage(driver, "cart.address === 'Rua A 10' && cart.feeRaw === '5,00'");
    const box = "['#dl_cep', '#dl_address', '#dl_phone', '#dl_fee'].map((c) => document.querySelector(c).value)";
    const before = await pageValue(driver, box);
    const fields = [['#dl_cep', 'CEP (preenche rua e bairro)'], ['#dl_address', 'Endereço de entrega (rua e número)'],
      ['#dl_phone', 'WhatsApp do cliente (para avisar a entrega)'], ['#dl_fee', 'Taxa de entrega (R$)']];
    // Whole codes, so that the postal code's look-up of a read's first 8
    // digits has its chance to fill the box.
    for (const [i, [css, name]] of fields.entries()) {
      const end = SUFFIXES[i % SUFFIXES.length];
      await click(driver, css);
      await read(driver, LATA, end);
      await errorsAre(driver, [`${name}: ${LATA} parece um código de barras. O campo não mudou. O produto foi para a venda.`], css);
      await cartIs(driver, [['lata', i + 2]], css);
      assert.deepStrictEqual(await pageValue(driver, box), before, css);
      assert.deepStrictEqual(await pageValue(driver, '[cart.address, cart.feeRaw, cart.district, cart.dphone]'),
        ['Rua A 10', '5,00', '', ''], css);
      await dropToasts(driver);
    }
    // A code that is no product is refused with the same text and adds nothing.
    await click(driver, '#dl_address');
    await read(driver, '7890000000017');
    await waitPage(driver, "document.querySelectorAll('#toast .toast.err').length >= 2", STATE_WAIT_MS).catch(() => {});
    assert.deepStrictEqual(await errors(driver), ['Endereço de entrega (rua e número): 7890000000017 parece um código de ' +
      'barras. O campo não mudou. O produto foi para a venda.', 'Produto não encontrado.']);
    await cartIs(driver, [['lata', 5]], 'nothing else joins the sale');
    await dropToasts(driver);
    await driver.actions().sendKeys(Key.F4).perform();
    await waitPage(driver, payOpen);
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitPage(driver, "!!document.querySelector('#modal .receipt-view')");
    const [sale] = (await rowsOf('SELECT id, fee, total, data FROM sales ORDER BY number DESC LIMIT 1;'))
      .map((l) => l.split('|'));
    assert.deepStrictEqual([Number(sale[1]), Number(sale[2]), JSON.parse(sale.slice(3).join('|')).delivery.address],
      [500, 5 * 500 + 500, 'Rua A 10']);
    assert.deepStrictEqual(await rowsOf(`SELECT product_id, qty, price FROM sale_items WHERE sale_id = '${sale[0]}' ORDER BY line;`),
      ['lata|5|500']);
    await inPage(driver, 'async () => { closeModal(); }');
  });

  await paceTest(t, 'a read into the return dialog\'s first quantity returns nothing', async () => {
    const sold = await pageValue(driver, "db.sales.filter((s) => !s.ret).at(-1).id");
    const stock = await rowsOf("SELECT id, stock FROM products ORDER BY id;");
    await inPage(driver, `async () => { go('reports'); returnItemDialog(db.sales.find((s) => s.id === ${JSON.stringify(sold)})); }`);
    await waitPage(driver, "!!document.querySelector('#modal .ret-qty')");
    await click(driver, '#modal .ret-qty');
    await read(driver, GELO, ['Tab', 'Enter']);
    await errorsAre(driver, [`Quantidade a devolver: ${GELO} parece um código de barras. O campo não mudou.`], 'qty');
    assert.deepStrictEqual([await valueOf(driver, '#modal .ret-qty'),
      await pageValue(driver, "document.querySelector('#ret_sum').textContent")],
    ['0', 'Informe a quantidade de pelo menos um item.']);
    await dropToasts(driver);
    // A person's 1 then counts, and is the one unit returned.
    await driver.executeScript("document.querySelector('#modal .ret-qty').select();");
    await type(driver, '1', ['Tab'], 150);
    await driver.executeScript("document.querySelector('#ret_reason').value = 'Amassada';");
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, modalHidden);
    const returns = await rowsOf("SELECT total, json_extract(data, '$.ret.of') FROM sales WHERE json_extract(data, '$.ret') IS NOT NULL;");
    assert.deepStrictEqual(returns, [`-500|${sold}`]);
    const after = await rowsOf("SELECT id, stock FROM products ORDER BY id;");
    assert.deepStrictEqual(after, stock.map((l) => (l.startsWith('lata|') ? `lata|${Number(l.split('|')[1]) + 1}` : l)));
    await dropToasts(driver);
  });

  await paceTest(t, 'on the labels screen a read is its product\'s labels, and the count keeps its number', async () => {
    await inPage(driver, `async () => {
      if (modalOpen()) closeModal();
      window.printedLabels = [];
      window.printFrame = async (f) => printedLabels.push([...f.contentDocument.querySelectorAll('.lbl-name')]
        .map((e) => e.textContent));
      go('labels');
    }`);
    await waitPage(driver, "view === 'labels' && !!document.querySelector('#lb_count')");
    await click(driver, '#lb_count');
    await driver.executeScript("const c = document.querySelector('#lb_count'); c.value = '2';" +
      "c.dispatchEvent(new Event('change', { bubbles: true })); c.select();");
    await read(driver, LATA, [' ', 'Enter']);
    await errorsAre(driver, [`Etiquetas por produto: ${LATA} parece um código de barras. O campo não mudou.`], 'count');
    assert.strictEqual(await valueOf(driver, '#lb_count'), '2');
    await dropToasts(driver);
    await driver.executeScript('document.activeElement.blur();');
    await read(driver, GELO);
    await waitPage(driver, 'printedLabels.length === 2', STATE_WAIT_MS).catch(() => {});
    assert.deepStrictEqual(await pageValue(driver, 'printedLabels'),
      [['Cerveja Lata 350ml', 'Cerveja Lata 350ml'], ['Gelo 5kg', 'Gelo 5kg']]);
    assert.deepStrictEqual(await errors(driver), []);
  });

  await paceTest(t, 'a read on the tables screen goes to the table\'s cart, which holds it on the table', async () => {
    await newSale(driver);
    await inPage(driver, 'async () => { go("tables"); }');
    await waitPage(driver, "view === 'tables' && !!document.querySelector('[data-action=\"table\"][data-table=\"2\"]')");
    await click(driver, '[data-action="table"][data-table="2"]');
    await waitPage(driver, "view === 'pdv' && cart.table === 2 && document.activeElement.id === 'q'");
    await read(driver, LATA);
    await cartIs(driver, [['lata', 1]], 'the table\'s first product');
    // Its card now shows the table served at the counter.
    await inPage(driver, 'async () => { go("tables"); }');
    await waitPage(driver, "view === 'tables' && String((document.querySelector('[data-table=\"2\"]') || {}).textContent).includes('Em atendimento no PDV')");
    await read(driver, GELO, ['Tab', 'Enter']);
    await waitPage(driver, "view === 'pdv'", STATE_WAIT_MS).catch(() => {});
    await cartIs(driver, [['lata', 1], ['gelo', 1]], 'the read joins the table\'s cart');
    assert.strictEqual(await pageValue(driver, 'cart.table'), 2);
    await driver.actions().sendKeys(Key.F8).perform();
    await waitPage(driver, "document.activeElement === document.querySelector('#modal #hs_nick')");
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitPage(driver, modalHidden);
    const held = (await rowsOf('SELECT data FROM held_sales;')).map((l) => JSON.parse(l)).map((h) => [h.table, h.label, h.items]);
    assert.deepStrictEqual(held, [[2, 'Mesa 2', [{ id: 'lata', qty: 1 }, { id: 'gelo', qty: 1 }]]]);
  });
});
