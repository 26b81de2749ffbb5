// The frame in the real web view: sign-in layer, boot and reload, menus and
// keys, dialogs and escaping, the save bridge against the host, idle lock.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { Key } = require('selenium-webdriver');
const { startApp, callCommand, storedDocument, inPage, screenshot } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, settled, navKeys, menuLabels, resizeWindow, By } =
  require('../frame-helpers');

test('frame', async (t) => {
  const app = await startApp();
  const { driver } = app;
  t.after(() => app.stop());
  let admin;

  await t.test('a fresh install shows the sign-in layer and nothing else', async () => {
    await waitPage(driver, "typeof loginActive !== 'undefined' && loginActive");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), false);
    assert.match(await pageValue(driver, "document.querySelector('.login-box').textContent"), /Primeiro acesso/);
    assert.deepStrictEqual(await navKeys(driver), []);
    assert.strictEqual(await pageValue(driver, 'db.users.length'), 0);
  });

  await t.test('signing in through the page opens the dashboard; a reload keeps it', async () => {
    admin = await seedAdmin(driver, 'Ana');
    await signIn(driver, admin.id, ADMIN_PIN);
    await settled(driver);
    const stored = storedDocument(await callCommand(driver, 'load_db'));
    assert.deepStrictEqual(stored.auditLog.map((e) => e.action), ['Entrou no sistema']);
    assert.deepStrictEqual(await navKeys(driver),
      ['dash', 'pdv', 'deliveries', 'tables', 'products', 'stock', 'clients', 'cash', 'reports']);
    assert.match(await pageValue(driver, "document.querySelector('#foot').textContent"), /Ana · Administrador/);
    await screenshot(driver, 'frame-dashboard-1280x800');
    await driver.navigate().refresh();
    await waitPage(driver, "typeof currentUser !== 'undefined' && !!currentUser && view === 'dash'");
    assert.strictEqual(await pageValue(driver, 'loginActive'), false);
    assert.strictEqual(await pageValue(driver, 'db.auditLog.length'), 1);
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#toast .toast').length"), 0);
  });

  await t.test('menus by mouse, Alt+letter and F10; AltGr and dialogs block them', async () => {
    assert.deepStrictEqual(await menuLabels(driver),
      ['Venda', 'Cadastros', 'Estoque', 'Financeiro', 'Relatórios', 'Sistema', 'Ajuda']);
    const body = await driver.findElement(By.css('body'));
    await driver.actions().keyDown(Key.ALT).sendKeys('r').keyUp(Key.ALT).perform();
    assert.strictEqual(await pageValue(driver, "document.activeElement.textContent"), 'Resumo do período');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#topmenu .menu-cat.open')"), false);
    await driver.actions().keyDown(Key.CONTROL).keyDown(Key.ALT).sendKeys('r').keyUp(Key.ALT).keyUp(Key.CONTROL).perform();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#topmenu .menu-cat.open')"), false);
    await driver.actions().sendKeys(Key.F10).perform();
    assert.match(await pageValue(driver, 'document.activeElement.textContent'), /^Venda/);
    await driver.actions().sendKeys(Key.ARROW_LEFT, Key.ARROW_DOWN).perform();
    assert.strictEqual(await pageValue(driver, 'document.activeElement.textContent'), 'Central de ajuda');
    await driver.actions().sendKeys(Key.ARROW_UP).perform();
    assert.strictEqual(await pageValue(driver, 'document.activeElement.textContent'), 'Sobre', 'wraps to the last');
    await driver.actions().sendKeys(Key.HOME, Key.ENTER).perform();
    await waitPage(driver, "view === 'helpcenter'");
    await driver.findElement(By.css('#topmenu .menu-btn[data-accel="c"]')).click();
    await driver.findElement(By.css('#topmenu [data-menu="v:products"]')).click();
    await waitPage(driver, "view === 'products'");
    assert.strictEqual(await pageValue(driver, "document.querySelector('#main h1').textContent"), 'Produtos');
    await driver.findElement(By.css('#nav [data-view="clients"]')).click();
    await waitPage(driver, "view === 'clients'");
    await inPage(driver, 'async () => { showHelp(); }');
    await driver.actions().keyDown(Key.ALT).sendKeys('r').keyUp(Key.ALT).perform();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#topmenu .menu-cat.open')"), false);
    await body.sendKeys(Key.ESCAPE);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
  });

  await t.test('a menu over a dialog: the first Escape closes the menu, the second the dialog', async () => {
    await inPage(driver, 'async () => { showHelp(); openCat(document.querySelector("#topmenu .menu-cat"), true); }');
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.strictEqual(await pageValue(driver, "!!document.querySelector('#topmenu .menu-cat.open')"), false);
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), false);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    assert.strictEqual(await pageValue(driver, "document.querySelector('#modal').classList.contains('hidden')"), true);
  });

  await t.test('toasts stack; one dialog at a time; confirmBox answers', async () => {
    const r = await inPage(driver, `async () => {
      toast('um'); toast('<b>dois</b>', true); toast('três');
      const shown = [...document.querySelectorAll('#toast .toast')].map((el) => [el.textContent, el.className]);
      let firstRan = false;
      const m1 = openModal('<button class="x1">a</button>');
      m1.onclick = () => { firstRan = true; };
      openModal('<select id="s1"><option>1</option></select><button class="x2">b</button>');
      document.querySelector('#modal .x2').click();
      const focused = document.activeElement.id;
      const yes = confirmBox('Apagar?', 'Apagar');
      document.querySelector('#modal [data-ok]').click();
      const no = confirmBox('Apagar?');
      document.querySelector('#modal [data-close]').click();
      let settledByBackdrop = false;
      confirmBox('Outra?').then(() => { settledByBackdrop = true; });
      document.querySelector('#modal').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      const hidden = document.querySelector('#modal').classList.contains('hidden');
      // A later box, answered: the one the backdrop closed had its turn to settle first.
      const later = confirmBox('Depois?');
      document.querySelector('#modal [data-close]').click();
      await later;
      return { shown, firstRan, focused, yes: await yes, no: await no, settledByBackdrop, hidden };
    }`);
    assert.deepStrictEqual(r.ok, {
      shown: [['um', 'toast'], ['<b>dois</b>', 'toast err'], ['três', 'toast']],
      firstRan: false, focused: 's1', yes: true, no: false, settledByBackdrop: false, hidden: true,
    });
    // The toasts go by themselves, on the page's own timer.
    await waitPage(driver, "document.querySelectorAll('#toast .toast').length === 0");
    assert.strictEqual(await pageValue(driver, "document.querySelectorAll('#toast .toast').length"), 0);
  });

  await t.test('names holding markup stay inert text', async () => {
    const evil = '<img src=x onerror="window.__pwned=1"><button data-close=1>x</button>';
    const r = await inPage(driver, `async () => {
      const evil = ${JSON.stringify(evil)};
      currentUser.name = evil;
      renderFooter();
      openModal(titleX(evil) + '<p>corpo</p>');
      const title = document.querySelector('#modal h2 span').textContent;
      const closers = document.querySelectorAll('#modal [data-close]').length;
      closeModal();
      confirmBox(evil);
      const para = document.querySelector('#modal p').textContent;
      closeModal();
      toast(evil);
      // An image of the same address fails to load: one made from the toast's
      // text would have failed, and run its handler, by then.
      await new Promise((res) => { const probe = new Image(); probe.onerror = res; probe.onload = res; probe.src = 'x'; });
      return { title, closers, para, foot: document.querySelector('#foot b').textContent,
        imgs: document.querySelectorAll('img').length, pwned: !!window.__pwned };
    }`);
    assert.deepStrictEqual(r.ok, { title: evil, closers: 1, para: evil, foot: evil, imgs: 0, pwned: false });
    await inPage(driver, "async () => { currentUser.name = 'Ana'; renderFooter(); }");
  });

  await t.test('a burst of changes is one save; a flush sends at once', async () => {
    const r = await inPage(driver, `async () => {
      const states = [];
      const orig = footSave;
      window.footSave = (s) => { states.push(s); orig(s); };
      for (let i = 0; i < 10; i++) { db.categories.push('c' + i); save(); await new Promise((res) => setTimeout(res, 30)); }
      const before = states.length;
      while (states.length < 2) await new Promise((res) => setTimeout(res, 20));
      db.brands.push('Marca'); save();
      const flushed = await flushSave();
      window.footSave = orig;
      return { before, states, flushed };
    }`);
    assert.deepStrictEqual(r.ok, { before: 0, states: ['saving', 'saved', 'saving', 'saved'], flushed: true });
    const stored = storedDocument(await callCommand(driver, 'load_db'));
    assert.strictEqual(stored.categories.length, 10);
    assert.deepStrictEqual(stored.brands, ['Marca']);
  });

  await t.test('a failure other than a refusal keeps the change and offers the retry', async () => {
    const r = await inPage(driver, `async () => {
      let deep = {}; const top = deep;
      for (let i = 0; i < 200; i++) { deep.a = {}; deep = deep.a; }
      db.settings.deep = top; db.categories.push('mantida'); save();
      const ok = await flushSave();
      const retry = !!document.querySelector('#foot [data-retry]');
      const toastText = [...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent).pop();
      delete db.settings.deep;
      document.querySelector('#foot [data-retry]').click();
      return { ok, retry, toastText };
    }`);
    await waitPage(driver, "saveState === 'saved'");
    r.ok.state = await pageValue(driver, 'saveState');
    r.ok.kept = await pageValue(driver, "db.categories.includes('mantida')");
    assert.strictEqual(r.ok.ok, false);
    assert.strictEqual(r.ok.retry, true);
    assert.match(r.ok.toastText, /^Falha ao salvar no banco: /);
    assert.strictEqual(r.ok.state, 'saved');
    assert.strictEqual(r.ok.kept, true);
    const stored = storedDocument(await callCommand(driver, 'load_db'));
    assert.ok(stored.categories.includes('mantida'));
  });

  let opId;
  await t.test('an operador sees only the screens the role allows', async () => {
    opId = await inPage(driver, `async () => {
      db.users.push({ id: 'op1', name: 'Beto', role: 'operador', commissionPct: 0 });
      save(); await flushSave();
      await invoke('set_user_pin', { userId: 'op1', pin: '135790' });
      await logout();
      return 'op1';
    }`);
    assert.deepStrictEqual(opId, { ok: 'op1' });
    await signIn(driver, 'op1', '135790');
    assert.deepStrictEqual(await navKeys(driver), ['dash', 'pdv', 'deliveries', 'tables', 'clients', 'cash']);
    assert.deepStrictEqual(await menuLabels(driver), ['Venda', 'Cadastros', 'Sistema', 'Ajuda']);
    await inPage(driver, "async () => { go('settings'); }");
    assert.strictEqual(await pageValue(driver, 'view'), 'dash');
  });

  await t.test('a change the host refuses is dropped and the stored document reloaded', async () => {
    const r = await inPage(driver, `async () => {
      db.settings.storeName = 'Outra loja'; save();
      return { ok: await flushSave() };
    }`);
    await waitPage(driver, "db.settings.storeName !== 'Outra loja'");
    Object.assign(r.ok, await inPage(driver, `async () => ({ name: db.settings.storeName,
      toast: [...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent).pop(),
      who: currentUser && currentUser.id })`).then((v) => v.ok));
    assert.strictEqual(r.ok.ok, false);
    assert.match(r.ok.toast, /^Sem permiss/);
    assert.notStrictEqual(r.ok.name, 'Outra loja');
    assert.strictEqual(r.ok.who, 'op1');
  });

  await t.test('an ended session sends the page back to sign-in', async () => {
    await callCommand(driver, 'logout');
    const r = await inPage(driver, `async () => {
      db.categories.push('depois'); save();
      return { ok: await flushSave() };
    }`);
    await waitPage(driver, 'loginActive === true');
    Object.assign(r.ok, await inPage(driver, `async () => ({ loginActive, user: currentUser,
      toast: [...document.querySelectorAll('#toast .toast.err')].map((e) => e.textContent).pop() })`).then((v) => v.ok));
    assert.deepStrictEqual({ ...r.ok, toast: /^Sess/.test(r.ok.toast) }, { ok: false, loginActive: true, user: null, toast: true });
  });

  await t.test('the idle lock holds the cart and returns to sign-in', async () => {
    await signIn(driver, admin.id, ADMIN_PIN);
    await inPage(driver, `async () => {
      window.__idleMinutes = idleMinutes;
      window.idleMinutes = () => 0.02;
      cart.items.push({ id: 'p1', qty: 2 }, { id: 'p2', qty: 1 });
      armIdle();
    }`);
    await waitPage(driver, 'loginActive === true');
    assert.match(await pageValue(driver, "document.querySelector('#toast').textContent"), /Sessão bloqueada por inatividade\./);
    assert.strictEqual(await pageValue(driver, 'cart.items.length'), 0);
    await driver.executeScript('window.idleMinutes = window.__idleMinutes;');
    await signIn(driver, admin.id, ADMIN_PIN);
    const held = await pageValue(driver, 'db.heldSales.map((h) => h.items)');
    assert.deepStrictEqual(held, [[{ id: 'p1', qty: 2 }, { id: 'p2', qty: 1 }]]);
    assert.ok((await pageValue(driver, 'db.auditLog.map((e) => e.action)')).includes('Sessão bloqueada por inatividade'));
  });

  await t.test('the narrow minimum window: no sideways scroll, the menu and a dialog inside the window', async () => {
    await resizeWindow(driver, { width: 960, height: 600 });
    const sideways = 'document.documentElement.scrollWidth - document.documentElement.clientWidth';
    // The part of the element's box that lies outside the window, in pixels.
    const outside = (css) => `(() => { const r = document.querySelector(${JSON.stringify(css)}).getBoundingClientRect();
      return r.width > 0 && r.height > 0 ? Math.max(0, -r.left, -r.top, r.right - innerWidth, r.bottom - innerHeight) : -1; })()`;
    assert.strictEqual(await pageValue(driver, sideways), 0, 'the dashboard scrolls sideways');
    await screenshot(driver, 'frame-dashboard-960x600');
    await inPage(driver, 'async () => { openCat(document.querySelectorAll("#topmenu .menu-cat")[5], true); }');
    assert.strictEqual(await pageValue(driver, outside('#topmenu .menu-cat.open .menu-drop')), 0, 'the open menu');
    assert.strictEqual(await pageValue(driver, sideways), 0, 'the open menu makes the page scroll sideways');
    await screenshot(driver, 'frame-menu-960x600');
    await inPage(driver, 'async () => { closeDrops(); showHelp(); }');
    assert.strictEqual(await pageValue(driver, outside('#modal .modal-box')), 0, 'the dialog');
    assert.strictEqual(await pageValue(driver,
      "(() => { const b = document.querySelector('#modal .modal-box'); return b.scrollWidth - b.clientWidth; })()"), 0,
    'the dialog scrolls sideways');
    await screenshot(driver, 'frame-dialog-960x600');
    await inPage(driver, 'async () => { closeModal(); }');
  });
});

test('closing the window right after a change writes the change first', async (t) => {
  // Runs on its own program, with a data folder it then opens again.
  const first = await startApp();
  const admin = await seedAdmin(first.driver, 'Ana');
  await signIn(first.driver, admin.id, ADMIN_PIN);
  await settled(first.driver);
  await first.driver.executeScript("db.categories.push('na hora de fechar'); save(); pdvHost.window.close();");
  // The window goes by itself once the close hook has flushed.
  await first.output.waitFor(/close hook main[\s\S]*invoke save_changes/);
  await first.output.waitFor(/window destroyed main/);
  await first.stop();
  const again = await startApp({ dataHome: first.dataHome });
  t.after(() => again.stop());
  await waitPage(again.driver, "typeof loginActive !== 'undefined' && loginActive");
  const login = await callCommand(again.driver, 'login', { userId: admin.id, pin: ADMIN_PIN });
  assert.ok(login.ok, JSON.stringify(login));
  const loaded = await callCommand(again.driver, 'load_db');
  assert.ok(loaded.ok, JSON.stringify(loaded));
  const stored = storedDocument(loaded);
  assert.deepStrictEqual(stored.categories, ['na hora de fechar']);
});
