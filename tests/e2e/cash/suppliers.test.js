// Suppliers and bills to pay in the real web view: a supplier made through
// its dialog, a bill made and paid from the drawer (the drawer's expected
// cash drops) and from another account, overdue figures, the deletion
// rules, and what the host stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { inPage, screenshot } = require('../harness');
const { lastToast, waitPage, pageValue, startSignedIn, seedOperator, signIn } = require('../frame-helpers');
const { plain, statCards, click, typeInto, dropToasts, storedDoc, openView } = require('../suppliers-page');

const billRows = (driver) => pageValue(driver, "[...document.querySelectorAll('.bills-table tbody tr')].map((r) => [...r.children].map((c) => c.textContent.replace(/\\u00a0/g, ' ').trim()))");
const modalHidden = "document.querySelector('#modal').classList.contains('hidden')";

async function openScreen(driver, key) {
  await openView(driver, key, '.bills-screen');
}

// Clicks the button "action" of the bill described as "desc".
async function billButton(driver, desc, action) {
  const id = await pageValue(driver, `db.payables.find((p) => p.description === ${JSON.stringify(desc)}).id`);
  await click(driver, `.bills-table tr[data-bill="${id}"] [data-action="${action}"]`);
}

async function addBill(driver, desc, amount, supplierId, due) {
  await dropToasts(driver);
  await click(driver, '.bills-screen [data-action="addBill"]');
  await typeInto(driver, '#b_desc', desc);
  await typeInto(driver, '#b_amount', amount);
  await inPage(driver, `async () => {
    document.querySelector('#b_supplier').value = ${JSON.stringify(supplierId)};
    document.querySelector('#b_due').value = ${JSON.stringify(due)};
  }`);
  await click(driver, '#bill_form [type="submit"]');
  await waitPage(driver, modalHidden);
  assert.strictEqual(await lastToast(driver), null);
}

async function confirmDialog(driver) {
  await waitPage(driver, "!!document.querySelector('#modal [data-ok]')");
  await click(driver, '#modal [data-ok]');
  await waitPage(driver, modalHidden);
}

test('suppliers and bills to pay', async (t) => {
  const { driver, admin } = await startSignedIn(t);
  await openScreen(driver, 'suppliers');

  await t.test('an empty register and no bill', async () => {
    assert.strictEqual(await pageValue(driver, "document.querySelector('.suppliers-screen h1').textContent"), 'Compras e fornecedores');
    assert.strictEqual(await statCards(driver), 'A pagar (em aberto)R$ 0,00|Vencidas0');
    assert.deepStrictEqual(await billRows(driver), [['Nada em aberto.']]);
    assert.match(await pageValue(driver, "document.querySelector('.suppliers-screen').textContent"), /Nenhum fornecedor cadastrado\./);
  });

  await t.test('a supplier through its dialog: name required, masks checked', async () => {
    await click(driver, '.suppliers-screen [data-action="addSupplier"]');
    assert.match(await pageValue(driver, "document.querySelector('#modal h2').textContent"), /^Novo fornecedor/);
    await dropToasts(driver);
    await click(driver, '#supplier_form [type="submit"]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe o nome.', true]);
    await typeInto(driver, '#s_name', 'Distribuidora Sol');
    await typeInto(driver, '#s_phone', '1199999');
    await click(driver, '#supplier_form [type="submit"]');
    assert.deepStrictEqual(await lastToast(driver), ['Telefone incompleto: digite DDD + número.', true]);
    await typeInto(driver, '#s_phone', '11999998888');
    await typeInto(driver, '#s_doc', '11222333000181');
    await click(driver, '#supplier_form [type="submit"]');
    await waitPage(driver, modalHidden);
    const rows = await pageValue(driver, "[...document.querySelectorAll('.suppliers-table tbody td')].slice(0, 3).map((c) => c.textContent)");
    assert.deepStrictEqual(rows, ['Distribuidora Sol', '(11) 99999-8888', '11.222.333/0001-81']);
    const doc = await storedDoc(driver);
    assert.deepStrictEqual(doc.suppliers.map((s) => [s.name, s.phone, s.doc]),
      [['Distribuidora Sol', '(11) 99999-8888', '11.222.333/0001-81']]);
  });

  await t.test('editing keeps the id and shows the stored values masked', async () => {
    await click(driver, '.suppliers-table [data-action="editSupplier"]');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#s_phone').value"), '(11) 99999-8888');
    await typeInto(driver, '#s_name', 'Distribuidora Sol Ltda');
    await click(driver, '#supplier_form [type="submit"]');
    await waitPage(driver, modalHidden);
    assert.deepStrictEqual(await pageValue(driver, 'db.suppliers.map((s) => s.name)'), ['Distribuidora Sol Ltda']);
  });

  await t.test('bills: refused without description or value, an emptied due date falls due today', async () => {
    await click(driver, '.bills-screen [data-action="addBill"]');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#b_due').value"), await pageValue(driver, 'today()'));
    assert.strictEqual(await pageValue(driver, "document.querySelector('#b_desc').placeholder"), 'Aluguel, boleto, fatura…');
    await dropToasts(driver);
    await typeInto(driver, '#b_desc', 'Cerveja');
    await click(driver, '#bill_form [type="submit"]');
    assert.deepStrictEqual(await lastToast(driver), ['Informe descrição e valor.', true]);
    await click(driver, '#modal [data-close]');
    const sid = await pageValue(driver, 'db.suppliers[0].id');
    await addBill(driver, 'Cerveja', '45000', sid, '');
    await addBill(driver, 'Aluguel', '120000', '', '2099-01-10');
    await addBill(driver, 'Gelo', '3000', '', '2000-01-02');
    assert.deepStrictEqual((await billRows(driver)).map((r) => r.slice(0, 3)), [
      ['Gelosem fornecedor', '02/01/2000 vencida', 'R$ 30,00'],
      ['CervejaDistribuidora Sol Ltda', (await pageValue(driver, 'today()')).split('-').reverse().join('/'), 'R$ 450,00'],
      ['Aluguelsem fornecedor', '10/01/2099', 'R$ 1.200,00'],
    ]);
    assert.strictEqual(await statCards(driver), 'A pagar (em aberto)R$ 1.680,00|Vencidas1!');
    const doc = await storedDoc(driver);
    const beer = doc.payables.find((p) => p.description === 'Cerveja');
    assert.deepStrictEqual([beer.supplierId, beer.amount, beer.due, beer.paidAt], [sid, 45000, await pageValue(driver, 'today()'), null]);
  });

  await t.test('the Pagar screen adds the overdue total', async () => {
    await openScreen(driver, 'pagar');
    assert.strictEqual(await statCards(driver), 'A pagar (em aberto)R$ 1.680,00|Vencidas1!|Total vencidoR$ 30,00!');
    await dropToasts(driver);
    await screenshot(driver, 'suppliers-pagar-1280x800');
  });

  await t.test('without an open cash session only another account is offered, and no move is made', async () => {
    await billButton(driver, 'Gelo', 'pay');
    const choices = await pageValue(driver, "[...document.querySelectorAll('#modal .bill-choice')].map((l) => [l.textContent.trim(), l.querySelector('input').checked])");
    assert.deepStrictEqual(choices, [['Outra conta / PIX / banco', true]]);
    assert.match(await pageValue(driver, plain("document.querySelector('#modal').textContent")), /Gelo — R\$ 30,00.*Saiu de onde\?/);
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Conta paga.', false]);
    assert.strictEqual(await statCards(driver), 'A pagar (em aberto)R$ 1.650,00|Vencidas0|Total vencidoR$ 0,00');
    const paid = (await billRows(driver)).pop();
    assert.match(paid[3], /^pago \d{2}\/\d{2}\/\d{4}, \d{2}:\d{2}$/);
  });

  await t.test('paid from the drawer: a bleed of the open session lowers the expected cash', async () => {
    await inPage(driver, `async () => {
      db.sessions.push(newCashSession('cx1', 20000, currentUser.id, Date.now()));
      save(); go('pagar');
    }`);
    await billButton(driver, 'Cerveja', 'pay');
    const choices = await pageValue(driver, "[...document.querySelectorAll('#modal .bill-choice')].map((l) => [l.textContent.trim(), l.querySelector('input').checked])");
    assert.deepStrictEqual(choices, [['Dinheiro do caixa (registra sangria)', true], ['Outra conta / PIX / banco', false]]);
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Conta paga.', false]);
    assert.strictEqual(await pageValue(driver, 'sessionSummary(openSession()).expected'), 20000 - 45000);
    await inPage(driver, "async () => { go('cash'); }");
    const rows = await pageValue(driver, plain("[...document.querySelectorAll('.cash-break tr')].map((r) => r.textContent).join('|')"));
    assert.match(rows, /Sangrias-R\$ 450,00/);
    const doc = await storedDoc(driver);
    assert.deepStrictEqual(doc.sessions[0].moves.map((m) => [m.type, m.amount, m.note, m.by]),
      [['sangria', 45000, 'Pagamento: Cerveja', admin.id]]);
    assert.strictEqual(typeof doc.payables.find((p) => p.description === 'Cerveja').paidAt, 'number');
  });

  await t.test('with the drawer open, another account still records no move', async () => {
    await openScreen(driver, 'pagar');
    await billButton(driver, 'Aluguel', 'pay');
    await click(driver, '#modal input[value="other"]');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, modalHidden);
    const doc = await storedDoc(driver);
    assert.strictEqual(doc.sessions[0].moves.length, 1);
    assert.strictEqual(doc.payables.every((p) => typeof p.paidAt === 'number'), true);
    // A dialog left open on a bill already paid pays nothing twice.
    await inPage(driver, "async () => { payForm(db.payables[0]); }");
    await click(driver, '#modal [data-ok]');
    assert.strictEqual(await pageValue(driver, 'openSession().moves.length'), 1);
    assert.deepStrictEqual((await billRows(driver))[0], ['Nada em aberto.']);
  });

  await t.test('deleting: open bills keep their supplier; paid ones then read "sem fornecedor"', async () => {
    const sid = await pageValue(driver, 'db.suppliers[0].id');
    await addBill(driver, 'Vinho', '9000', sid, '');
    await openScreen(driver, 'suppliers');
    await dropToasts(driver);
    await click(driver, '.suppliers-table [data-action="delSupplier"]');
    assert.deepStrictEqual(await lastToast(driver), ['Fornecedor com contas em aberto.', true]);
    await billButton(driver, 'Vinho', 'delBill');
    assert.match(await pageValue(driver, "document.querySelector('#modal').textContent"), /Excluir esta conta a pagar\?/);
    await confirmDialog(driver);
    assert.strictEqual(await pageValue(driver, "db.payables.some((p) => p.description === 'Vinho')"), false);
    await click(driver, '.suppliers-table [data-action="delSupplier"]');
    assert.match(await pageValue(driver, "document.querySelector('#modal').textContent"), /Excluir este fornecedor\?/);
    await confirmDialog(driver);
    assert.match(await pageValue(driver, "document.querySelector('.suppliers-screen').textContent"), /Nenhum fornecedor cadastrado\./);
    const beer = (await billRows(driver)).find((r) => r[0].startsWith('Cerveja'));
    assert.strictEqual(beer[0], 'Cervejasem fornecedor');
    const doc = await storedDoc(driver);
    assert.deepStrictEqual([doc.suppliers.length, doc.payables.length], [0, 3]);
  });

  await t.test('a manager adds and pays a bill from the drawer; the host takes both changes', async () => {
    await seedOperator(driver, { id: 'ger1', name: 'Gil', role: 'gerente', commissionPct: 0 }, '135790');
    await inPage(driver, 'async () => { await logout(); }');
    await signIn(driver, 'ger1', '135790');
    await openScreen(driver, 'pagar');
    await addBill(driver, 'Limpeza', '2500', '', '');
    await billButton(driver, 'Limpeza', 'pay');
    await click(driver, '#modal [data-ok]');
    assert.deepStrictEqual(await lastToast(driver), ['Conta paga.', false]);
    const doc = await storedDoc(driver);
    assert.deepStrictEqual(doc.sessions[0].moves.map((m) => [m.amount, m.note, m.by]).pop(), [2500, 'Pagamento: Limpeza', 'ger1']);
    assert.strictEqual(typeof doc.payables.find((p) => p.description === 'Limpeza').paidAt, 'number');
  });
});
