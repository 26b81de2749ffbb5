// The sales screen's search field against a catalogue of thousands, in the
// real web view: codes read by a barcode reader (keys a few ms apart, then
// Enter) add exactly their product, and a person typing slowly sees the
// results of each key.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, sendKeysAtOnce } = require('../harness');
const { seedCatalogue } = require('../catalog/seed-catalogue');
const { lastToast, startSignedIn, waitPage, pageValue, By } = require('../frame-helpers');

const COUNT = 3000;
const KINDS = ['Cerveja Pilsen', 'Cachaça Ouro', 'Vodka', 'Vinho Tinto', 'Água Mineral', 'Gin Seco'];

// Products with codes 7890000000000 + 7i (all sharing their first digits),
// a short internal code and a name that starts with digits.
function catalogue() {
  const out = [];
  for (let i = 0; i < COUNT; i++) {
    out.push({ id: `p${i}`, name: `${KINDS[i % KINDS.length]} ${350 + (i % 5) * 50}ml nº ${i}`,
      barcode: String(7890000000000 + i * 7), category: 'Bebidas', brand: '', price: 500 + i, stock: 50,
      minStock: 0, packSize: 1 });
  }
  out.push({ id: 'short', name: 'Gelo 5kg', barcode: '4521', category: 'Gelo', price: 1000, stock: 50, packSize: 1 });
  out.push({ id: 'num', name: '51 Cachaça 965ml', barcode: '', category: 'Bebidas', price: 1200, stock: 50, packSize: 1 });
  return out;
}

const cartItems = (driver) => pageValue(driver, 'cart.items.map((i) => [i.id, i.qty])');
const fieldAndList = (driver) => pageValue(driver,
  "[document.querySelector('#q').value, document.querySelector('#pdv_results').classList.contains('hidden')]");

// Types "text" and Enter into the search field from the page, each key as
// the keyboard sends it, "gap" ms apart.
async function pageKeys(driver, text, gap) {
  const r = await inPage(driver, `async () => {
    const q = document.querySelector('#q');
    const key = (k, type = 'keydown') => q.dispatchEvent(new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true }));
    for (const ch of ${JSON.stringify(text)}) {
      key(ch);
      q.value += ch;
      q.dispatchEvent(new InputEvent('input', { bubbles: true, data: ch, inputType: 'insertText' }));
      key(ch, 'keyup');
      await new Promise((r) => setTimeout(r, ${gap}));
    }
    key('Enter');
  }`);
  assert.deepStrictEqual(r, { ok: null });
}

// The result list drawn is the one the current text gives: the same cards,
// marks and figures as a list drawn afresh.
const LIST_IS_CURRENT = `(() => {
  const host = document.querySelector('#pdv_results');
  const fresh = document.createElement('div');
  fresh.innerHTML = resultsView().html;
  return host.innerHTML === fresh.innerHTML && fresh.innerHTML !== '';
})()`;

test('barcode reader at the counter', async (t) => {
  const { driver, admin } = await startSignedIn(t);
  await seedCatalogue(driver, catalogue(), admin.id);
  await driver.findElement(By.css('#nav [data-view="pdv"]')).click();
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  const q = await driver.findElement(By.css('#q'));

  await t.test('a code read by the reader adds its product, one unit a read', async () => {
    for (const code of ['7890000014000', '7890000014000', '7890000000007', '4521']) await sendKeysAtOnce(q, code, Key.ENTER);
    assert.deepStrictEqual(await cartItems(driver), [['p2000', 2], ['p1', 1], ['short', 1]]);
    assert.deepStrictEqual(await fieldAndList(driver), ['', true]);
    await sendKeysAtOnce(q, '7890000099999', Key.ENTER);
    assert.strictEqual((await lastToast(driver))?.[0], 'Produto não encontrado.');
    assert.deepStrictEqual(await cartItems(driver), [['p2000', 2], ['p1', 1], ['short', 1]]);
    await q.sendKeys(Key.ESCAPE);
  });

  await t.test('keys a few ms apart: the code, the quantity prefix, and digits that are no code', async () => {
    await inPage(driver, 'async () => { cart.items = []; drawCart(); }');
    // Digits that are no code: Enter takes the first result of the text.
    const best = await pageValue(driver, "searchTop('965', 1).list[0].id");
    const cases = [
      ['7890000020993', [['p2999', 1]]],
      ['3*7890000000014', [['p2999', 1], ['p2', 3]]],
      ['965', [['p2999', 1], ['p2', 3], [best, 1]]],
      ['4521', [['p2999', 1], ['p2', 3], [best, 1], ['short', 1]]],
    ];
    for (const [text, want] of cases) {
      await pageKeys(driver, text, 5);
      assert.deepStrictEqual(await cartItems(driver), want, text);
      assert.deepStrictEqual(await fieldAndList(driver), ['', true], text);
    }
  });

  await t.test('typed slowly, each key shows the results of the text so far', async () => {
    await inPage(driver, 'async () => clearQuery(true)');
    for (const text of ['vin', '789000000', '51 c']) {
      for (const ch of text) {
        await q.sendKeys(ch);
        await waitPage(driver, LIST_IS_CURRENT);
        await driver.sleep(120);
      }
      const shown = await pageValue(driver, "[...document.querySelectorAll('#pdv_results .pdv-res')].map((e) => e.dataset.id).slice(0, 3)");
      const want = await pageValue(driver, `searchTop(${JSON.stringify(text)}, 3).list.map((p) => p.id)`);
      assert.deepStrictEqual(shown, want, text);
      assert.strictEqual(await pageValue(driver, "document.querySelector('#q').value"), text);
      await q.sendKeys(Key.ESCAPE);
    }
  });

  // "gi" to "gin seco" keeps the same products in their places, only their
  // marks change; "gin seco 4" then narrows the list.
  await t.test('the list drawn card by card is the list drawn afresh, key after key', async () => {
    await inPage(driver, 'async () => clearQuery(true)');
    await q.sendKeys('g');
    await waitPage(driver, LIST_IS_CURRENT);
    for (const ch of 'in seco 400ml') {
      await q.sendKeys(ch);
      assert.strictEqual(await pageValue(driver, LIST_IS_CURRENT), true, ch);
    }
    await q.sendKeys(Key.BACK_SPACE, Key.BACK_SPACE);
    assert.strictEqual(await pageValue(driver, LIST_IS_CURRENT), true, 'back');
    await q.sendKeys(Key.ESCAPE);
  });
});
