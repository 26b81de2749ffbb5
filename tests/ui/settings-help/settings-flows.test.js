// The settings screen's host flows over stubbed commands: "Apagar tudo" and
// its safety copy, the browser-mode backup file and the drawer test.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// Names on paths these tests never take.
const UNREACHED = [
  'pinProblem', 'pinTrim', 'dbLocked', 'reportError', 'changeSeq', 'wholeDocumentText', 'renderLoadFailure',
  'readStoredDb', 'changeSetOut', 'savedState', 'prependStored', 'saveInFlight', 'persistNow',
  'recoverAfterDenied', 'currentUser', 'view', 'downloadText', 'isoDay', 'backupButtonsHtml', 'emptyDb', 'save',
  'cart', 'emptyCart', 'go', 'esc', 'drawerPin', 'openDrawer', 'printThermal', 'escposTestPage',
];

// The backup and printer sections over a recording host; "answers" maps a
// command to a function giving its value (a throw is its refusal).
function flows({ answers = {}, settings = {}, confirm = true } = {}) {
  const rec = { calls: [], toasts: [], ended: 0, login: 0, imported: [] };
  const ctx = loadTested(['ui/app/backups/backup-section.js', 'ui/app/settings-help/settings-printer.js'], {
    db: { settings, products: [{ id: 'p1' }], sales: [] },
    window: { pdvHost: { invoke: async (name, args) => {
      rec.calls.push(name);
      if (!answers[name]) return null;
      return answers[name](args);
    } } },
    toast: (msg, isErr) => rec.toasts.push([msg, !!isErr]),
    confirmBox: async () => confirm,
    flushSave: async () => true,
    saveTimer: 7, saveDirty: true, clearTimeout: () => {},
    endSession: async () => { rec.ended++; },
    renderLogin: () => { rec.login++; },
    applyImportedBackup: async (d) => { rec.imported.push(d); return true; },
    IMPORT_CONFIRM: 'Importar este backup substitui todos os dados atuais. Continuar?',
    BACKUP_ACTIONS: {},
    $: () => ({ value: '1' }),
  }, { unreached: UNREACHED });
  ctx.rec = rec;
  return ctx;
}

test('"Apagar tudo": a failed safety copy erases nothing', async () => {
  const C = flows({ answers: { export_backup: () => { throw 'Disco cheio'; } } });
  await C.eraseAll();
  assert.deepEqual(C.rec.calls, ['export_backup']);
  assert.deepEqual(C.rec.toasts, [['Não foi possível guardar a cópia de segurança: Disco cheio. Nada foi apagado.', true]]);
  assert.equal(C.rec.ended, 0);
  assert.equal(C.saveDirty, true, 'the pending change is kept');
});

test('"Apagar tudo": the copy, then the reset, then the sign-in screen', async () => {
  const C = flows({ answers: { export_backup: (a) => { assert.deepEqual(Object.keys(a), []); return '/dados/backup-1.json'; } } });
  await C.eraseAll();
  assert.deepEqual(C.rec.calls, ['export_backup', 'reset_db']);
  assert.equal(C.saveDirty, false);
  assert.deepEqual([C.rec.ended, C.rec.login], [1, 1]);
  assert.deepEqual(C.rec.toasts, [['Dados apagados. Cópia guardada em: /dados/backup-1.json', false]]);
});

test('"Apagar tudo": a refused reset shows its text and keeps the session; a refused question does nothing', async () => {
  let C = flows({ answers: { export_backup: () => '/b.json', reset_db: () => { throw 'Sem permissão.'; } } });
  await C.eraseAll();
  assert.deepEqual(C.rec.toasts, [['Sem permissão.', true]]);
  assert.equal(C.rec.ended, 0);
  C = flows({ confirm: false });
  await C.eraseAll();
  assert.deepEqual(C.rec.calls, []);
});

test('the backup file field takes only a backup with product and sale lists', async () => {
  const file = (text) => ({ value: 'x', files: [{ text: async () => text }] });
  const cases = [['{"products": [], "sales": []}', true], ['{"products": []}', false], ['[]', false],
    ['não é json', false], ['{"products": {}, "sales": []}', false]];
  for (const [text, ok] of cases) {
    const C = flows();
    const el = file(text);
    await C.onBackupFileChange(el);
    assert.equal(el.value, '', text);
    assert.equal(C.rec.imported.length, ok ? 1 : 0, text);
    assert.deepEqual(C.rec.toasts, ok ? [] : [['Arquivo de backup inválido.', true]], text);
  }
});

test('the drawer test pulses the pin on screen and puts the stored one back, also on failure', async () => {
  for (const [settings, fails] of [[{ drawerPin: 0 }, false], [{ drawerPin: 0 }, true], [{}, true]]) {
    const C = flows({ settings });
    const pins = [];
    C.openDrawer = async () => {
      pins.push(C.db.settings.drawerPin);
      if (fails) throw new Error('sem impressora');
      return true;
    };
    await C.testDrawer().catch(() => {});
    assert.deepEqual(pins, [1]);
    assert.deepEqual(C.db.settings, settings, JSON.stringify(settings));
  }
});
