// Screens and money actions per role, the menu's visibility rule, idle minutes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

function frame(settings = {}, user = null) {
  const ctx = loadTested(['ui/app/access/permissions.js', 'ui/app/shell/menu-model.js'], {
    esc: String, db: { settings }, currentUser: user,
    tablesCount: () => Math.floor(Number(settings.tablesCount)) || 0,
  }, { unreached: ['historyWhole', 'historyPartHeld', 'historyWaitText', 'historyParts'] });
  return ctx;
}
const as = (role, settings) => frame(settings, { id: 'u1', name: 'Ana', role });

test('rolePerms keeps the defaults unless a list is stored', () => {
  const ctx = frame({});
  assert.equal(ctx.rolePerms('admin'), null);
  assert.deepEqual([...ctx.rolePerms('operador')], ['dash', 'pdv', 'clients', 'deliveries', 'tables', 'cash', 'helpcenter']);
  assert.equal(ctx.rolePerms('gerente').length, 28);
  const custom = frame({ permissions: { gerente: ['pdv', 'users', 'xyz', 'pdv', 7], operador: 'pdv' } });
  assert.deepEqual([...custom.rolePerms('gerente')], ['dash', 'helpcenter', 'pdv']);
  assert.deepEqual([...custom.rolePerms('operador')], [...ctx.rolePerms('operador')]);
});

test('a role the program does not know gets only the fixed screens', () => {
  const ctx = as('caixa');
  assert.deepEqual([...ctx.rolePerms('caixa')], ['dash', 'helpcenter']);
  assert.equal(ctx.can('settings'), false);
  assert.equal(ctx.can('dash'), true);
});

test('canAct: cost for anyone granted it, cancel and return only for managers', () => {
  const rows = [
    // role, acts setting, act, want
    ['admin', undefined, 'cancelar', true],
    ['gerente', undefined, 'custo', true],
    ['gerente', undefined, 'devolver', true],
    ['gerente', [], 'custo', false],
    ['gerente', [], 'cancelar', false],
    ['operador', undefined, 'custo', false],
    ['operador', ['custo', 'cancelar', 'devolver'], 'custo', true],
    ['operador', ['custo', 'cancelar', 'devolver'], 'cancelar', false],
    ['operador', ['custo', 'cancelar', 'devolver'], 'devolver', false],
  ];
  for (const [role, acts, act, want] of rows) {
    const settings = acts === undefined ? {} : { permissions: { acts: { [role]: acts } } };
    assert.equal(as(role, settings).canAct(act), want, `${role} ${JSON.stringify(acts)} ${act}`);
  }
  assert.equal(frame({}).canAct('custo'), false, 'nobody signed in');
});

test('can: cost screens need the cost act as well as the screen', () => {
  const noCost = as('gerente', { permissions: { acts: { gerente: ['cancelar'] } } });
  assert.equal(noCost.can('pricing'), false);
  assert.equal(noCost.can('products'), true);
  assert.equal(as('gerente').can('pricing'), true);
  assert.equal(as('gerente').can('users'), false);
  const op = as('operador', { permissions: { operador: ['pdv', 'pricing'], acts: { operador: ['custo'] } } });
  assert.equal(op.can('pricing'), true);
  assert.equal(op.can('cash'), false);
  assert.equal(as('admin').can('users'), true);
  assert.equal(frame({}).can('dash'), false, 'nobody signed in');
});

test('fallbackView prefers the dashboard', () => {
  assert.equal(as('operador').fallbackView(), 'dash');
});

test('blindClose only for an operador with the setting on', () => {
  assert.equal(as('operador', { blindClose: true }).blindClose(), true);
  assert.equal(as('gerente', { blindClose: true }).blindClose(), false);
  assert.equal(as('operador', {}).blindClose(), false);
});

test('idleMinutes falls back to 15 outside 0..240', () => {
  const rows = [[undefined, 15], [0, 0], [240, 240], [241, 15], [-1, 15], ['10', 15], [NaN, 15], [30, 30]];
  for (const [v, want] of rows) assert.equal(frame({ idleLockMinutes: v }).idleMinutes(), want, String(v));
});

function menuLabels(ctx) {
  const menus = ctx.MENU.map((m) => [m.label, ctx.visibleMenuItems(m).map((i) => i[0])]);
  return JSON.parse(JSON.stringify(menus.filter(([, items]) => items.length)));
}

test('an operador sees Venda, Cadastros (Clientes), Sistema and Ajuda', () => {
  const menus = menuLabels(as('operador', { tablesCount: 4 }));
  assert.deepEqual(menus.map(([l]) => l), ['Venda', 'Cadastros', 'Sistema', 'Ajuda']);
  const byLabel = Object.fromEntries(menus);
  assert.deepEqual(byLabel.Cadastros, ['Clientes']);
  assert.deepEqual(byLabel.Venda, ['Venda (PDV)', 'Comandas em espera', 'Mesas', 'Entregas', 'Caixa', 'Tela do cliente']);
  assert.deepEqual(byLabel.Sistema, ['Início', '-', 'Bloquear tela', 'Fechar janelas', 'Sair']);
  assert.deepEqual(byLabel.Ajuda, ['Central de ajuda', 'Falar com o suporte', '-', 'Atalhos do teclado', 'Testar impressora', 'Sobre']);
});

test('separators never start, end or double up; Mesas needs tables', () => {
  for (const role of ['admin', 'gerente', 'operador']) {
    for (const [label, items] of menuLabels(as(role, {}))) {
      assert.notEqual(items[0], '-', `${role} ${label} starts with a separator`);
      assert.notEqual(items[items.length - 1], '-', `${role} ${label} ends with a separator`);
      items.forEach((it, i) => assert.ok(!(it === '-' && items[i + 1] === '-'), `${role} ${label} double`));
      if (label === 'Venda') assert.ok(!items.includes('Mesas'), `${role} without tables`);
    }
  }
  const admin = Object.fromEntries(menuLabels(as('admin', { tablesCount: 2 })));
  assert.ok(admin.Venda.includes('Mesas'));
  assert.equal(menuLabels(as('admin', {})).length, 7);
});
