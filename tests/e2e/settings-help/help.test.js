// The help center, first steps, the about dialog and the support chat in
// the real web view.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { fakeOpener, startApp, inPage, screenshot } = require('../harness');
const { resizeWindow, ADMIN_PIN, seedAdmin, seedOperator, signIn, waitPage, pageValue, By } = require('../frame-helpers');

const marks = (driver) => pageValue(driver, "[...document.querySelectorAll('.help-article mark')].map((m) => m.textContent.toLowerCase())");
const goLabels = (driver) => pageValue(driver, "[...document.querySelectorAll('.help-go button')].map((b) => b.textContent)");

test('help, first steps, about and support', async (t) => {
  const opener = fakeOpener();
  const app = await startApp({ env: { PDV_URL_OPENER: opener.script } });
  t.after(() => app.stop());
  const { driver } = app;
  await resizeWindow(driver, { width: 1280, height: 800 });
  const admin = await seedAdmin(driver);
  await signIn(driver, admin.id, ADMIN_PIN);

  await t.test('the help button opens the guide of the screen at hand', async () => {
    await inPage(driver, 'async () => { go("cash"); return true; }');
    await driver.findElement(By.css('#nav [data-action="help"]')).click();
    await waitPage(driver, "view === 'helpcenter'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('.help-article h2').textContent"), 'Caixa do dia');
    assert.strictEqual(await pageValue(driver, "document.activeElement.id"), 'help_q');
  });

  await t.test('the search field shows its whole placeholder', async () => {
    const fits = await pageValue(driver, `(() => {
      const f = document.querySelector('#help_q');
      const cs = getComputedStyle(f);
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = cs.font;
      const room = f.clientWidth - parseFloat(cs.paddingLeft) - parseFloat(cs.paddingRight);
      return [ctx.measureText(f.placeholder).width, room];
    })()`);
    assert.ok(fits[0] <= fits[1], `placeholder ${fits[0]}px in ${fits[1]}px`);
  });

  await t.test('a typo finds the guide it meant, with the word marked', async () => {
    await driver.findElement(By.css('#help_q')).sendKeys('sangira');
    await waitPage(driver, "document.querySelector('.help-article h2').textContent === 'Caixa do dia'");
    assert.ok((await marks(driver)).includes('sangria'), JSON.stringify(await marks(driver)));
    await driver.executeScript(
      "const f = document.querySelector('#help_q'); f.value = ''; f.dispatchEvent(new Event('input'));");
  });

  await t.test('a question opens the best guide with its words marked', async () => {
    await driver.findElement(By.css('#help_q')).sendKeys('promoções');
    await waitPage(driver, "document.querySelector('.help-article h2').textContent === 'Promoções e combos'");
    const found = await marks(driver);
    assert.ok(found.includes('promoção'), JSON.stringify(found));
    assert.ok(!found.includes('promoções'), JSON.stringify(found));
    for (const w of ['desconto', 'leve']) assert.ok(found.includes(w), `${w} in ${JSON.stringify(found)}`);
    assert.match(await pageValue(driver, "document.querySelector('.help-count').textContent"), /^\d+ guias? para "promoções"$/);
    assert.ok(await pageValue(driver, "!!document.querySelector('.help-article .help-block.focus')"));
    await screenshot(driver, 'help-search');
  });

  await t.test('nothing found, then the grouped list with the last guide', async () => {
    const type = (text) => driver.executeScript(
      "const f = document.querySelector('#help_q'); f.value = arguments[0]; f.dispatchEvent(new Event('input'));", text);
    await type('xyzzyq');
    await waitPage(driver, "document.querySelector('.help-article').textContent.startsWith('Nenhum guia encontrado para \"xyzzyq\".')");
    await type('');
    await waitPage(driver, "!!document.querySelector('.help-group')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('.help-article h2').textContent"), 'Promoções e combos');
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('.help-article mark').length"), 0);
    await driver.findElement(By.css('.help-go [data-go="v:products"]')).click();
    await waitPage(driver, "view === 'products'");
  });

  await t.test('first steps list the open items and jump to them', async () => {
    await inPage(driver, 'async () => { await showOnboarding(); return true; }');
    await waitPage(driver, "!!document.querySelector('#modal .ob-list')");
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#modal .ob-item').length"), 9);
    assert.match(await pageValue(driver, "document.querySelector('#modal .ob-head').textContent"), /^\d de 9 concluídos\.$/);
    const done = await pageValue(driver, "[...document.querySelectorAll('#modal .ob-item.done .ob-label')].map((e) => e.textContent)");
    assert.ok(done.includes('Dar o nome da loja (aparece no cupom)'), JSON.stringify(done));
    await driver.findElement(By.css('#modal .ob-item:nth-child(1) [data-action="obOpen"]')).click();
    await waitPage(driver, "view === 'cash'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
  });

  await t.test('the about dialog shows the news of this version', async () => {
    await inPage(driver, 'async () => { await showAbout(); return true; }');
    await waitPage(driver, "!!document.querySelector('#modal .about-tbl')");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal h3').textContent"), 'Novidades da versão 0.2.13');
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#modal .about-news li').length"), 6);
    assert.match(await pageValue(driver, "document.querySelector('#modal .about-tbl').textContent"), /Loja\s*Adega Teste/);
    // What leaves the computer, with the switch's state as the host has it.
    const privacy = await pageValue(driver, "document.querySelector('#modal .about-privacy').textContent");
    assert.match(privacy, /o programa envia sozinho ao suporte um relatório técnico/);
    assert.match(privacy, /Ajuda → Diagnóstico → Desligar envio\. Agora o envio está ligado\./);
  });

  await t.test('the support chat opens with the prepared message', async () => {
    await driver.findElement(By.css('#modal [data-action="abSupport"]')).click();
    await driver.wait(() => opener.links().length > 0);
    assert.deepStrictEqual(opener.links(), ['https://wa.me/551140040000?text=Ol%C3%A1%21%20Preciso%20de%20ajuda%20com%20o%20Quenvar.%0ALoja%3A%20Adega%20Teste%0AVers%C3%A3o%3A%200.2.13']);
    assert.match(await pageValue(driver, "document.querySelector('#toast').textContent"), /Abrimos o WhatsApp do suporte/);
  });

  await t.test('an operator sees no button to a screen they may not open', async () => {
    await seedOperator(driver, { id: 'op1', name: 'Bia', role: 'operador' }, '135790');
    await inPage(driver, 'async () => { await invoke("logout"); return true; }');
    await driver.navigate().refresh();
    await signIn(driver, 'op1', '135790');
    await inPage(driver, 'async () => { helpState.id = "glossario"; helpState.q = ""; go("helpcenter"); return true; }');
    await waitPage(driver, "view === 'helpcenter'");
    assert.deepStrictEqual(await goLabels(driver), []);
    await inPage(driver, 'async () => { helpState.id = "solucao-de-problemas"; go("helpcenter"); return true; }');
    assert.ok((await goLabels(driver)).includes('Testar impressora'));
    await inPage(driver, 'async () => { await showOnboarding(); return true; }');
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#modal .ob-item').length"), 4);
  });
});
