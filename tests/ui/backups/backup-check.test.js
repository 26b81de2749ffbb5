// What counts as a backup, and the markup of the backup dialogs.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const ctx = loadTested(['ui/app/backups/backup-check.js', 'ui/app/backups/backup-dialogs-html.js'], {},
  { unreached: ['currentUser', 'loginActive', 'dbLocked'] });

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

test('the host list is used in its order, entries without a name are left out', () => {
  const answer = [{ name: 'auto/auto-2.json', at: 2, bytes: 10, sales: 3, checksum: true, future: true }, 'x', null,
    { name: 'pdv-backup-1.json', at: '1', bytes: 5, sales: null, checksum: 'yes', future: 'yes' }, { at: 5 }];
  assert.deepEqual(JSON.parse(JSON.stringify(ctx.backupEntries(answer))), [
    { name: 'auto/auto-2.json', at: 2, bytes: 10, sales: 3, checksum: true, future: true },
    { name: 'pdv-backup-1.json', at: 1, bytes: 5, sales: null, checksum: false, future: false }]);
  for (const v of [null, 'x', {}, undefined]) assert.deepEqual([...ctx.backupEntries(v)], [], String(v));
  assert.equal(ctx.backupDownloadName('2026-12-15'), 'pdv-tarvo-backup-2026-12-15.json');
});

test('each listed backup shows its date and time, origin, size and sales', () => {
  const at = new Date(2026, 11, 15, 9, 5).getTime();
  const rows = [
    [{ name: 'auto/auto-1.json', at, bytes: 2048, sales: 12 }, ['15/12/2026, 09:05', 'Automático', '2 KB', '12 vendas']],
    [{ name: 'ext/auto-1.json', at, bytes: 5 * 1048576, sales: 1 }, ['Cópia externa', '5.0 MB', '1 venda']],
    [{ name: 'pdv-backup-1.json', at, bytes: 0, sales: null }, ['Manual', '0 KB', 'não é um backup']],
    [{ name: 'auto/auto-9.json', at, bytes: 0, sales: 2, future: true },
      ['15/12/2026, 09:05', 'data no futuro: confira o relógio do computador']],
  ];
  for (const [entry, shown] of rows) {
    const html = ctx.backupTableHtml([entry], 'Importar', 'import', false);
    for (const text of shown) assert.ok(html.includes(`>${text}<`), `${entry.name}: ${text}`);
    assert.equal(html.includes('data no futuro'), entry.future === true, `${entry.name}: the future note`);
  }
});

test('a list whose order by sales does not follow the dates says so', () => {
  const rows = [
    ['dates in order', [{ at: 3, sales: 5 }, { at: 2, sales: 4 }, { at: 9, sales: null }], false],
    ['a year-back clock', [{ at: 1, sales: 9 }, { at: 2, sales: 4 }], true],
    ['one backup', [{ at: 1, sales: 0 }], false],
  ];
  for (const [what, entries, said] of rows) {
    const full = entries.map((e, i) => ({ name: `auto/auto-${i}.json`, bytes: 0, ...e }));
    assert.equal(ctx.backupOrderNote(full) !== '', said, what);
    assert.equal(ctx.backupTableHtml(full, 'Importar', 'import', false).includes('data-order-note'), said, what);
  }
});

test('backup tables escape the names and keep them for the button', () => {
  const html = ctx.backupTableHtml([{ name: 'auto/a"<b>.json', at: 0, bytes: 0, sales: 0 }], 'Importar', 'import', false);
  assert.match(html, /<th>Data e hora<\/th>/);
  assert.match(html, /data-name="auto\/a&quot;&lt;b&gt;\.json"/);
  assert.ok(!html.includes('<b>'));
  assert.ok(!html.includes('bk-scroll'));
  assert.match(ctx.backupTableHtml([{ name: 'x.json', at: 0, bytes: 0, sales: 0 }], 'Restaurar', 'restore', true), /bk-scroll/);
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

test('emergency backups are offered first, newest first; the rest keep their order', () => {
  const entries = [
    { name: 'auto/auto-9.json', at: 9 }, { name: 'emergencia-5.json', at: 5 }, { name: 'pdv-backup-8.json', at: 8 },
    { name: 'emergencia-7.json', at: 7 }, { name: 'ext/emergencia-9.json', at: 9 },
  ];
  assert.deepEqual(ctx.emergencyFirst(entries).map((e) => e.name),
    ['emergencia-7.json', 'emergencia-5.json', 'auto/auto-9.json', 'pdv-backup-8.json', 'ext/emergencia-9.json']);
  assert.ok(ctx.backupTableHtml([{ name: 'emergencia-5.json', at: 5, bytes: 0, sales: 3 }], 'Restaurar', 'restore', true)
    .includes('>Cópia de emergência<'));
  assert.match(ctx.loadFailureHtml('danificado', { name: 'emergencia-5.json' }),
    /cópia de emergência <strong>emergencia-5\.json<\/strong>.*data-action="emergency"/);
  assert.ok(!ctx.loadFailureHtml('danificado', null).includes('data-action="emergency"'));
});

test('a restore says whether the checksum vouched for the backup, and who needs a new PIN', () => {
  const doc = { users: [
    { id: 'u1', name: 'Ana', role: 'admin', pin: '1234' },
    { id: 'u2', name: 'Bruno', pin: ' 123456 ' },
    { id: 'u3', name: 'Caio', pinHash: '$argon2id$x' },
    { id: 'u4', name: ' ', pin: '12a456' },
    { id: 'u5', name: 'Duda', pin: '' },
    null] };
  assert.deepEqual([...ctx.backupStalePinNames(doc)], ['Ana', 'u4']);
  assert.equal(ctx.backupPinNote(doc), 'Os operadores Ana, u4 têm no backup um PIN antigo, fora da regra atual ' +
    'de 6 a 12 dígitos, que não vale mais: depois de restaurar, cada um precisa de um PIN novo, cadastrado pelo ' +
    'administrador em Operadores.');
  assert.match(ctx.backupPinNote({ users: [{ name: 'Ana', pin: '0000' }] }), /^O operador Ana tem no backup/);
  for (const none of [{}, { users: 'x' }, { users: [{ name: 'Bia', pin: '654321' }] }]) {
    assert.equal(ctx.backupPinNote(none), '', JSON.stringify(none));
  }
  assert.equal(ctx.restoreNotes({}, true), 'Conteúdo conferido pela soma de verificação gravada com o backup.');
  assert.match(ctx.restoreNotes({ users: [{ name: 'Ana', pin: '1' }] }, false),
    /^Este backup não tem soma de verificação .* O operador Ana tem/);
  assert.equal(ctx.pickedBackup(null), null);
  assert.deepEqual({ ...ctx.pickedBackup({ text: '{}', checksum: true }) }, { text: '{}', checked: true });
  assert.deepEqual({ ...ctx.pickedBackup({ text: '{}' }) }, { text: '{}', checked: false });
});
