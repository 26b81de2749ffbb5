// What the dashboard's banners say: the external copy's state and age, the
// missing-copy reminder's snooze, and which health issues the card lists.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadDash, NOW, plain } = require('../dash-load.js');

const MIN = 60000;
const HOUR = 60 * MIN;
const DAY = 24 * HOUR;

test('ExtAgeText: minutes below an hour, hours below two days, then whole days', () => {
  const d = loadDash();
  const cases = [[0, 'há 1 min'], [20000, 'há 1 min'], [29 * MIN + 40000, 'há 30 min'], [59 * MIN, 'há 59 min'],
    [HOUR, 'há 1 h'], [90 * MIN, 'há 2 h'], [47 * HOUR, 'há 47 h'], [2 * DAY, 'há 2 dias'], [5.9 * DAY, 'há 5 dias']];
  for (const [ms, want] of cases) assert.equal(d.extAgeText(ms), want, String(ms));
});

test('ExtCopyBanner: the first matching state wins', () => {
  const d = loadDash();
  const base = { path: '/media/pen', folderOk: true, lastOkAt: null, lastError: null, lastFileAt: null };
  const cases = [
    [{ ...base, path: null }, null],
    [{ ...base, folderOk: false, lastError: 'x' }, { level: 'bad', lead: 'A pasta da cópia de segurança não está disponível',
      rest: ' (/media/pen). Ligue o pendrive ou abra o serviço de nuvem.', copy: false }],
    [{ ...base, lastError: 'disco cheio', lastFileAt: NOW - MIN },
      { level: 'bad', lead: 'A última cópia falhou:', rest: ' disco cheio', copy: true }],
    [base, { level: 'warn', lead: 'Ainda não há cópia na pasta externa.', rest: ' Use "Copiar agora".', copy: true }],
    [{ ...base, lastFileAt: NOW - 3 * DAY, lastOkAt: NOW - MIN }, { level: 'warn',
      lead: 'A última cópia externa foi há 3 dias.', rest: ' Confira se a pasta está sincronizando.', copy: true }],
    [{ ...base, lastFileAt: NOW - 2 * DAY }, { level: 'ok', lead: '', rest: '✓ Cópia externa em dia: última há 2 dias.', copy: false }],
    [{ ...base, lastOkAt: NOW - 5 * MIN }, { level: 'ok', lead: '', rest: '✓ Cópia externa em dia: última há 5 min.', copy: false }],
  ];
  for (const [info, want] of cases) assert.deepEqual(plain(d.extCopyBanner(info, NOW)), want, JSON.stringify(info));
  assert.equal(d.extCopyBanner(null, NOW), null);
});

test('ExtReminderSnoozed: seven days after "Lembrar depois", and never on unreadable values', () => {
  const d = loadDash();
  const cases = [[null, false], ['', false], ['abc', false], [String(NOW), true], [String(NOW - 7 * DAY + 1), true],
    [String(NOW - 7 * DAY), false], [String(NOW - 30 * DAY), false], [String(NOW + DAY), false]];
  for (const [stored, want] of cases) assert.equal(d.extReminderSnoozed(stored, NOW), want, String(stored));
});

test('VisibleHealthIssues: leaves out the external copy codes and the acknowledged ones', () => {
  const d = loadDash();
  const issues = [{ code: 'ext_folder', level: 'bad', text: 'a' }, { code: 'ext_fail', level: 'bad', text: 'b' },
    { code: 'disk', level: 'warn', text: 'c' }, { code: 'backup_stale', level: 'warn', text: 'd' }, null];
  assert.deepEqual(d.visibleHealthIssues(issues, new Set()).map((i) => i.code), ['disk', 'backup_stale']);
  assert.deepEqual(d.visibleHealthIssues(issues, new Set(['disk'])).map((i) => i.code), ['backup_stale']);
  assert.deepEqual(plain(d.visibleHealthIssues(null, new Set())), []);
});
