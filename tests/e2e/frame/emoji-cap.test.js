// An emoji as the last character a cap allows, in a bleed note typed at the
// register and in a product name imported from a sheet: the text is stored
// with the emoji whole, and the sale after it and a restart go through.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { startApp, inPage } = require('../harness');
const { ADMIN_PIN, By, click, waitPage, pageValue, signIn, startSignedIn, storedDoc, payCart } = require('../frame-helpers');

// Whether "s" holds half of a surrogate pair on its own.
const loneHalf = (s) => /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(s);
const NOTE = 'x'.repeat(119);
const NAME = 'C'.repeat(119);
const CODE = '7891000000011';

// Puts "text" into the focused field as the emoji picker or a paste does:
// one insertion, one input event.
async function insertText(driver, text) {
  await driver.executeScript("document.execCommand('insertText', false, arguments[0]);", text);
}

test('an emoji at the 120th character is kept whole, and later saves go through', async (t) => {
  const { app, driver, admin } = await startSignedIn(t);
  const seeded = await inPage(driver, `async () => {
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: 0, moves: [] });
    db.settings.autoBackup = false;
    save();
    return flushSave();
  }`);
  assert.deepStrictEqual(seeded, { ok: true });

  await t.test('a bleed note typed to the cap ends in a whole emoji', async () => {
    await inPage(driver, "async () => { go('cash'); }");
    await click(driver, '.cash-screen [data-action="bleed"]');
    const amount = await driver.findElement(By.css('#mv_amount'));
    await amount.sendKeys('2500');
    const note = await driver.findElement(By.css('#mv_note'));
    await note.sendKeys(NOTE);
    await insertText(driver, '🍺');
    // Typing on is refused whole: the cap holds 120 characters.
    await note.sendKeys('y');
    await insertText(driver, '🧊');
    assert.strictEqual(await pageValue(driver, "document.querySelector('#mv_note').value"), NOTE + '🍺');
    await click(driver, '#modal [data-ok]');
    await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
    const doc = await storedDoc(driver);
    const move = doc.sessions[0].moves[0];
    assert.deepStrictEqual([move.type, move.amount, move.note], ['sangria', 2500, NOTE + '🍺']);
  });

  await t.test('an imported name cut at 120 keeps its emoji whole', async () => {
    await driver.executeScript("go('import')");
    await waitPage(driver, "!!document.querySelector('.import-screen #imp_text')");
    await click(driver, '#imp_text');
    await insertText(driver, `nome;codigo;preco;estoque\n${NAME}🍺 gelada;${CODE};4,50;5\n`);
    await click(driver, '[data-action="check"]');
    await waitPage(driver, "!!document.querySelector('.import-items')");
    await click(driver, '[data-action="runImport"]');
    await waitPage(driver, "view === 'products'");
    const doc = await storedDoc(driver);
    const p = doc.products.find((x) => x.barcode === CODE);
    assert.strictEqual(p.name, NAME + '🍺');
  });

  await t.test('a sale after both is stored, and both survive a restart whole', async () => {
    await inPage(driver, "async () => { go('pdv'); }");
    await waitPage(driver, "!!document.querySelector('#q')");
    const q = await driver.findElement(By.css('#q'));
    for (const ch of CODE) await q.sendKeys(ch);
    await q.sendKeys(Key.ENTER);
    await waitPage(driver, 'cart.items.length === 1');
    await payCart(driver);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h2').firstChild.textContent"),
      'Venda concluída ✓');

    const dataHome = app.dataHome;
    await app.stop();
    const again = await startApp({ dataHome });
    t.after(() => again.stop());
    await signIn(again.driver, admin.id, ADMIN_PIN);
    const doc = await storedDoc(again.driver);
    assert.deepStrictEqual(doc.sales.map((s) => [s.total, s.items[0].name]), [[450, NAME + '🍺']]);
    assert.strictEqual(doc.sessions[0].moves[0].note, NOTE + '🍺');
    for (const s of [doc.sessions[0].moves[0].note, doc.products[0].name, doc.sales[0].items[0].name]) {
      assert.strictEqual(loneHalf(s), false);
    }
  });
});
