// Purchase receiving in the real web view: a purchase typed by hand, then a supplier's invoice XML imported
// twice (created supplier, new product, learned matches, installments as bills, the repeat flagged), and
// files refused without changing anything; each checked against what the host stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { inPage, screenshot } = require('../harness');
const { Key } = require('selenium-webdriver');

const { lastToast, waitPage, pageValue, startSignedIn, By, storedDoc: stored, dropToasts: clearToasts } = require('../frame-helpers');

const XML = fs.readFileSync(path.join(__dirname, '..', '..', 'fixtures', 'receive', 'nfe-compra.xml'), 'utf8');
// Freight, insurance, other charges, IPI and ICMS-ST apportioned to the
// items; every one of them goods, so what enters stock is the whole vNF.
const XML_CHARGES = fs.readFileSync(path.join(__dirname, '..', '..', 'fixtures', 'receive', 'nfe-frete-ipi-st.xml'), 'utf8');
const DOC = '11222333000181';

const PRODUCTS = [
  { id: 'cerv', name: 'Cerveja Lata', barcode: '7891000000011', cost: 250, price: 1000, stock: -5, lot: '', expiry: '' },
  { id: 'agua', name: 'Água Mineral', barcode: '7891000000028', cost: 100, price: 300, stock: 10 },
  { id: 'vinho', name: 'Vinho Tinto', barcode: '7891000000035', cost: 1000, price: 3000, stock: 2 },
  { id: 'kit', name: 'Combo', barcode: '7891000000042', price: 1500, isKit: true, kit: [{ id: 'cerv', qty: 2 }] },
];

const text = (expr) => `(${expr} || '').replace(/\\u00a0/g, ' ').replace(/\\s+/g, ' ').trim()`;
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";
const modalText = (driver) => pageValue(driver, text("document.querySelector('#modal').innerText"));
const moveView = (m) => [m.productId, m.qty, m.type, m.cost, m.note, m.supplierId];
const productIn = (doc, id) => doc.products.find((p) => p.id === id);

async function setField(driver, css, value, event = 'change') {
  await driver.executeScript(`const el = document.querySelector(arguments[0]); el.value = arguments[1];
    el.dispatchEvent(new Event(arguments[2], { bubbles: true }));`, css, value, event);
}

// Hands "content" to the page as the chosen file, as the file dialog would.
async function chooseFile(driver, content, name = 'nota.xml') {
  const r = await inPage(driver, `async () => { openNfeFile(new File([${JSON.stringify(content)}], ${JSON.stringify(name)},
    { type: 'text/xml' })); }`);
  assert.ok('ok' in r, JSON.stringify(r));
}

async function openReceive(driver) {
  await inPage(driver, "async () => { go('receive'); }");
  await waitPage(driver, "view === 'receive' && !!document.querySelector('.receive-screen')");
}

const row = (n, field) => `.rc-items tr.rc-row:nth-child(${n}) [data-field="${field}"]`;
const line = (n, field) => `.nfe-items tr[data-row="${n - 1}"] [data-field="${field}"]`;

test('purchase receiving as the administrator', async (t) => {
  const { driver } = await startSignedIn(t, { width: 1400, height: 900 });
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.suppliers.push({ id: 'sup1', name: 'Distribuidora Sul', phone: '', doc: '' });
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });

  await t.test('a purchase typed by hand averages costs, writes moves and one bill', async () => {
    await openReceive(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('.rc-row').length"), 2);
    // The product is searched as it is typed; kits are never offered.
    const pickText = (n) => `.rc-items tr.rc-row:nth-child(${n}) .pick-text`;
    const offered = (n) => pageValue(driver,
      `[...document.querySelectorAll('.rc-items tr.rc-row:nth-child(${n}) .pick-list:not(.hidden) span')].map((e) => e.textContent)`);
    await driver.findElement(By.css(pickText(1))).sendKeys('combo');
    await waitPage(driver, `!!document.querySelector('.rc-items tr.rc-row:nth-child(1) .pick-list:not(.hidden)')`);
    assert.deepStrictEqual(await offered(1), ['Nenhum produto'], 'no kits');
    await driver.findElement(By.css(pickText(1))).clear();
    await driver.findElement(By.css('[data-action="register"]')).click();
    assert.deepStrictEqual(await lastToast(driver), ['Adicione pelo menos um item.', true]);

    await driver.findElement(By.css('[data-action="addRow"]')).click();
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('.rc-row').length"), 3);
    await driver.findElement(By.css(pickText(1))).sendKeys('cerv');
    await waitPage(driver, `/Cerveja Lata/.test(document.querySelector('${pickText(1)}').parentNode.textContent)`);
    assert.deepStrictEqual(await offered(1), ['Cerveja Lata']);
    await driver.findElement(By.css(pickText(1))).sendKeys(Key.ENTER);
    assert.deepStrictEqual(await pageValue(driver, `[document.querySelector('${row(1, 'product')}').value, ` +
      `document.querySelector('${pickText(1)}').value]`), ['cerv', 'Cerveja Lata']);
    await driver.findElement(By.css(row(1, 'qty'))).sendKeys('10');
    await driver.findElement(By.css(row(1, 'cost'))).sendKeys('260');
    await driver.findElement(By.css(row(1, 'lot'))).sendKeys('L1');
    // A code typed (or read) names its product; Enter picks it.
    await driver.findElement(By.css(pickText(2))).sendKeys('7891000000028');
    await waitPage(driver, `/Água Mineral/.test(document.querySelector('${pickText(2)}').parentNode.textContent)`);
    await driver.findElement(By.css(pickText(2))).sendKeys(Key.ENTER);
    assert.strictEqual(await pageValue(driver, `document.querySelector('${row(2, 'product')}').value`), 'agua');
    await driver.findElement(By.css(row(2, 'qty'))).sendKeys('10');
    await driver.findElement(By.css(row(2, 'cost'))).sendKeys('110');
    await setField(driver, row(3, 'product'), 'vinho');
    await driver.findElement(By.css(row(3, 'qty'))).sendKeys('3');
    assert.strictEqual(await pageValue(driver, text("document.querySelector('.rc-total').textContent")), 'Total: R$ 37,00');
    await setField(driver, '#rc_supplier', 'sup1');
    await setField(driver, '#rc_bill', '1');
    await setField(driver, '#rc_due', '2027-01-05');
    await screenshot(driver, 'receive-typed');
    await clearToasts(driver);
    await driver.findElement(By.css('[data-action="register"]')).click();
    await waitPage(driver, "view === 'stock'");
    assert.deepStrictEqual(await lastToast(driver), ['Recebimento registrado.', false]);

    const doc = await stored(driver);
    const pv = (id) => { const p = productIn(doc, id); return [p.stock, p.cost, p.lastCost]; };
    assert.deepStrictEqual([pv('cerv'), pv('agua'), pv('vinho')], [[10, 260, 260], [20, 105, 110], [5, 1000, undefined]]);
    assert.strictEqual(productIn(doc, 'cerv').lot, 'L1');
    assert.deepStrictEqual(doc.stockMoves.map(moveView), [['cerv', 10, 'entrada', 260, 'Lote L1', 'sup1'],
      ['agua', 10, 'entrada', 110, '', 'sup1'], ['vinho', 3, 'entrada', 1000, '', 'sup1']]);
    assert.deepStrictEqual(doc.payables.map(({ id, ...b }) => b), [{ supplierId: 'sup1',
      description: 'Compra (recebimento) — 3 item(ns)', amount: 6700, due: '2027-01-05', paidAt: null }]);
    assert.strictEqual(doc.auditLog[0].action.replace(/\u00a0/g, ' '), 'Recebimento de compra: 3 item(ns), R$ 67,00');
  });

  await t.test('an invoice XML is reviewed and imported with its supplier, new product and installments', async () => {
    await openReceive(driver);
    await chooseFile(driver, XML);
    await waitPage(driver, "!!document.querySelector('.nfe-items')");
    const shown = await modalText(driver);
    assert.match(shown, /^Importar nota de compra/i);
    assert.match(shown, /NF-e 4567\/1 · Distribuidora Norte & Filhos · 11222333000181 · emitida em 10\/12\/2026 · total R\$ 80,75/);
    assert.match(shown, /Fornecedor: Distribuidora Norte & Filhos \(será cadastrado\)\. Confira cada item/);
    assert.doesNotMatch(shown, /já foi importada/);
    assert.match(shown, /Tônica <Zero> & Cia/, 'the invoice text shows as text');
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#modal zero').length"), 0);
    assert.match(shown, /cód\. CX-LATA · 7891000000011 · 2 CX/);
    assert.match(shown, /cód\. LIM-KG · 2,5 KG · quantidade fracionada: confira/);
    assert.match(shown, /Gerar contas a pagar \(3 parcela\(s\): R\$ 30,00 \+ R\$ 30,00 \+ R\$ 20,75\)/);
    const fields = await pageValue(driver, `[...document.querySelectorAll('.nfe-items tr[data-row]')].map((tr) =>
      ['choice', 'qty', 'cost', 'price'].map((f) => tr.querySelector('[data-field="' + f + '"]').value)
        .concat(tr.querySelector('.nfe-price').classList.contains('hidden')))`);
    assert.deepStrictEqual(fields, [['cerv', '24', '2,50', '3,75', true], ['new', '6', '3,00', '4,50', false],
      ['new', '3', '1,10', '1,65', false]]);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#nfe_bills').checked"), true);
    await setField(driver, line(3, 'choice'), 'agua');
    assert.strictEqual(await pageValue(driver,
      `document.querySelector('${line(3, 'price')}').closest('.nfe-price').classList.contains('hidden')`), true);
    await screenshot(driver, 'receive-nfe-review');
    await clearToasts(driver);
    await driver.findElement(By.css('#modal [data-import]')).click();
    await waitPage(driver, `view === 'stock' && ${modalHidden}`);
    assert.deepStrictEqual(await lastToast(driver), ['Nota importada: 3 item(ns), 1 produto(s) novo(s).', false]);

    const doc = await stored(driver);
    const sup = doc.suppliers.find((s) => s.doc === DOC);
    assert.deepStrictEqual({ ...sup, id: '' }, { id: '', name: 'Distribuidora Norte & Filhos', phone: '', doc: DOC });
    const tonica = doc.products.find((p) => p.name === 'Tônica <Zero> & Cia');
    assert.deepStrictEqual([tonica.price, tonica.stock, tonica.cost, tonica.isKit], [450, 6, 300, false]);
    const cerv = productIn(doc, 'cerv');
    assert.deepStrictEqual([cerv.stock, cerv.cost, cerv.lastCost, cerv.lot, cerv.expiry], [34, 253, 250, 'L9', '2027-10-01']);
    assert.deepStrictEqual([productIn(doc, 'agua').stock, productIn(doc, 'agua').cost], [23, 106]);
    assert.deepStrictEqual(doc.stockMoves.slice(3).map(moveView), [['cerv', 24, 'entrada', 250, 'NF-e 4567 · lote L9', sup.id],
      [tonica.id, 6, 'entrada', 300, 'NF-e 4567', sup.id], ['agua', 3, 'entrada', 110, 'NF-e 4567', sup.id]]);
    assert.deepStrictEqual(doc.nfeMap, { [`${DOC}|CX-LATA`]: 'cerv', [`${DOC}|TON-1`]: tonica.id, [`${DOC}|LIM-KG`]: 'agua' });
    assert.deepStrictEqual(doc.nfeImported.map(({ at, ...e }) => e), [{ chave: '35261211222333000181550010000045671000045670',
      number: '4567', supplierId: sup.id, total: 8075 }]);
    assert.deepStrictEqual(doc.payables.slice(1).map((b) => [b.supplierId, b.description, b.amount, b.due, b.paidAt]), [
      [sup.id, 'NF-e 4567/1 — parcela 001/3', 3000, '2027-01-10', null],
      [sup.id, 'NF-e 4567/1 — parcela 002/3', 3000, '2027-02-10', null],
      [sup.id, 'NF-e 4567/1 — parcela 003/3', 2075, '2027-03-10', null]]);
    assert.strictEqual(doc.auditLog[0].action.replace(/\u00a0/g, ' '),
      'Importou a NF-e 4567 de Distribuidora Norte & Filhos: 3 item(ns), 1 produto(s) novo(s), R$ 80,75');
  });

  await t.test('the same invoice again: flagged, matched by what was learned, checked and asked before adding', async () => {
    const before = await stored(driver);
    await openReceive(driver);
    await chooseFile(driver, XML);
    await waitPage(driver, "!!document.querySelector('.nfe-items')");
    const shown = await modalText(driver);
    assert.match(shown, /Esta nota já foi importada em .+\. Importar de novo soma o estoque outra vez\./);
    assert.match(shown, /Fornecedor: Distribuidora Norte & Filhos \(cadastrado\)/);
    const tonica = before.products.find((p) => p.name === 'Tônica <Zero> & Cia');
    assert.deepStrictEqual(await pageValue(driver, "[...document.querySelectorAll('[data-field=\"choice\"]')].map((s) => s.value)"),
      ['cerv', tonica.id, 'agua']);

    const tries = [
      [line(1, 'choice'), '', 'Escolha um produto (ou "Criar produto novo") em todos os itens.', 'cerv'],
      [line(2, 'qty'), '0', 'Há item com quantidade zero: corrija ou escolha outro produto.', '6'],
    ];
    for (const [css, bad, msg, good] of tries) {
      await setField(driver, css, bad);
      await driver.findElement(By.css('#modal [data-import]')).click();
      assert.deepStrictEqual(await lastToast(driver), [msg, true], msg);
      await setField(driver, css, good);
    }
    await setField(driver, line(2, 'choice'), 'new');
    await setField(driver, line(2, 'price'), '', 'input');
    await driver.findElement(By.css('#modal [data-import]')).click();
    assert.deepStrictEqual(await lastToast(driver), ['Informe o preço de venda dos produtos novos.', true]);
    await setField(driver, line(2, 'choice'), tonica.id);

    await driver.findElement(By.css('#modal [data-import]')).click();
    await waitPage(driver, "/Importar de novo/.test(document.querySelector('#modal').innerText)");
    assert.match(await modalText(driver), /Esta nota já foi importada\. Importar de novo soma o estoque outra vez\. Continuar\?/);
    await driver.findElement(By.css('#modal [data-close]')).click();
    await waitPage(driver, modalHidden);
    const after = await stored(driver);
    assert.deepStrictEqual([after.products, after.stockMoves, after.payables, after.nfeImported],
      [before.products, before.stockMoves, before.payables, before.nfeImported], 'cancelled: nothing changed');
  });

  await t.test('an invoice with freight, IPI and ST enters stock at what the goods cost: its whole total', async () => {
    await openReceive(driver);
    await chooseFile(driver, XML_CHARGES);
    await waitPage(driver, "!!document.querySelector('.nfe-items')");
    const shown = await modalText(driver);
    assert.match(shown, /total R\$ 613,52/);
    assert.match(shown, /cód\. OE-LATA · 7891000000011 · 24 UN · no custo: frete R\$ 9,60 \+ seguro R\$ 0,48 \+ outras despesas R\$ 0,24 \+ IPI R\$ 6,00 \+ ICMS-ST R\$ 19,20/);
    assert.match(shown, /cód\. OE-ESP · 6 UN · no custo: frete R\$ 14,40 \+ IPI R\$ 30,00 \+ ICMS-ST R\$ 45,60/);
    // A mistyped cEAN gives way to the valid taxed code; ST withheld before
    // (ICMS60) is already in the price and adds nothing.
    assert.match(shown, /cód\. OE-GIN · 7891000000014 · 2 UN(?! ·)/);
    const fields = await pageValue(driver, `[...document.querySelectorAll('.nfe-items tr[data-row]')].map((tr) =>
      ['choice', 'qty', 'cost'].map((f) => tr.querySelector('[data-field="' + f + '"]').value))`);
    assert.deepStrictEqual(fields, [['cerv', '24', '5,98'], ['new', '6', '65,00'], ['new', '2', '40,00']]);
    // As a new product the can's code, whose check digit is wrong, is not
    // taken (and no margin question comes from the old product's cost).
    await setField(driver, line(1, 'choice'), 'new');
    await clearToasts(driver);
    await driver.findElement(By.css('#modal [data-import]')).click();
    await waitPage(driver, `view === 'stock' && ${modalHidden}`);
    const doc = await stored(driver);
    const moves = doc.stockMoves.filter((m) => m.note === 'NF-e 7890');
    assert.deepStrictEqual(moves.map((m) => [m.qty, m.cost]), [[24, 598], [6, 6500], [2, 4000]]);
    // vProd − vDesc + vFrete + vSeg + vOutro + vIPI + vST = vNF, to the centavo.
    assert.strictEqual(moves.reduce((t, m) => t + m.qty * m.cost, 0), 50000 - 1200 + 2400 + 48 + 24 + 3600 + 6480);
    assert.strictEqual(moves.reduce((t, m) => t + m.qty * m.cost, 0), 61352);
    const gin = doc.products.find((p) => p.name === 'GIN SECO 1L');
    assert.strictEqual(gin.barcode, '7891000000014');
    const can = doc.products.find((p) => p.name === 'CERVEJA LATA 350ML');
    assert.deepStrictEqual([can.cost, can.lastCost, can.stock], [598, 598, 24]);
    assert.match(can.barcode, /^200\d{10}$/, 'an internal code, never the one with the wrong check digit');
  });

  await t.test('files that are not a purchase invoice are refused and change nothing', async () => {
    const before = await stored(driver);
    await openReceive(driver);
    const nfce = XML.replace('<mod>55</mod>', '<mod>65</mod>');
    const noItems = XML.replace(/<det [\s\S]*<\/det>/, '');
    const cases = [
      ['<nfeProc><NFe><infNFe></NFe>', 'O arquivo não é um XML válido.'],
      ['isto não é xml', 'O arquivo não é um XML válido.'],
      ['<?xml version="1.0"?><cteProc><CTe><infCte Id="CTe1"/></CTe></cteProc>',
        'Este XML não é uma NF-e (modelo 55). Cupom de consumidor (NFC-e) e outros documentos não servem para entrada de compra.'],
      [nfce, 'Este XML não é uma NF-e (modelo 55). Cupom de consumidor (NFC-e) e outros documentos não servem para entrada de compra.'],
      [noItems, 'A nota não tem itens.'],
    ];
    for (const [content, msg] of cases) {
      await clearToasts(driver);
      await chooseFile(driver, content);
      await waitPage(driver, "document.querySelectorAll('#toast .toast').length > 0");
      assert.deepStrictEqual(await lastToast(driver), [msg, true], content.slice(0, 40));
      assert.strictEqual(await pageValue(driver, modalHidden), true, content.slice(0, 40));
    }
    await clearToasts(driver);
    const big = await inPage(driver, `async () => { openNfeFile(new File([new Uint8Array(6 * 1024 * 1024)], 'grande.xml'));
      return [...document.querySelectorAll('#toast .toast')].map((e) => e.textContent).pop(); }`);
    assert.deepStrictEqual(big, { ok: 'Arquivo grande demais para uma nota (limite 5 MB).' });
    const after = await stored(driver);
    assert.deepStrictEqual(after, before);
  });

  await t.test('entity bombs, external entities and other encodings: refused, or read by their declaration', async () => {
    const before = await stored(driver);
    await openReceive(driver);
    // Nested entities, "levels" deep, each ten of the one below, used in an item name.
    const bomb = (levels) => {
      let decl = '<!ENTITY e0 "ha">';
      for (let i = 1; i < levels; i++) decl += `<!ENTITY e${i} "${`&e${i - 1};`.repeat(10)}">`;
      return XML.replace('<?xml version="1.0" encoding="UTF-8"?>', `<?xml version="1.0"?><!DOCTYPE nfeProc [${decl}]>`)
        .replace('CERVEJA LATA 350ML CX12', `&e${levels - 1};`);
    };
    const external = XML.replace('<?xml version="1.0" encoding="UTF-8"?>',
      '<?xml version="1.0"?><!DOCTYPE nfeProc [<!ENTITY x SYSTEM "file:///etc/passwd">]>').replace('LIMAO TAITI KG', '&x;');
    for (const [content, label] of [[bomb(3), 'three levels'], [bomb(9), 'nine levels'], [external, 'external entity']]) {
      await clearToasts(driver);
      await chooseFile(driver, content);
      // An expanded bomb would hold the page far longer; how fast the refusal
      // comes is measured by make bench.
      await waitPage(driver, "document.querySelectorAll('#toast .toast').length > 0");
      assert.deepStrictEqual(await lastToast(driver), ['O arquivo não é um XML válido.', true], label);
    }
    // The same invoice written in ISO-8859-1, and one that says UTF-8 but is not.
    const latin = XML.replace('encoding="UTF-8"', 'encoding="ISO-8859-1"').replace('LIMAO TAITI KG', 'SÃO JOÃO LIMÃO');
    const bytes = (text, encoding) => JSON.stringify([...Buffer.from(text, encoding)]);
    const openBytes = (text, encoding) => inPage(driver, `async () => {
      openNfeFile(new File([new Uint8Array(${bytes(text, encoding)})], 'nota.xml', { type: 'text/xml' })); }`);
    await clearToasts(driver);
    await openBytes(latin, 'latin1');
    await waitPage(driver, "!!document.querySelector('#modal .nfe-items')");
    assert.match(await modalText(driver), /SÃO JOÃO LIMÃO/);
    assert.doesNotMatch(await modalText(driver), /\uFFFD/);
    await driver.findElement(By.css('#modal [data-close]')).click();
    await waitPage(driver, modalHidden);
    await openBytes(XML.replace('LIMAO TAITI KG', 'SÃO JOÃO'), 'latin1');
    await waitPage(driver, "document.querySelectorAll('#toast .toast').length > 0");
    assert.deepStrictEqual(await lastToast(driver), ['O arquivo não está em UTF-8, como o XML declara.', true]);
    await clearToasts(driver);
    await openBytes(XML.replace('encoding="UTF-8"', 'encoding="UTF-16"'), 'latin1');
    await waitPage(driver, "document.querySelectorAll('#toast .toast').length > 0");
    assert.deepStrictEqual(await lastToast(driver), ['Codificação do XML não suportada: UTF-16. Use UTF-8 ou ISO-8859-1.', true]);
    assert.deepStrictEqual(await stored(driver), before);
  });

  // The margin check belongs to the catalogue code; stand-ins that record what they are given show how
  // receiving hands its lines over and acts on each of the dialog's answers.
  await t.test('margin warnings are decided before anything is written', async () => {
    await inPage(driver, `async () => {
      globalThis.marginAlert = (p, cost, price) => (cost * 2 > price ? { margin: 0.1, old: null, price, newCost: cost, sugg: cost * 2 } : null);
      globalThis.marginDialog = (items, onContinue, back) => {
        globalThis.marginSeen = items.map((it) => [it.name, it.alert.newCost, it.alert.price]);
        globalThis.marginAnswer = { items, onContinue, back };
      };
    }`);
    const seen = () => pageValue(driver, 'globalThis.marginSeen || null');
    const answer = (how) => inPage(driver, `async () => {
      const a = globalThis.marginAnswer;
      globalThis.marginSeen = null;
      if (${JSON.stringify(how)} === 'back') { closeModal(); if (a.back) a.back(); return; }
      for (const it of a.items) it.setPrice(it.alert.sugg);
      a.onContinue(true);
    }`);
    const before = await stored(driver);
    await openReceive(driver);
    await setField(driver, row(1, 'product'), 'vinho');
    await setField(driver, row(1, 'qty'), '1', 'input');
    await setField(driver, row(1, 'cost'), '20,00', 'input');
    await setField(driver, row(2, 'product'), 'agua');
    await setField(driver, row(2, 'qty'), '1', 'input');
    await setField(driver, row(2, 'cost'), '1,00', 'input');
    await driver.findElement(By.css('[data-action="register"]')).click();
    assert.deepStrictEqual(await seen(), [['Vinho Tinto', 2000, 3000]]);
    await answer('back');
    assert.strictEqual(await pageValue(driver, `view === 'receive' && document.querySelector('${row(1, 'product')}').value`), 'vinho');
    assert.deepStrictEqual((await stored(driver)).products, before.products, 'back: nothing written');
    await driver.findElement(By.css('[data-action="register"]')).click();
    await answer('suggested');
    await waitPage(driver, "view === 'stock'");
    let doc = await stored(driver);
    assert.deepStrictEqual([productIn(doc, 'vinho').price, productIn(doc, 'vinho').stock], [4000, 6]);

    await openReceive(driver);
    await chooseFile(driver, XML);
    await waitPage(driver, "!!document.querySelector('.nfe-items')");
    await setField(driver, line(2, 'choice'), 'new');
    await driver.findElement(By.css('#modal [data-import]')).click();
    await waitPage(driver, "/Importar de novo/.test(document.querySelector('#modal').innerText)");
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, 'globalThis.marginSeen !== null');
    assert.deepStrictEqual(await seen(), [['Tônica <Zero> & Cia', 300, 450]]);
    await answer('back');
    await waitPage(driver, "!!document.querySelector('.nfe-items')");
    const tonica = doc.products.find((p) => p.name === 'Tônica <Zero> & Cia');
    assert.strictEqual(await pageValue(driver, `document.querySelector('${line(2, 'choice')}').value`), tonica.id,
      'back reopens the review from the invoice');
    await setField(driver, line(2, 'choice'), 'new');
    await driver.findElement(By.css('#modal [data-import]')).click();
    await waitPage(driver, "/Importar de novo/.test(document.querySelector('#modal').innerText)");
    await driver.findElement(By.css('#modal [data-ok]')).click();
    await waitPage(driver, 'globalThis.marginSeen !== null');
    await answer('suggested');
    await waitPage(driver, `view === 'stock' && ${modalHidden}`);
    doc = await stored(driver);
    const made = doc.products.filter((p) => p.name === 'Tônica <Zero> & Cia');
    assert.deepStrictEqual(made.map((p) => [p.price, p.stock]), [[450, 6], [600, 6]], 'the new line takes the suggested price');
    assert.strictEqual(doc.nfeImported.filter((e) => e.number === '4567').length, 2);
    assert.strictEqual(doc.payables.length, 7, 'the repeat adds its installments again');
  });
});
