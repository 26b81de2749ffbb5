// The permissions editor's rows and the stored object, read back through the role rules.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadSettings } = require('../settings-load.js');

const plain = (v) => JSON.parse(JSON.stringify(v));

test('the screen rows follow the screen table without the fixed screens and operators', () => {
  const C = loadSettings();
  const keys = plain(C.permScreenKeys());
  assert.deepEqual(keys, Object.keys(C.VIEWS).filter((k) => !['dash', 'helpcenter', 'users'].includes(k)));
  assert.equal(keys[0], 'pdv');
  assert.deepEqual(plain(C.PERM_ACT_ROWS.map((r) => [r.key, r.operador])),
    [['custo', true], ['cancelar', false], ['devolver', false]]);
});

test('permissionsFrom keeps the rows\' order and only what the editor offers', () => {
  const C = loadSettings();
  const p = plain(C.permissionsFrom({
    gerente: ['settings', 'pdv', 'users', 'dash', 'nada', 'cash'],
    operador: ['cash', 'pdv'],
    acts: { gerente: ['devolver', 'custo', 'voar'], operador: ['cancelar', 'custo', 'devolver'] },
  }));
  assert.deepEqual(p, {
    gerente: ['pdv', 'cash', 'settings'],
    operador: ['pdv', 'cash'],
    acts: { gerente: ['custo', 'devolver'], operador: ['custo'] },
  });
  assert.deepEqual(plain(C.permissionsFrom({})), { gerente: [], operador: [], acts: { gerente: [], operador: [] } });
});

test('stored permissions keep "Início" and the help center and change what a role may open', () => {
  const settings = {};
  const C = loadSettings({ settings, user: { id: 'o1', name: 'Bia', role: 'operador' } });
  assert.equal(C.can('cash'), true);
  settings.permissions = C.permissionsFrom({ gerente: [], operador: ['pdv', 'products'], acts: { operador: [] } });
  assert.deepEqual(plain(C.rolePerms('operador')), ['dash', 'helpcenter', 'pdv', 'products']);
  assert.deepEqual(plain(C.rolePerms('gerente')), ['dash', 'helpcenter']);
  assert.equal(C.can('cash'), false);
  assert.equal(C.can('products'), true);
  assert.equal(C.can('dash'), true);
  assert.equal(C.canAct('custo'), false);
  settings.permissions = C.permissionsFrom({ operador: ['pdv'], acts: { operador: ['custo'] } });
  assert.equal(C.canAct('custo'), true);
  delete settings.permissions;
  assert.equal(C.can('cash'), true, 'the defaults are back');
});

test('external folders: same folder ignoring case and the trailing separator', () => {
  const C = loadSettings();
  const cases = [
    ['C:\\Users\\Ana\\OneDrive', 'c:\\users\\ana\\onedrive\\', true],
    ['/home/ana/Dropbox/', '/home/ana/Dropbox', true],
    ['C:\\Users\\Ana\\OneDrive', 'C:\\Users\\Ana\\OneDrive2', false],
    ['C:\\A', null, false],
    [undefined, undefined, false],
  ];
  for (const [a, b, want] of cases) assert.equal(C.samePath(a, b), want, `${a} / ${b}`);
});

test('a verified copy is described with its counts and size', () => {
  const C = loadSettings();
  assert.equal(C.backupCountsText({ products: 12, sales: 3, clients: 0, users: 2 }),
    '12 produto(s), 3 venda(s), 0 cliente(s), 2 operador(es)');
  assert.deepEqual(plain(C.documentCounts({ products: [1, 2], sales: [], users: [1] })),
    { products: 2, sales: 0, clients: 0, users: 1 });
  assert.equal(C.backupKb(1536), 2);
  assert.equal(C.backupKb(500), 0);
});
