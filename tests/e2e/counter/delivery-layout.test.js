// The sales screen with the delivery box open on the shop's common screens
// (1366 x 768 and 1024 x 768) in the real web view: the total and
// "Finalizar venda" stay in view without scrolling the panel, a very large
// total stays inside the totals panel, and the courier names on the
// deliveries screen are shown whole.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { inPage, screenshot } = require('../harness');
const { startSignedIn, resizeWindow, waitPage, pageValue, click, By } = require('../frame-helpers');

// A bottle priced so that 999 of them make a total of a hundred million.
const product = (id, name, barcode, price) => ({ id, name, barcode, price, category: '', brand: '', cost: 100,
  stock: 5000, minStock: 0, packSize: 1 });
const PRODUCTS = [product('p1', 'Conhaque Reserva Envelhecido 15 Anos 700ml', '7891000000017', 9999999),
  product('p2', 'Gelo em cubos 5kg', '2000000000015', 1500)];
const COURIERS = [{ id: 'd1', name: 'Rafael Nascimento' }, { id: 'd2', name: 'Raf' },
  { id: 'd3', name: 'Maria Aparecida dos Santos' }];
const ZONES = [{ id: 'z1', name: 'Centro', fee: 800 }, { id: 'z2', name: 'Vila Nova Conceição', fee: 1500 }];

// Where "sel" stands against the window and against every box around it
// that could scroll or clip it: [] when wholly in view, else what cuts it.
const cutBy = (driver, sel) => pageValue(driver, `(() => {
  const el = document.querySelector(${JSON.stringify(sel)});
  if (!el) return ['missing'];
  const r = el.getBoundingClientRect();
  const cuts = [];
  const inside = (b, what) => {
    if (r.left < b.left - 0.5 || r.right > b.right + 0.5 || r.top < b.top - 0.5 || r.bottom > b.bottom + 0.5) {
      cuts.push(what + ' ' + [r.left, r.top, r.right, r.bottom].map(Math.round) + ' outside ' +
        [b.left, b.top, b.right, b.bottom].map(Math.round));
    }
  };
  inside({ left: 0, top: 0, right: window.innerWidth, bottom: window.innerHeight }, 'window');
  for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
    const s = getComputedStyle(p);
    if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
    const b = p.getBoundingClientRect();
    const left = b.left + p.clientLeft;
    const top = b.top + p.clientTop;
    inside({ left, top, right: left + p.clientWidth, bottom: top + p.clientHeight }, p.className || p.tagName);
  }
  return cuts;
})()`);

const IN_VIEW = ['.pdv-totals .sum-row.total', '.pdv-totals .sum-row.total b', '[data-action="pay"]'];

test('the delivery box on the shop\'s screens', async (t) => {
  const { driver, admin } = await startSignedIn(t, { width: 1366, height: 768 });
  const seeded = await inPage(driver, `async () => {
    db.products.push(...${JSON.stringify(PRODUCTS)});
    db.deliverers = ${JSON.stringify(COURIERS)};
    db.deliveryZones = ${JSON.stringify(ZONES)};
    db.sessions.push({ id: 'cx1', openedAt: Date.now(), openedBy: ${JSON.stringify(admin.id)}, opening: 0, moves: [] });
    db.sales.push({ id: 's1', number: 1, at: Date.now(), sessionId: 'cx1', userId: ${JSON.stringify(admin.id)},
      items: [{ productId: 'p2', name: 'Gelo em cubos 5kg', qty: 1, price: 1500, cost: 500 }], subtotal: 1500,
      discount: 0, fee: 0, service: 0, servicePct: 0, total: 1500, change: 0, clientId: '', commissionPct: 0,
      payments: [{ method: 'dinheiro', amount: 1500 }], delivery: { address: 'Rua A, 1', status: 'pendente' } });
    save();
    return (await flushSave()) && view;
  }`);
  assert.deepStrictEqual(seeded, { ok: 'dash' });
  await click(driver, '#nav [data-view="pdv"]');
  await waitPage(driver, "view === 'pdv' && !!document.querySelector('#q')");
  // Scanned at a reader's pace: a few milliseconds a key, then Enter.
  const q = await driver.findElement(By.css('#q'));
  for (const ch of '2000000000015') await q.sendKeys(ch);
  await q.sendKeys(Key.ENTER);
  await waitPage(driver, 'cart.items.length === 1');
  await driver.findElement(By.css('#pdv_delivery')).click();
  await waitPage(driver, "!!document.querySelector('#dl_courier') && !!document.querySelector('#dl_zone')");

  for (const size of [{ width: 1366, height: 768 }, { width: 1024, height: 768 }]) {
    await t.test(`at ${size.width} x ${size.height} the total and "Finalizar venda" stay in view`, async () => {
      await resizeWindow(driver, size);
      await inPage(driver, 'async () => { document.querySelector(".pdv-right").scrollTop = 0; }');
      await screenshot(driver, `delivery-box-${size.width}`).catch(() => {});
      for (const sel of IN_VIEW) assert.deepStrictEqual(await cutBy(driver, sel), [], sel);
      const fields = ['#pdv_client', '#dl_cep', '#dl_zone', '#dl_address', '#dl_phone', '#dl_fee', '#dl_courier', '#dl_cod'];
      for (const sel of fields) {
        const el = await driver.findElement(By.css(sel));
        await driver.executeScript('arguments[0].scrollIntoView({ block: "nearest" });', el);
        assert.deepStrictEqual(await cutBy(driver, sel), [], `${sel} can be brought into view`);
        for (const keep of IN_VIEW) assert.deepStrictEqual(await cutBy(driver, keep), [], `${keep} with ${sel} in view`);
      }
    });
  }

  await t.test('a very large total stays inside the totals panel at 1024 px', async () => {
    const q2 = await driver.findElement(By.css('#q'));
    await q2.sendKeys('999*7891000000017', Key.ENTER);
    await waitPage(driver, 'cart.items.length === 2');
    const total = await pageValue(driver, 'cartCalc(cart, db.settings, currentUser).total');
    assert.strictEqual(total, 999 * 9999999 + 1500);
    const shown = await pageValue(driver, "document.querySelector('.pdv-totals .sum-row.total b').textContent.replace(/\\u00a0/g, ' ')");
    assert.strictEqual(shown, 'R$ 99.900.005,01');
    await screenshot(driver, 'delivery-box-huge-total').catch(() => {});
    for (const sel of IN_VIEW) assert.deepStrictEqual(await cutBy(driver, sel), [], sel);
    assert.strictEqual(await pageValue(driver, "(() => { const p = document.querySelector('.pdv-right'); " +
      'return p.scrollWidth <= p.clientWidth; })()'), true, 'no sideways scroll in the panel');
  });

  await t.test('the deliveries screen shows each courier\'s name whole', async () => {
    await resizeWindow(driver, { width: 1024, height: 768 });
    await driver.findElement(By.css('#nav [data-view="deliveries"]')).click();
    await waitPage(driver, "view === 'deliveries' && !!document.querySelector('select[data-courier]')");
    await screenshot(driver, 'deliveries-couriers').catch(() => {});
    // The select is as wide as its longest name, measured in its own font.
    const fit = await pageValue(driver, `(() => {
      const sel = document.querySelector('select[data-courier]');
      const s = getComputedStyle(sel);
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = s.font;
      const longest = Math.max(...[...sel.options].map((o) => ctx.measureText(o.text).width));
      const room = sel.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
      return { longest: Math.ceil(longest), room: Math.floor(room) };
    })()`);
    assert.ok(fit.room >= fit.longest, `room ${fit.room} for a name of ${fit.longest}`);
    assert.deepStrictEqual(await cutBy(driver, 'select[data-courier]'), [], 'the select itself in view');
    // The buttons keep one line; a list wider than the window scrolls sideways in its frame.
    const [first, last] = await pageValue(driver, "['next', 'receipt'].map((a) => " +
      "document.querySelector(`tr[data-id=\"s1\"] [data-action=\"${a}\"]`).getBoundingClientRect().top)");
    assert.strictEqual(first, last, 'the row\'s buttons on one line');
  });
});
