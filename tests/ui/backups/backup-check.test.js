// What counts as a backup, and the markup of the backup dialogs.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadScripts } = require('../load.js');

const ctx = loadScripts(['ui/app/frame/format.js', 'ui/app/frame/ui-kit.js', 'ui/app/backups/backup-check.js',
  'ui/app/backups/backup-dialogs-html.js']);

test('a backup is JSON whose products and sales are lists', () => {
  const accepted = [
    '{"products":[],"sales":[]}',
    '{"products":[{"id":"p1"}],"sales":[],"users":"anything"}',
    ' {"sales":[],"products":[]}\n',
  ];
  for (const text of accepted) assert.ok(ctx.parseBackup(text), text);
  const rejected = [
    ['not JSON', '{products:[]'],
    ['empty', ''],
    ['a list', '[{"products":[],"sales":[]}]'],
    ['null', 'null'],
    ['no sales', '{"products":[]}'],
    ['sales not a list', '{"products":[],"sales":{}}'],
    ['products null', '{"products":null,"sales":[]}'],
    ['not text', null],
  ];
  for (const [what, text] of rejected) assert.equal(ctx.parseBackup(text), null, what);
});

test('the host list is used as it came, anything else is empty', () => {
  assert.deepEqual([...ctx.backupNames(['pdv-backup-2.json', 'auto/auto-1.json'])],
    ['pdv-backup-2.json', 'auto/auto-1.json']);
  for (const v of [null, 'x', {}, undefined]) assert.deepEqual([...ctx.backupNames(v)], [], String(v));
  assert.equal(ctx.backupDownloadName('2026-12-15'), 'pdv-tarvo-backup-2026-12-15.json');
});

test('backup tables escape the names and keep them for the button', () => {
  const html = ctx.backupTableHtml(['auto/a"<b>.json'], 'Importar', 'import', false);
  assert.match(html, /<th>Arquivo<\/th>/);
  assert.match(html, /data-name="auto\/a&quot;&lt;b&gt;\.json"/);
  assert.ok(!html.includes('<b>'));
  assert.ok(!html.includes('bk-scroll'));
  assert.match(ctx.backupTableHtml(['x.json'], 'Restaurar', 'restore', true), /bk-scroll/);
  assert.equal(ctx.backupTableHtml([], 'Importar', 'import', false),
    '<p class="empty">Nenhum backup encontrado.</p>');
});

test('the import dialog offers the file picker even with no backups', () => {
  const html = ctx.importDialogHtml([]);
  const order = ['Importar backup', 'escolha o arquivo.', 'Escolher arquivo…', 'Ou use um dos backups',
    'Nenhum backup encontrado.'].map((t) => html.indexOf(t));
  assert.ok(order.every((at, i) => at >= 0 && (i === 0 || at > order[i - 1])), String(order));
  assert.match(html, /data-close="1"/);
});

test('the load-failure views escape the error and offer their ways out', () => {
  const first = ctx.loadFailureHtml('<erro> & "x"');
  assert.match(first, /&lt;erro&gt; &amp; &quot;x&quot;/);
  assert.match(first, /<strong>não foram apagados<\/strong>/);
  for (const a of ['retry', 'backups', 'fresh']) assert.match(first, new RegExp(`data-action="${a}"`));
  const list = ctx.loadFailureBackupsHtml([]);
  assert.match(list, /Restaurar backup/);
  assert.match(list, /Nenhum backup encontrado\./);
  for (const a of ['back', 'pick']) assert.match(list, new RegExp(`data-action="${a}"`));
});

test('only the administrator gets the import button', () => {
  assert.match(ctx.backupButtonsHtml(true), /backupImport/);
  assert.doesNotMatch(ctx.backupButtonsHtml(false), /backupImport/);
  assert.match(ctx.backupButtonsHtml(false), /backupExport/);
});
