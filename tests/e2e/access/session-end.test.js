// The one-time recovery-key dialogs, what the frame still shows once a
// session ends, and the last administrator on the operators screen, in the
// real web view.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key, Origin } = require('selenium-webdriver');
const { startApp, inPage } = require('../harness');
const {
  ADMIN_PIN, By, click, pageValue, startSignedIn, typeInto, waitPage,
} = require('../frame-helpers');

async function pressEscape(driver) {
  await driver.actions().sendKeys(Key.ESCAPE).perform();
}

// A click on the dimmed layer beside the dialog box.
async function clickBackdrop(driver) {
  await driver.actions().move({ x: 4, y: 4, origin: Origin.VIEWPORT }).click().perform();
}

// Presses Shift and waits until the page has seen it: what came before it
// (a key, a click) has been handled by then.
async function laterKeySeen(driver) {
  await driver.executeScript(`window.__shiftSeen = 0;
    if (!window.__shiftWatched) {
      window.__shiftWatched = true;
      document.addEventListener('keyup', (e) => { if (e.key === 'Shift') window.__shiftSeen++; }, true);
    }`);
  await driver.actions().keyDown(Key.SHIFT).keyUp(Key.SHIFT).perform();
  await waitPage(driver, 'window.__shiftSeen > 0');
}

async function keyDialogShown(driver) {
  return pageValue(driver, "!!document.querySelector('#modal:not(.hidden) .rk-box')");
}

// Escape and the backdrop leave the key on screen; the button waits for the
// box; ticked, the button closes the dialog.
async function onlyConcluirCloses(driver, button) {
  for (const [label, act] of [['Escape', pressEscape], ['backdrop', clickBackdrop]]) {
    await act(driver);
    await laterKeySeen(driver);
    assert.ok(await keyDialogShown(driver), label);
  }
  assert.strictEqual(await pageValue(driver, `document.querySelector(${JSON.stringify(button)}).disabled`), true);
  await click(driver, button);
  assert.ok(await keyDialogShown(driver), 'disabled button');
  await click(driver, '#rk_ok');
  await pressEscape(driver);
  await laterKeySeen(driver);
  assert.ok(await keyDialogShown(driver), 'Escape with the box ticked');
  await click(driver, button);
  await waitPage(driver, "document.querySelector('#modal').classList.contains('hidden')");
}

test('the recovery key stays on screen until it is acknowledged', async (t) => {
  const app = await startApp();
  t.after(() => app.stop());
  const { driver } = app;
  await waitPage(driver, "!!document.querySelector('#fu_store')");
  await typeInto(driver, '#fu_store', 'Adega Boa');
  await typeInto(driver, '#fu_pin', ADMIN_PIN);
  await typeInto(driver, '#fu_pin2', ADMIN_PIN);
  await click(driver, '[data-action="create"]');
  await waitPage(driver, "!!document.querySelector('#rk_ok')");
  await onlyConcluirCloses(driver, '#modal [data-action="done"]');

  await inPage(driver, "async () => go('settings')");
  await waitPage(driver, "!!document.querySelector('#rk_btn') && /ativa/.test(document.querySelector('#rk_status').textContent)");
  await click(driver, '#rk_btn');
  await typeInto(driver, '#gk_pin', ADMIN_PIN);
  await click(driver, '#modal [data-action="generate"]');
  await waitPage(driver, "!!document.querySelector('#modal .rk-box')");
  const shown = await pageValue(driver, "document.querySelector('#modal .rk-box').textContent");
  await onlyConcluirCloses(driver, '#modal [data-action="finish"]');
  // The key shown is the one that now works.
  await inPage(driver, 'async () => logout()');
  const reset = await inPage(driver, `async () => invoke('reset_admin_pin',
    { userId: loginInfo.users[0].id, key: ${JSON.stringify(shown)}, pin: '975310' })`);
  assert.ok(reset.ok && reset.ok.role === 'admin', JSON.stringify(reset));
});

// Everything the status bar and the menu bar show about the session.
async function frameText(driver) {
  return pageValue(driver, "document.querySelector('#foot').textContent + '|' + " +
    "[...document.querySelectorAll('#topmenu .menu-cat')].map((c) => c.textContent).join(' ')");
}

test('signing out and locking clear the status bar and the menus at once', async (t) => {
  const { driver } = await startSignedIn(t);
  const openDrawer = `async () => {
    db.sessions.push({ id: 'cx' + Date.now(), openedAt: Date.now() - 3 * 3600000, opening: 0, moves: [] });
    save();
    await flushSave();
    renderNav();
  }`;
  const ends = [
    ['Sair in the row', async () => click(driver, '#nav [data-action="logout"]')],
    ['Bloquear tela in the menu', async () => {
      await driver.actions().keyDown(Key.ALT).sendKeys('s').keyUp(Key.ALT).perform();
      await waitPage(driver, "document.activeElement && document.activeElement.dataset.menu === 'v:dash'");
      await driver.actions().sendKeys(Key.END).perform();
      for (;;) {
        const at = await pageValue(driver, 'document.activeElement.dataset.menu');
        if (at === 'a:lock') break;
        await driver.actions().sendKeys(Key.ARROW_UP).perform();
      }
      await driver.actions().sendKeys(Key.ENTER).perform();
    }],
    ['the idle lock', async () => inPage(driver, 'async () => autoLock()')],
  ];
  for (const [label, end] of ends) {
    await inPage(driver, openDrawer);
    const before = await frameText(driver);
    assert.match(before, /Ana/, label);
    assert.match(before, /Caixa aberto · 3h00/, label);
    assert.match(before, /Cadastros/, label);
    await end();
    await waitPage(driver, "loginActive && !!document.querySelector('#login_user')");
    const after = await frameText(driver);
    assert.doesNotMatch(after, /Ana|Administrador|Caixa|Cadastros|Sistema|Ajuda/, `${label}: ${after}`);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#nav button').length"), 0, label);
    await typeInto(driver, '#login_pin', ADMIN_PIN);
    await click(driver, '.login-box [data-action="enter"]');
    await waitPage(driver, "!!currentUser && view === 'dash'");
  }
  assert.ok(await pageValue(driver, "document.querySelectorAll('#topmenu .menu-cat').length > 0"));
  await driver.findElement(By.css('#foot'));
});

test('the operators screen offers no way to lose the last administrator with a PIN', async (t) => {
  const { driver, admin } = await startSignedIn(t);
  await inPage(driver, `async () => {
    db.users.push({ id: 'bia', name: 'Bia', role: 'admin' }, { id: 'op', name: 'Op', role: 'operador' });
    save();
    await flushSave();
    go('users');
  }`);
  const shown = async () => {
    await waitPage(driver, "[...document.querySelectorAll('[data-pin-for]')].every((c) => c.textContent !== '…')");
    return pageValue(driver, "[...document.querySelectorAll('tr[data-id]')].filter((r) => r.querySelector('[data-action=\"remove\"]')).map((r) => r.dataset.id)");
  };
  const roles = async (id) => {
    await click(driver, `[data-action="edit"][data-id="${id}"]`);
    const options = await pageValue(driver, "[...document.querySelectorAll('#u_role option')].map((o) => o.value)");
    await click(driver, '#modal [data-close]');
    return options;
  };
  assert.deepStrictEqual(await shown(), ['bia', 'op'], 'Bia has no PIN: Ana stays the last one');
  assert.deepStrictEqual(await roles(admin.id), ['admin']);
  assert.deepStrictEqual(await roles('bia'), ['admin', 'gerente', 'operador']);
  await inPage(driver, "async () => { await invoke('set_user_pin', { userId: 'bia', pin: '864200' }); go('users'); }");
  assert.deepStrictEqual(await shown(), ['bia', 'op']);
  assert.deepStrictEqual(await roles(admin.id), ['admin', 'gerente', 'operador'], 'with Bia signed up Ana may step down');
});
