// The help center's guides, articles and screen table, the first-steps
// checklist, the support message and the about dialog's news.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = [
  'ui/app/shell/menu-model.js', 'ui/helpsearch.js', 'ui/app/settings-help/help-article.js',
  'ui/app/settings-help/help-open.js', 'ui/app/settings-help/onboarding.js', 'ui/app/settings-help/about-dialog.js',
];
// Names on paths these tests never take.
const UNREACHED = [
  'historyWhole', 'historyPartHeld', 'historyWaitText', 'historyParts', 'hostVersion', 'toast', 'errText',
  'openModal', 'closeModal',
];

function load({ settings = {}, user = null, db = {} } = {}) {
  const rec = { went: [] };
  const ctx = loadTested(FILES, {
    db: { settings, sessions: [], products: [], ...db }, currentUser: user, invoke: null, tablesCount: () => 0,
    go: (v) => rec.went.push(['go', v]), goAnchor: (v, a) => rec.went.push(['anchor', v, a]),
    showUpdates: () => rec.went.push(['named', 'showUpdates']), titleX: (t) => `<h2>${t}</h2>`, helpState: { q: 'x', id: '', bi: 2 },
  }, { unreached: UNREACHED });
  ctx.rec = rec;
  return ctx;
}
const as = (role, settings) => load({ settings, user: { id: 'u1', name: 'Ana', role } });

// Menu actions the top menu runs ("a:" and its named actions).
const MENU_ACTIONS = ['onboarding', 'help', 'canceled', 'rp_promo', 'rp_sellers', 'rp_ops', 'rp_abc', 'testprint',
  'backup', 'updates', 'support', 'diag'];

test('guides: groups, ids, go buttons and the screen table point at what exists', () => {
  const c = load();
  const ids = new Set();
  for (const g of c.HELP_GUIDES) {
    assert.ok(!ids.has(g.id), g.id);
    ids.add(g.id);
    assert.ok(c.HELP_GROUPS.includes(g.group), g.id);
    assert.ok(g.title && g.summary && g.keywords && g.blocks.length, g.id);
    for (const b of g.blocks) assert.ok(b.h || b.p || b.tip || b.warn, g.id);
    // Every shop runs the version the guides describe: a title says what it is about, not since when.
    for (const h of [g.title, ...g.blocks.map((b) => b.h).filter(Boolean)]) {
      assert.doesNotMatch(h, /vers[aã]o|\d+\.\d+\.\d+/i, `${g.id}: ${h}`);
    }
    for (const [label, action] of g.go) {
      const [kind, name] = [action.slice(0, 2), action.slice(2)];
      if (kind === 'v:') assert.ok(c.isViewKey(name), `${g.id}: ${label}`);
      else assert.ok(kind === 'a:' && MENU_ACTIONS.includes(name), `${g.id}: ${label}`);
    }
  }
  assert.equal(ids.size, 28);
  for (const [v, id] of Object.entries(c.VIEW_HELP)) {
    assert.ok(c.isViewKey(v), v);
    assert.ok(ids.has(id), id);
  }
});

test('an article leaves out the screens the operator may not open', () => {
  const c = as('operador');
  const guide = (id) => c.HELP_GUIDES.find((g) => g.id === id);
  const glossary = c.helpArticle(guide('glossario'));
  assert.doesNotMatch(glossary, /Abrir Relatórios/);
  const trouble = c.helpArticle(guide('solucao-de-problemas'));
  assert.match(trouble, /data-go="a:testprint"/);
  assert.match(trouble, /<b>Precisa de ajuda\?<\/b> Use o botão <b>Falar com o suporte<\/b>/);
  assert.match(trouble, /<section class="help-block" data-bi="0"><h3>A impressora térmica não imprime<\/h3><ol>/);
  assert.match(as('admin').helpArticle(guide('glossario')), /Abrir Relatórios/);
  assert.match(c.helpArticle({ title: '<i>x</i>', summary: 'a & b', blocks: [{ warn: 'Cuidado' }, { tip: 'Olhe' }], go: [] }),
    /^<h2>&lt;i&gt;x&lt;\/i&gt;<\/h2><p class="muted help-summary">a &amp; b<\/p>.*<b>Atenção:<\/b> Cuidado.*<b>Dica:<\/b> Olhe/);
});

test('the guides answer everyday questions', () => {
  const c = load();
  const index = c.HelpSearch.build(c.HELP_GUIDES);
  const first = (q) => c.HelpSearch.search(index, q)[0].id;
  assert.equal(first('promoções'), 'promocoes-e-combos');
  assert.equal(first('como faço sangria'), 'caixa-do-dia');
  assert.equal(first('esqueci a senha'), 'solucao-de-problemas');
  assert.equal(first('backup na nuvem'), 'backup-na-nuvem');
  assert.ok(c.HelpSearch.search(index, 'caixa').length > 12);
});

test('openHelpFor: a screen with a guide sets it and clears the search', () => {
  const c = load();
  c.openHelpFor('stock');
  assert.deepEqual({ ...c.helpState }, { q: '', id: 'entrada-de-estoque-e-compras', bi: null });
  c.helpState.q = 'pix';
  c.openHelpFor('tables');
  assert.equal(c.helpState.q, 'pix');
  assert.deepEqual(c.rec.went, [['go', 'helpcenter'], ['go', 'helpcenter']]);
});

test('first steps: the items each role sees, with and without the host', () => {
  const host = { recoveryKey: false, updates: false, extBackup: true };
  const cases = [['operador', host, 4], ['gerente', host, 5], ['gerente', null, 4], ['admin', host, 9], ['admin', null, 6]];
  for (const [role, h, n] of cases) assert.equal(as(role).onboardingItems(h).length, n, `${role} ${!!h}`);
  const items = as('admin', { storeName: 'Minha Tarvo', thermalPrinter: '', paymentMethods: [], discountLimits: {} })
    .onboardingItems(host);
  const done = Object.fromEntries(items.map((i) => [i.label, i.done]));
  assert.equal(done['Dar o nome da loja (aparece no cupom)'], false);
  assert.equal(done['Escolher a impressora térmica'], false);
  assert.equal(done['Revisar as formas de pagamento'], true);
  assert.equal(done['Definir o limite de desconto de gerente e operador'], true);
  assert.equal(done['Configurar a cópia de segurança externa (pendrive, HD ou nuvem)'], true);
  const c = as('admin', { storeName: 'Adega do Zé' });
  c.onboardingItems(host).find((i) => i.label === 'Escolher a impressora térmica').open();
  assert.deepEqual(c.rec.went, [['anchor', 'settings', 'sec_printer']]);
  assert.equal(c.onboardingItems(host)[2].done, true);
});

test('the support message and the news of a version', () => {
  assert.equal(as('admin', { storeName: '  ' }).supportMessage('0.2.13'),
    'Olá! Preciso de ajuda com o Quenvar.\nLoja: —\nVersão: 0.2.13');
  assert.equal(as('admin', { storeName: 'Adega' }).supportMessage(null), 'Olá! Preciso de ajuda com o Quenvar.\nLoja: Adega');
  const c = load();
  assert.equal(c.aboutNews('0.2.13').length, 6);
  assert.equal(c.aboutNews('9.9.9').length, 0);
  assert.doesNotMatch(c.aboutHtml('9.9.9'), /Novidades/);
  assert.match(c.aboutHtml('0.2.12'), /<h3>Novidades da versão 0\.2\.12<\/h3><ul class="about-news"><li>Romaneio mais claro: &quot;paga com&quot;/);
  assert.match(c.aboutHtml(null), /modo navegador \(sem versão do aplicativo\)/);
});

test('the about dialog says what leaves the computer and how to turn it off', () => {
  const c = load();
  const cases = [[true, 'Agora o envio está ligado.'], [false, 'Agora o envio está desligado.'], [null, null]];
  for (const [on, state] of cases) {
    const html = c.aboutHtml('0.2.13', on);
    assert.doesNotMatch(html, /Nada é enviado/, String(on));
    assert.match(html, /o programa envia sozinho ao suporte um relatório técnico/, String(on));
    assert.match(html, /o administrador usa Ajuda → Diagnóstico → Desligar envio\./, String(on));
    if (state) assert.ok(html.includes(state), String(on));
    else assert.doesNotMatch(html, /Agora o envio/);
  }
});

test('the troubleshooting guide says who may open the diagnostics', () => {
  const c = load();
  const guide = c.HELP_GUIDES.find((g) => g.id === 'solucao-de-problemas');
  const block = guide.blocks.find((b) => b.h === 'Algo deu errado e preciso de suporte');
  // The host answers the diagnostics to an administrator or a manager only.
  assert.match(block.ol[0], /administrador ou ao gerente \(só eles abrem o Diagnóstico\)/);
});
