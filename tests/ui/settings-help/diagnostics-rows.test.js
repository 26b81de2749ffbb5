// The diagnostics dialog's rows and copy text.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadTested } = require('../load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const FILES = ['ui/app/settings-help/diagnostics-rows.js'];
// Names on paths these tests never take.
const UNREACHED = [
  'isViewKey', 'VIEWS', 'pctOf', 'readStoredDb', 'invoke', 'PAGE_TOKEN', 'errText', 'changeSetOut', 'savedState',
  'prependStored', 'isSaveRefusal', 'saveInFlight', 'saveDirty', 'persistNow', 'recoverAfterDenied', 'reportError',
  'view',
];

function load({ db = {}, user = null } = {}) {
  const doc = { products: [], clients: [], users: [], suppliers: [], sales: [], sessions: [], stockMoves: [],
    settings: {}, ...db };
  return loadTested(FILES, { db: doc, currentUser: user }, { unreached: UNREACHED });
}

const SUMMARY = { version: '0.2.13', dataDir: '/home/ana/.local/share/com.tarvo.pdv', dbBytes: 5 * 1048576 + 52429,
  autoBackups: 3, lastAutoBackupAt: Date.UTC(2026, 11, 14, 12, 0), integrity: 'ok', schemaVersion: 2, engine: '2.44.3' };

test('sizes below 1 MiB in KB, from 1 MiB in MB with one decimal', () => {
  const c = load();
  const cases = [[0, '0 KB'], [1536, '2 KB'], [1048575, '1024 KB'], [1048576, '1.0 MB'], [5 * 1048576 + 52429, '5.1 MB']];
  for (const [bytes, want] of cases) assert.strictEqual(c.diagSizeText(bytes), want, String(bytes));
});

test('rows with the host, in order', () => {
  const c = load({
    db: { products: [{}, {}], clients: [{}], users: [{}, {}, {}], sales: [{}], sessions: [{}, {}],
      settings: { thermalPrinter: 'EPSON-TM20', idleLockMinutes: 0, paymentMethods: [{ id: 'credito', enabled: false }] } },
    user: { id: 'u1', name: 'Ana', role: 'gerente' },
  });
  const errors = Array.from({ length: 30 }, (_, i) => `${Date.UTC(2026, 11, 15, 10, i)}\tjs\terro ${i}\tem app.js`);
  const rows = c.diagRows({ summary: SUMMARY, ext: { path: '/media/pen', lastError: 'disco cheio' }, errors,
    reportsOn: true, now: 0 });
  const map = Object.fromEntries(rows);
  assert.deepStrictEqual(Array.from(rows, (r) => r[0]), ['Aplicativo', 'Perfil logado', 'Pasta de dados', 'Banco de dados',
    'Backups automáticos', 'Cópia externa', 'Cadastros', 'Movimento', 'Impressora térmica', 'Bloqueio por inatividade',
    'Formas de pagamento ativas', 'Navegador embutido (WebKitGTK)', 'Agora', 'Erros registrados',
    'Envio de erros técnicos ao suporte']);
  assert.strictEqual(map['Aplicativo'], 'PDV Tarvo 0.2.13');
  assert.strictEqual(map['Perfil logado'], 'Ana (Gerente)');
  assert.strictEqual(map['Banco de dados'], '5.1 MB · integridade: ok · esquema v2');
  assert.match(map['Backups automáticos'], /^3 arquivo\(s\) · último em \d\d\/12\/2026/);
  assert.strictEqual(map['Cópia externa'], '/media/pen · FALHOU: disco cheio');
  assert.strictEqual(map['Cadastros'], '2 produto(s) · 1 cliente(s) · 3 operador(es) · 0 fornecedor(es)');
  assert.strictEqual(map['Movimento'], '1 venda(s) · 2 caixa(s) · 0 movimentação(ões)');
  assert.strictEqual(map['Impressora térmica'], 'EPSON-TM20');
  assert.strictEqual(map['Bloqueio por inatividade'], 'desativado');
  assert.doesNotMatch(map['Formas de pagamento ativas'], /Crédito/);
  assert.match(map['Formas de pagamento ativas'], /^Dinheiro, /);
  assert.strictEqual(map['Navegador embutido (WebKitGTK)'], '2.44.3');
  assert.strictEqual(map['Erros registrados'], '30 (os mais recentes abaixo)');
  assert.strictEqual(map['Envio de erros técnicos ao suporte'], 'ligado (sem dados pessoais)');

  const lines = c.diagErrorLines(errors);
  assert.strictEqual(lines.length, 15);
  assert.match(lines[0], /^15\/12\/2026, \d\d:00 \[js\] erro 0 em app\.js$/);
  const text = c.diagCopyText(rows, errors);
  assert.ok(text.startsWith('Aplicativo: PDV Tarvo 0.2.13\nPerfil logado: Ana (Gerente)\n'));
  assert.strictEqual(text.split('\n\nERROS RECENTES\n')[1], lines.join('\n'));
});

test('browser mode, nobody signed in, reports state unknown', () => {
  const c = load({ db: { settings: { idleLockMinutes: 20 } } });
  const rows = c.diagRows({ summary: null, ext: null, errors: [], reportsOn: null, now: 0 });
  const map = Object.fromEntries(rows);
  assert.strictEqual(map['Aplicativo'], 'PDV Tarvo (modo navegador)');
  assert.strictEqual(map['Perfil logado'], '—');
  for (const gone of ['Pasta de dados', 'Banco de dados', 'Backups automáticos', 'Cópia externa',
    'Envio de erros técnicos ao suporte']) assert.ok(!(gone in map), gone);
  assert.strictEqual(map['Impressora térmica'], '(padrão do sistema)');
  assert.strictEqual(map['Bloqueio por inatividade'], '20 min');
  assert.strictEqual(map['Navegador embutido (WebKitGTK)'], '—');
  assert.strictEqual(map['Erros registrados'], 'nenhum');
  assert.ok(!c.diagCopyText(rows, []).includes('ERROS RECENTES'));
});

test('external copy and backups in each state', () => {
  const c = load();
  const ext = (e) => Object.fromEntries(c.diagRows({ summary: { ...SUMMARY, autoBackups: 0, engine: null }, ext: e, errors: [],
    reportsOn: false, now: 0 }));
  assert.strictEqual(ext(null)['Cópia externa'], 'não configurada');
  assert.strictEqual(ext({ path: null })['Cópia externa'], 'não configurada');
  assert.strictEqual(ext({ path: '/p' })['Cópia externa'], '/p · aguardando a próxima cópia');
  assert.match(ext({ path: '/p', lastOkAt: Date.UTC(2026, 0, 2, 12) })['Cópia externa'], /^\/p · última em 02\/01\/2026/);
  assert.strictEqual(ext(null)['Backups automáticos'], 'nenhum ainda');
  assert.strictEqual(ext(null)['Envio de erros técnicos ao suporte'], 'desligado');
  assert.strictEqual(ext(null)['Navegador embutido (WebKitGTK)'], '—');
});
