// The payment-methods editor's draft: reading rows, order, removal, checks and what is stored.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadSettings } = require('../settings-load.js');

const plain = (v) => JSON.parse(JSON.stringify(v));
const CUSTOM = { id: 'mvale', name: 'Vale', kind: 'outro', enabled: true, fee: 0, days: 0 };

function draftOf(settings = {}, sales = []) {
  const C = loadSettings({ settings, sales });
  return { C, draft: C.methodsDraft() };
}

test('the draft starts from the effective methods; edits stay out of the settings', () => {
  const { C, draft } = draftOf({ paymentMethods: [CUSTOM] });
  assert.deepEqual(plain(draft.map((m) => m.id)), ['mvale', 'dinheiro', 'pix', 'debito', 'credito']);
  draft[0].name = 'Outro';
  assert.equal(C.db.settings.paymentMethods[0].name, 'Vale');
});

test('reading a row: fee with comma, blank days kept as no number, dinheiro stays on', () => {
  const { C, draft } = draftOf();
  const deb = draft.find((m) => m.id === 'debito');
  C.readMethodRow(deb, { name: ' Débito Stone ', fee: '1,99', days: '', enabled: false });
  assert.deepEqual(plain({ name: deb.name, fee: deb.fee, days: deb.days, enabled: deb.enabled }),
    { name: ' Débito Stone ', fee: 1.99, days: null, enabled: false });
  C.readMethodRow(deb, { fee: 'abc', days: '2' });
  assert.equal(deb.fee, 0);
  assert.equal(deb.days, 2);
  const cash = draft.find((m) => m.id === 'dinheiro');
  C.readMethodRow(cash, { enabled: false, kind: 'credito' });
  assert.equal(cash.enabled, true);
  assert.equal(cash.kind, 'dinheiro');
});

test('up, down, add and remove', () => {
  const { C, draft } = draftOf({ paymentMethods: [CUSTOM] }, [{ payments: [{ method: 'mused', amount: 100 }] }]);
  C.moveMethod(draft, 0, -1);
  assert.equal(draft[0].id, 'mvale');
  C.moveMethod(draft, 0, 1);
  assert.deepEqual(plain(draft.slice(0, 2).map((m) => m.id)), ['dinheiro', 'mvale']);
  C.moveMethod(draft, draft.length - 1, 1);
  assert.equal(draft[draft.length - 1].id, 'credito');
  C.addMethod(draft);
  const added = draft[draft.length - 1];
  assert.match(added.id, /^m[0-9a-z]+$/);
  assert.deepEqual(plain({ ...added, id: 'x' }), { id: 'x', name: '', kind: 'outro', enabled: true, fee: 0, builtin: false });
  assert.equal(C.removeMethod(draft, 'pix'), false, 'built-in');
  assert.equal(C.removeMethod(draft, 'mvale'), true);
  assert.ok(!draft.some((m) => m.id === 'mvale'));
  draft.push({ id: 'mused', name: 'Usada', kind: 'outro', enabled: true, fee: 0, builtin: false });
  assert.equal(C.removeMethod(draft, 'mused'), false, 'used by a sale');
});

test('checks in order, each with its text', () => {
  const cases = [
    // change to the default draft, expected problem
    [(d) => { d[1].name = ' <"> '; }, 'Toda forma de pagamento precisa de um nome.'],
    [(d) => { d[2].name = 'pix'; }, 'Há formas de pagamento com o mesmo nome.'],
    [(d) => { d[2].name = 'P<i>x'; d[1].name = 'PIX'; }, 'Há formas de pagamento com o mesmo nome.'],
    [(d) => { d[2].fee = 101; }, 'Taxa: informe de 0 a 100.'],
    [(d) => { d[3].fee = -1; }, 'Taxa: informe de 0 a 100.'],
    [(d) => { d[2].days = 366; }, 'Prazo: informe de 0 a 365 dias.'],
    [(d) => { d[3].days = 2.5; }, 'Prazo: informe de 0 a 365 dias.'],
    [(d) => { d[3].days = null; }, 'Prazo: informe de 0 a 365 dias.'],
    [(d) => { d[1].name = ''; d[2].fee = 200; }, 'Toda forma de pagamento precisa de um nome.'],
    [(d) => { d[1].days = null; }, ''],
    [(d) => { d[2].days = 0; d[3].days = 365; }, ''],
    [(d) => { for (const m of d) m.enabled = false; }, ''],
  ];
  for (const [change, want] of cases) {
    const { C, draft } = draftOf();
    change(draft);
    assert.equal(C.methodsProblem(draft), want, change.toString());
  }
});

test('the stored list: cleaned names, card days or their default, 0 for the others', () => {
  const { C, draft } = draftOf();
  C.addMethod(draft);
  const added = draft[draft.length - 1];
  C.readMethodRow(added, { name: ' Cartão "VR" <b> ', kind: 'credito' });
  C.readMethodRow(draft[2], { fee: '2,5', days: '3', enabled: false });
  C.readMethodRow(draft[1], { name: "Pix 'da loja'`" });
  assert.equal(C.methodsProblem(draft), '');
  const stored = plain(C.storedMethods(draft));
  assert.deepEqual(stored.map((m) => ({ ...m, id: m.id.startsWith('m') ? 'new' : m.id })), [
    { id: 'dinheiro', name: 'Dinheiro', kind: 'dinheiro', enabled: true, fee: 0, days: 0 },
    { id: 'pix', name: 'Pix da loja', kind: 'outro', enabled: true, fee: 0, days: 0 },
    { id: 'debito', name: 'Débito', kind: 'debito', enabled: false, fee: 2.5, days: 3 },
    { id: 'credito', name: 'Crédito', kind: 'credito', enabled: true, fee: 0, days: 30 },
    { id: 'new', name: 'Cartão VR b', kind: 'credito', enabled: true, fee: 0, days: 30 },
  ]);
  // Stored and read back, the list is the same draft again.
  C.db.settings.paymentMethods = stored;
  assert.deepEqual(plain(C.storedMethods(C.methodsDraft())), stored);
});
