// The day's summary to the owner's chat takes the numbers every other chat
// button of the program takes, and remembers only a number that opened.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = ['ui/app/cash/dashboard-whatsapp.js'];
// Names on paths these tests never take.
const UNREACHED = ['titleX', 'esc', 'openModal'];

// The dialog's fields as the test fills them, and what the sending did.
function dialog(phone, text = 'Resumo', keep = true) {
  const rec = { chats: [], toasts: [], saved: 0, closed: 0, bad: [] };
  const fields = {
    '#wa_phone': { value: phone, focus() {} },
    '#wa_text': { value: text },
    '#wa_keep': { checked: keep },
  };
  const ctx = loadTested(FILES, {
    $: (sel) => fields[sel],
    db: { settings: { ownerPhone: '' } },
    invoke: async (name, args) => { rec.chats.push([name, args.phone]); return null; },
    errText: String,
    toast: (msg, err) => rec.toasts.push([msg, !!err]),
    markBad: (el, flag) => rec.bad.push(flag),
    save: () => { rec.saved += 1; },
    closeModal: () => { rec.closed += 1; },
  }, { unreached: UNREACHED });
  return { ctx, rec };
}

test('the owner\'s number passes the shared chat-number rule, and only then opens and is kept', async () => {
  const cases = [
    ['(11) 99999-8888', true],
    ['(11) 3333-4444', true],
    ['+55 (11) 99999-8888', true],
    ['011 99999-8888', true],
    ['99999-8888', false],
    ['', false],
    ['351 912 345 678', false],  // 12 digits that are not 55 + DDD + number
    ['1234567890123', false],
    ['+55 11 99999-8888 0', false],
  ];
  for (const [phone, ok] of cases) {
    const { ctx, rec } = dialog(phone);
    assert.equal(ctx.waPhoneOk(phone), ok, `shared rule: ${phone}`);
    await ctx.dashSendSummary({});
    if (ok) {
      assert.deepEqual(rec.chats, [['open_customer_chat', phone]], phone);
      assert.equal(ctx.db.settings.ownerPhone, phone, phone);
      assert.deepEqual([rec.saved, rec.closed], [1, 1], phone);
    } else {
      assert.deepEqual(rec.chats, [], phone);
      assert.deepEqual(rec.toasts, [['Informe o WhatsApp com DDD.', true]], phone);
      assert.deepEqual(rec.bad, [true], phone);
      assert.equal(ctx.db.settings.ownerPhone, '', phone);
    }
  }
});
