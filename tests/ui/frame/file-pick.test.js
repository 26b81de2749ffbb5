// The file the operator chooses: the host's open-file dialog and the page's
// file field, with what a cancel, a refusal, a file too big and a file that
// cannot be read or decoded show.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

// The helpers over a host answering "pick" (a throw is its refusal), with
// the toasts, the console's errors and the file fields made recorded.
function load(pick = () => null) {
  const seen = { toasts: [], errors: [], fields: [], calls: [] };
  const ctx = loadTested(['ui/app/frame/file-pick.js'], {
    window: { pdvHost: { invoke: async (name, args) => {
      seen.calls.push([name, args]);
      return pick();
    } } },
    toast: (msg, isErr) => seen.toasts.push([msg, !!isErr]),
    console: { error: (...a) => seen.errors.push(a.join(' ')) },
    document: { createElement: (tag) => {
      const field = { tag, clicks: 0, click() { this.clicks++; } };
      seen.fields.push(field);
      return field;
    } },
  });
  ctx.seen = seen;
  return ctx;
}

const plain = (v) => JSON.parse(JSON.stringify(v));

test('the host dialog: its answer, a cancel quietly, a refusal in the screen\'s words', async () => {
  const cases = [
    ['chosen', () => ({ text: '{}', checksum: true }), { text: '{}', checksum: true }, [], 0],
    ['cancelled', () => null, null, [], 0],
    ['no answer', () => undefined, null, [], 0],
    ['refused', () => { throw 'O arquivo é grande demais.'; }, null, [['Não deu: O arquivo é grande demais.', true]], 1],
    ['failed in the bridge', () => { throw new Error('canal fechado'); }, null, [['Não deu: canal fechado', true]], 1],
  ];
  for (const [what, pick, answer, toasts, logged] of cases) {
    const ctx = load(pick);
    const got = await ctx.pickHostFile('pick_backup_file', (why) => `Não deu: ${why}`);
    assert.deepEqual(plain(got), answer, what);
    assert.deepEqual(plain(ctx.seen.calls), [['pick_backup_file', {}]], what);
    assert.deepEqual(ctx.seen.toasts, toasts, what);
    assert.equal(ctx.seen.errors.length, logged, what);
  }
  const plainText = load(() => { throw 'Sessão expirada. Entre novamente.'; });
  assert.equal(await plainText.pickHostFile('pick_backup_file'), null);
  assert.deepEqual(plainText.seen.toasts, [['Sessão expirada. Entre novamente.', true]], 'the host\'s text unless told');
});

test('a file field: the file chosen, none, and emptied for a new choice of the same file', () => {
  const ctx = load();
  const file = { name: 'a.json' };
  const field = (files) => ({ value: 'C:\\fakepath\\a.json', files });
  const kept = field([file]);
  assert.equal(ctx.chosenFile(kept), file);
  assert.equal(kept.value, 'C:\\fakepath\\a.json');
  const again = field([file]);
  assert.equal(ctx.chosenFile(again, { again: true }), file);
  assert.equal(again.value, '');
  assert.equal(ctx.chosenFile(field([])), null);
  assert.equal(ctx.chosenFile(field(null)), null);
});

test('a new file field: it accepts what is asked, opens, and hands on only a file chosen', () => {
  const ctx = load();
  const used = [];
  ctx.chooseFile('.xml,text/xml', (f) => used.push(f));
  const [field] = ctx.seen.fields;
  assert.deepEqual([field.tag, field.type, field.accept, field.clicks], ['input', 'file', '.xml,text/xml', 1]);
  field.files = [];
  field.onchange();
  assert.deepEqual(used, []);
  field.files = [{ name: 'nota.xml' }];
  field.onchange();
  assert.deepEqual(used, [{ name: 'nota.xml' }]);
});

test('reading a chosen file: bytes or text, a size limit told before reading, failures in the screen\'s words', async () => {
  const failed = (why) => `Não consegui ler o arquivo: ${why}`;
  const unreadable = { size: 3, arrayBuffer: async () => { throw new Error('permissão negada'); },
    text: async () => { throw new Error('permissão negada'); } };
  const cases = [
    ['bytes', new File([new Uint8Array([0x50, 0x4b, 3])], 'a.xlsx'), {}, [0x50, 0x4b, 3], []],
    ['text', new File(['olá'], 'a.csv'), { asText: true }, 'olá', []],
    ['decoded', new File(['a;b'], 'a.csv'), { asText: true, decode: async (t) => t.split(';') }, ['a', 'b'], []],
    ['exactly at the limit', new File([new Uint8Array(4)], 'n.xml'), { maxBytes: 4, tooBig: 'Grande.' }, [0, 0, 0, 0], []],
    ['one byte over', new File([new Uint8Array(5)], 'n.xml'), { maxBytes: 4, tooBig: 'Grande.' }, null,
      [['Grande.', true]]],
    ['unreadable', unreadable, {}, null, [['Não consegui ler o arquivo: permissão negada', true]]],
    ['unreadable text', unreadable, { asText: true }, null, [['Não consegui ler o arquivo: permissão negada', true]]],
    ['not decodable', new File(['x'], 'a.xlsx'), { decode: () => { throw new Error('planilha danificada'); } }, null,
      [['Não consegui ler o arquivo: planilha danificada', true]]],
  ];
  for (const [what, file, opts, want, toasts] of cases) {
    const ctx = load();
    const got = await ctx.readChosenFile(file, { failed, ...opts });
    // The page's own realm makes the bytes: compared by class name and content.
    if (Array.isArray(want) && !opts.decode) assert.equal(Object.prototype.toString.call(got), '[object Uint8Array]', what);
    assert.deepEqual(got !== null && typeof got === 'object' ? Array.from(got) : got, want, what);
    assert.deepEqual(ctx.seen.toasts, toasts, what);
  }
});

test('a file too big is refused at once, without waiting for a reading', () => {
  const ctx = load();
  let read = 0;
  const big = { size: 6 * 1024 * 1024, arrayBuffer: async () => { read++; return new ArrayBuffer(0); } };
  ctx.readChosenFile(big, { maxBytes: 5 * 1024 * 1024, tooBig: 'Arquivo grande demais para uma nota (limite 5 MB).',
    failed: () => 'x' });
  assert.deepEqual(ctx.seen.toasts, [['Arquivo grande demais para uma nota (limite 5 MB).', true]]);
  assert.equal(read, 0);
});
