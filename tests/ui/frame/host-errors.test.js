// The page's reading of the host's error texts, against the texts the host
// itself writes (read from its sources), so a reworded host text fails here.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const { loadTested, ROOT } = require('../load.js');

const E = loadTested(['ui/app/frame/host-errors.js']);

// The text of the C++ constant "name" in src/"file" (adjacent literals joined).
function hostConstant(file, name) {
  const text = fs.readFileSync(path.join(ROOT, 'src', file), 'utf8');
  const m = new RegExp(`constexpr char ${name}\\[\\] =\\s*((?:"(?:[^"\\\\]|\\\\.)*"\\s*)+);`).exec(text);
  assert.ok(m, `${name} in ${file}`);
  return [...m[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((l) => l[1]).join('');
}

// The first literal of each refusal the save rules write in src/"file".
function hostRefusals(file) {
  const text = fs.readFileSync(path.join(ROOT, 'src', file), 'utf8');
  return [...text.matchAll(/Error::Denied\(\s*(?:std::string\()?"((?:[^"\\]|\\.)*)"/g)].map((m) => m[1]);
}

const KINDS = ['isStoreDamage', 'isSessionEnded', 'isSaveRefusal', 'isStaleSave', 'isSaveOutOfStep'];

function kindsOf(msg) {
  return KINDS.filter((k) => E[k](msg));
}

test('each host text reads as what it means, and as nothing else', () => {
  const cases = [
    [hostConstant('store/store_damage.h', 'kStoreDamaged'), ['isStoreDamage']],
    [hostConstant('store/store_damage.h', 'kStoreDamagedSave'), ['isStoreDamage']],
    [hostConstant('store/store_damage.h', 'kStoreDamagedCopy'), ['isStoreDamage']],
    [hostConstant('auth/session.h', 'kSessionExpired'), ['isSessionEnded']],
    [hostConstant('auth/session.h', 'kNoPermission'), ['isSaveRefusal']],
    [hostConstant('store/change_write.h', 'kStaleSaveText'), ['isSaveRefusal', 'isStaleSave']],
    [hostConstant('store/change_write.h', 'kOutOfStepText'), ['isSaveOutOfStep']],
    ['Banco de dados indisponível.', []],
    ['Erro interno: save_changes', []],
    ['o disco está cheio', []],
    ['', []],
  ];
  for (const [msg, want] of cases) assert.deepEqual(kindsOf(msg), want, msg);
});

test('every refusal of the save rules reads as a refusal', () => {
  const refusals = [...hostRefusals('auth/save_permission.cc'), ...hostRefusals('auth/admin_kept.cc')];
  assert.ok(refusals.length > 0, 'the rules were read');
  for (const msg of refusals) assert.deepEqual(kindsOf(msg), ['isSaveRefusal'], msg);
});

test('what is not a text reads as nothing', () => {
  for (const v of [null, undefined, 42, { message: 'Sessão expirada.' }]) assert.deepEqual(kindsOf(v), [], String(v));
});
