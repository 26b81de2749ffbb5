// Elapsed time and the status bar's badge texts.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

const ctx = loadTested(['ui/app/frame/status-badges.js']);
const H = 3600000;
const at = (d, h, m) => new Date(2026, 11, d, h, m).getTime();

test('fmtElapsed in minutes, hours and days', () => {
  const rows = [[-5000, '0 min'], [59 * 60000, '59 min'], [60 * 60000, '1h00'], [(2 * 60 + 39) * 60000, '2h39'],
    [24 * H, '1d 0h'], [27 * H + 5 * 60000, '1d 3h']];
  for (const [ms, want] of rows) assert.equal(ctx.fmtElapsed(ms), want, String(ms));
});

test('cash badge turns stale after 16 hours', () => {
  const now = at(15, 9, 0);
  const fresh = ctx.cashBadge({ openedAt: now - 15 * H }, now, 12345);
  assert.equal(fresh.text, 'Caixa aberto · 15h00');
  assert.equal(fresh.stale, false);
  assert.match(fresh.tip, /^Gaveta: R\$\s123,45$/);
  const stale = ctx.cashBadge({ openedAt: now - 16 * H - 60000 }, now, 0);
  assert.equal(stale.text, 'Caixa aberto desde ontem 16:59');
  assert.ok(stale.tip.startsWith('Caixa de um dia anterior: confira e feche. Gaveta'));
  const sameDay = ctx.cashBadge({ openedAt: at(15, 0, 10) - 16 * H }, at(15, 0, 10) + 17 * 60000 + 20 * H, null);
  assert.ok(!sameDay.tip.includes('Gaveta'), 'blind closing hides the drawer amount');
  const today = ctx.cashBadge({ openedAt: at(15, 23, 50) - 17 * H }, at(15, 23, 50), null);
  assert.equal(today.text, 'Caixa aberto desde 06:50');
});

test('external backup badge, first matching rule', () => {
  const now = at(15, 12, 0);
  const rows = [
    [{ path: null }, 'Backup · só neste PC', 'link'],
    [{ path: '/m/pen', folderOk: false }, 'Backup · pasta indisponível', 'alert'],
    [{ path: '/m/pen', folderOk: true, lastError: 'disco cheio' }, 'Backup falhou', 'alert'],
    [{ path: '/m/pen', folderOk: true }, 'Backup · aguardando 1ª cópia', 'warn'],
    [{ path: '/m/pen', folderOk: true, lastFileAt: now - 49 * H }, 'Backup · há 2 dias', 'warn'],
    [{ path: '/m/pen', folderOk: true, lastOkAt: now - 47 * H }, 'Backup · 13/12 13:00', 'link'],
    [{ path: '/m/pen', folderOk: true, lastFileAt: now - 20 * H }, 'Backup · ontem 16:00', 'link'],
    [{ path: '/m/pen', folderOk: true, lastFileAt: now - H }, 'Backup · hoje 11:00', 'link'],
  ];
  for (const [info, text, style] of rows) {
    const b = ctx.extBackupBadge(info, now, true);
    assert.equal(b.text, text, JSON.stringify(info));
    assert.equal(b.style, style, JSON.stringify(info));
  }
  assert.equal(ctx.extBackupBadge({ path: '/m', folderOk: true, lastFileAt: now - H }, now, false).style, 'muted');
  assert.match(ctx.extBackupBadge({ path: '/m', folderOk: true, lastError: 'x' }, now, true).tip, /falhou: x$/);
});

test('operator slot shows the role once', () => {
  const labels = { admin: 'Administrador', gerente: 'Gerente' };
  assert.equal(ctx.operatorText(null, labels), null);
  assert.deepEqual({ ...ctx.operatorText({ name: 'Gerente', role: 'gerente' }, labels) }, { name: 'Gerente', role: '' });
  assert.deepEqual({ ...ctx.operatorText({ name: 'ADMINISTRADOR', role: 'admin' }, labels) }, { name: 'ADMINISTRADOR', role: '' });
  assert.deepEqual({ ...ctx.operatorText({ name: 'Ana', role: 'gerente' }, labels) }, { name: 'Ana', role: 'Gerente' });
  assert.deepEqual({ ...ctx.operatorText({ name: 'Zé', role: 'xyz' }, labels) }, { name: 'Zé', role: '' });
});
