// Update notices: release notes, the quiet check, the once-per-version
// notice and the dashboard banner.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const vm = require('vm');
const { loadTested } = require('../load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = ['ui/app/settings-help/updates-check.js'];
const FOUND = { available: true, current: '0.2.13', version: '0.3.0', notes: 'Pix mais rápido', endpoint: 'x', hasEndpoint: true };

// A context whose host answers "answers" in turn (an Error rejects).
function load({ answers = [FOUND], role = 'admin', sessions = [], items = [], modal = false, seen = null, view = 'pdv' } = {}) {
  const calls = { menus: 0, gos: [], modals: [], intervals: [], invokes: [] };
  const store = new Map(seen ? [['pdv-upd-seen', seen]] : []);
  const queue = [...answers];
  const ctx = loadTested(FILES, {
    HOST: {},
    invoke: async (name) => {
      calls.invokes.push(name);
      const a = queue.length > 1 ? queue.shift() : queue[0];
      if (a instanceof Error) throw a;
      return a;
    },
    currentUser: role ? { id: 'u1', name: 'Ana', role } : null,
    db: { sessions },
    dbLocked: false,
    cart: { items },
    view,
    go: (v) => calls.gos.push(v),
    renderTopMenu: () => calls.menus++,
    modalOpen: () => modal,
    openSession: () => sessions.find((s) => !s.closedAt),
    openModal: (html) => {
      calls.modals.push(html);
      return {};
    },
    closeModal: () => {},
    titleX: (t) => `<h2>${t}</h2>`,
    showUpdates: () => {},
    document: { getElementById: () => null },
    localStorage: { getItem: (k) => store.get(k) ?? null, setItem: (k, v) => store.set(k, v) },
    setInterval: (fn, ms) => calls.intervals.push(ms),
  });
  const state = (name) => vm.runInContext(name, ctx);
  return { ctx, calls, store, state };
}

test('notes: trimmed, empty lines dropped; the notice keeps six, the dialog all', () => {
  const { ctx } = load();
  const cases = [
    [null, []],
    ['', []],
    ['  \n \n', []],
    ['\n a \r\n\n b \n', ['a', 'b']],
    ['1\n2\n3\n4\n5\n6\n7\n8', ['1', '2', '3', '4', '5', '6', '7', '8']],
  ];
  for (const [notes, want] of cases) assert.deepStrictEqual([...ctx.updateNotesLines(notes)], want, String(notes));
  assert.deepStrictEqual([...ctx.updateNotesLines('1\n2\n3\n4\n5\n6\n7\n8', ctx.UPDATE_NOTE_LINES)],
    ['1', '2', '3', '4', '5', '6']);
  assert.strictEqual(ctx.updateNotesHtml('<b>\nx', ctx.esc), '<p class="upd-notes">&lt;b&gt;<br>x</p>');
});

test('a found version is kept, redraws the menu and the dashboard, and shows the notice once', async () => {
  const t = load({ view: 'dash' });
  await t.ctx.runUpdateCheck();
  assert.strictEqual(t.state('updateInfo.version'), '0.3.0');
  assert.strictEqual(t.calls.menus, 1);
  assert.deepStrictEqual(t.calls.gos, ['dash']);
  assert.strictEqual(t.calls.modals.length, 1);
  assert.match(t.calls.modals[0], /Nova versão 0\.3\.0/);
  assert.match(t.calls.modals[0], /Você está na versão 0\.2\.13\./);
  assert.match(t.calls.modals[0], /Ver e atualizar/);
  assert.strictEqual(t.store.get('pdv-upd-seen'), '0.3.0');
  await t.ctx.runUpdateCheck();
  assert.strictEqual(t.calls.modals.length, 1, 'never twice for one version');
});

test('"Depois" on the banner holds until a different version is found', async () => {
  const t = load({ answers: [FOUND, FOUND, { ...FOUND, version: '0.3.1' }] });
  await t.ctx.runUpdateCheck();
  vm.runInContext('updateBannerHidden = true', t.ctx);
  await t.ctx.runUpdateCheck();
  assert.strictEqual(t.state('updateBannerHidden'), true);
  assert.strictEqual(t.ctx.updateBannerHtml(), '');
  await t.ctx.runUpdateCheck();
  assert.strictEqual(t.state('updateBannerHidden'), false);
  assert.match(t.ctx.updateBannerHtml(), /Nova versão 0\.3\.1 disponível\./);
});

test('failures and "nothing new" change nothing', async () => {
  for (const answer of [new Error('Não foi possível consultar atualizações: x'), { ...FOUND, available: false }]) {
    const t = load({ answers: [answer] });
    await t.ctx.runUpdateCheck();
    assert.strictEqual(t.state('updateInfo'), null);
    assert.strictEqual(t.calls.menus + t.calls.modals.length, 0);
  }
  const nobody = load({ role: null });
  await nobody.ctx.runUpdateCheck();
  assert.deepStrictEqual(nobody.calls.invokes, []);
});

test('the notice waits for a closed cash session, an empty cart and no dialog', async () => {
  const busy = [
    { sessions: [{ id: 's1' }] },
    { items: [{ id: 'p1' }] },
    { modal: true },
    { seen: '0.3.0' },
  ];
  for (const opts of busy) {
    const t = load(opts);
    await t.ctx.runUpdateCheck();
    assert.strictEqual(t.calls.modals.length, 0, JSON.stringify(opts));
    assert.strictEqual(t.store.get('pdv-upd-seen') ?? null, opts.seen ?? null, JSON.stringify(opts));
  }
  const t = load({ sessions: [{ id: 's1', closedAt: 1 }], role: 'operador' });
  await t.ctx.runUpdateCheck();
  assert.strictEqual(t.calls.modals.length, 1);
  assert.match(t.calls.modals[0], /Peça ao administrador da loja para instalar a atualização em Ajuda → Atualizações\./);
  assert.doesNotMatch(t.calls.modals[0], /Ver e atualizar/);
});

test('the quiet check starts one six-hour timer', async () => {
  const t = load();
  t.ctx.checkUpdateQuiet();
  t.ctx.checkUpdateQuiet();
  await new Promise((r) => setImmediate(r));
  assert.deepStrictEqual(t.calls.intervals, [21600000]);
  assert.deepStrictEqual(t.calls.invokes, ['update_check', 'update_check']);
});

test('banner by role, version escaped', async () => {
  const cases = [
    ['admin', /Atualize quando o caixa estiver fechado\./, true],
    ['gerente', /Peça ao administrador para instalar\./, true],
    ['operador', /Peça ao administrador para instalar\./, false],
  ];
  for (const [role, advice, canGo] of cases) {
    const t = load({ role, answers: [{ ...FOUND, version: '1.0.0-<x>' }] });
    assert.strictEqual(t.ctx.updateBannerHtml(), '', role);
    await t.ctx.runUpdateCheck();
    const html = t.ctx.updateBannerHtml();
    assert.match(html, /id="upd_note"/, role);
    assert.match(html, /Nova versão 1\.0\.0-&lt;x&gt; disponível\./, role);
    assert.match(html, advice, role);
    assert.strictEqual(html.includes('data-action="upd-go"'), canGo, role);
    assert.match(html, /data-action="upd-later"/, role);
  }
});
