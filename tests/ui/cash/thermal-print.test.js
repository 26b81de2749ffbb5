// ESC/POS text of receipts and reports, code page 850, sending and the drawer.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadTested } = require('../load.js');

function load({ invoke = null, settings = {}, blind = false } = {}) {
  const toasts = [];
  const audits = [];
  const ctx = loadTested(['ui/app/cash/thermal-print.js'], {
    invoke,
    toast: (msg, isErr = false) => toasts.push([msg, isErr]),
    audit: (a) => audits.push(a),
    blindClose: () => blind,
    // The host bridge's reading of a rejection: the host rejects with text.
    errText: (e) => (typeof e === 'string' ? e : e.message),
    console: { error() {} },
    Intl,
  }, { unreached: ['db', 'salesOfSession', 'findClient'] });
  ctx.db = { settings: { storeName: 'Adega', ...settings }, sales: [], receipts: [] };
  return { ctx, toasts, audits };
}

const NB = '\u00a0';

test('posRow: 32 columns, only the left column is cut', () => {
  const { ctx } = load();
  const row = ctx.posRow('Subtotal', `R$${NB}234,56`.padStart(10, '-'));
  assert.equal(row, 'Subtotal' + ' '.repeat(13) + ` -R$${NB}234,56\n`);
  assert.equal(row.length, 33);
  assert.equal(ctx.posRow('x'.repeat(40), 'y'), 'x'.repeat(30) + ' y\n');
  assert.equal(ctx.posRow('abc', 'z'.repeat(31)), ' ' + 'z'.repeat(31) + '\n');
  assert.equal(ctx.posRow('abc', 'z'.repeat(33)), ' ' + 'z'.repeat(33) + '\n');
});

test('encodeCp850: table bytes, folded letters and "?"', () => {
  const { ctx } = load();
  const cases = [['ç', 0x87], ['ã', 0xc6], ['é', 0x82], ['º', 0xa7], [NB, 0xff], ['Ç', 0x80],
    ['A', 0x41], ['ő', 0x6f], ['€', 63], ['😀', 63], ['ǖ', 0x75], ['\x1b', 0x1b]];
  for (const [ch, want] of cases) assert.deepEqual([...ctx.encodeCp850(ch)], [want], ch);
  assert.deepEqual([...ctx.encodeCp850('nº 1')], [0x6e, 0xa7, 0x20, 0x31]);
  // Decomposed accents, as some programs paste them, are composed first.
  assert.deepEqual([...ctx.encodeCp850('Cafe\u0301 Ac\u0327u\u0301car')],
    [0x43, 0x61, 0x66, 0x82, 0x20, 0x41, 0x87, 0xa3, 0x63, 0x61, 0x72]);
});

// Characters a name or an address pasted from another program brings that
// the printer's code page lacks: a plain form, never "?".
test('encodeCp850: dashes, ellipsis, curly quotes, bullets and odd blanks print in plain form', () => {
  const { ctx } = load();
  const cases = [['—', '-'], ['–', '-'], ['‐', '-'], ['−', '-'], ['…', '...'], ['“Seco”', '"Seco"'],
    ['‘d’', "'d'"], ['•', '*'], ['a\u202fb', 'a b'], ['a\u2009b', 'a b'], ['a\u200bb', 'ab'], ['\ufeffa', 'a']];
  for (const [text, want] of cases) {
    assert.deepEqual([...ctx.encodeCp850(text)], [...want].map((c) => c.charCodeAt(0)), JSON.stringify(text));
  }
  const sale = { ...SALE, items: [{ name: 'Vinho “Reserva” — 750ml…', qty: 1, price: 100 }] };
  assert.ok(!ctx.encodeCp850(ctx.escposSale(sale)).includes(63), 'nenhum "?" no cupom');
});

// Every printer command a spreadsheet cell or a pasted address could carry.
const HOSTILE = '\x1bp\x00\x32\xfa\x1dV\x00\x1b@\x10\x14\x01\x07\x7f\u0085\u009b\t\r\n';
// eslint-disable-next-line no-control-regex
const ESC_RUNS = /\x1b[@ta!Ep]|\x1dV/g;

test('texts from data reach the printer without their control characters', () => {
  const { ctx } = load({ settings: { storeName: 'Adega\x1bp\x00' } });
  const sale = {
    number: 1, at: 0, table: '4\x07', items: [{ name: 'Vinho' + HOSTILE + 'Tinto', qty: 1, price: 100 }],
    subtotal: 100, discount: 0, fee: 0, service: 0, total: 100, payments: [{ method: 'dinheiro', amount: 100 }],
    change: 0, delivery: { address: 'Rua' + HOSTILE, zone: 'Centro\x1bp', deliverer: 'Zé\x1dV\x00' },
  };
  const text = ctx.escposSale(sale);
  // The program's own commands, in the order the receipt puts them, and no other.
  assert.deepEqual(text.match(ESC_RUNS), ['\x1b@', '\x1ba', '\x1b!', '\x1b!', '\x1ba', '\x1bE', '\x1bE', '\x1ba', '\x1dV']);
  // eslint-disable-next-line no-control-regex
  const controls = text.replace(/\x1b@|\x1ba[\x00\x01]|\x1b![\x00\x30]|\x1bE[\x00\x01]|\x1dV\x00|\n/g, '');
  // eslint-disable-next-line no-control-regex
  assert.ok(!/[\u0000-\u001f\u007f-\u009f]/.test(controls), JSON.stringify(controls));
  assert.ok(text.includes('Vinho p 2ú V  @' + ' '.repeat(10) + 'Tinto\n'), JSON.stringify(text));
  assert.ok(text.includes('Mesa 4 \n'));
  assert.equal(ctx.posRow('a\x1bp', 'b\x07'), 'a p' + ' '.repeat(26) + ' b \n');
});

test('the store name stays on one line: double size up to 16 characters, else normal and cut', () => {
  const cases = [
    ['Adega do Zé 1234', '\x1b!\x30Adega do Zé 1234\n\x1b!\x00'],
    ['Adega do Zé 12345', 'Adega do Zé 12345\n'],
    ['Distribuidora de Bebidas Tarvo Ltda ME', 'Distribuidora de Bebidas Tarvo L\n'],
  ];
  for (const [name, line] of cases) {
    const { ctx } = load({ settings: { storeName: name } });
    assert.ok(ctx.escposSale({ number: 1, at: 0, items: [], payments: [] }).startsWith('\x1b@\x1ba\x01' + line), name);
    assert.ok(ctx.escposTestPage().startsWith('\x1b@\x1ba\x01' + line + 'TESTE DE IMPRESSAO\n'), name);
  }
});

const SALE = {
  number: 42, at: Date.UTC(2026, 11, 14, 15, 0), table: 3,
  items: [{ name: 'Cerveja Lata', qty: 2, price: 799 }, { name: 'Gelo', qty: 1, price: 0, free: true }],
  subtotal: 1598, discount: 150, fee: 500, service: 160, servicePct: 10, total: 2108,
  payments: [{ method: 'credito', amount: 1108, installments: 3 }, { method: 'dinheiro', amount: 1000 }],
  change: 200, delivery: { address: 'Rua A, 10', zone: 'Centro', deliverer: 'Zé', cod: true },
  canceled: true,
};

test('escposSale: the receipt of a sale, line by line', () => {
  const { ctx } = load();
  const brl = ctx.brl;
  const want = '\x1b@\x1ba\x01\x1b!\x30Adega\n\x1b!\x00' +
    'Venda nº 0042\n' + ctx.fmtDate(SALE.at) + '\nMesa 3\n' +
    '\x1ba\x00' + '-'.repeat(32) + '\n' +
    'Cerveja Lata\n' + ctx.posRow(`2 x ${brl(799)}`, brl(1598)) +
    'Gelo (gratis)\n' + ctx.posRow(`1 x ${brl(0)}`, brl(0)) +
    '-'.repeat(32) + '\n' + ctx.posRow('Subtotal', brl(1598)) + ctx.posRow('Desconto', '-' + brl(150)) +
    ctx.posRow('Taxa de entrega', brl(500)) + ctx.posRow('Taxa de servico 10%', brl(160)) +
    '\x1bE\x01' + ctx.posRow('TOTAL', brl(2108)) + '\x1bE\x00' +
    ctx.posRow('Crédito 3x', brl(1108)) + ctx.posRow('Dinheiro', brl(1000)) + ctx.posRow('Troco', brl(200)) +
    '\nEndereco:\nRua A, 10 - Centro\nEntregador: Zé\nPagamento na entrega\n' +
    '\n\x1ba\x01Obrigado pela preferencia.\n*** CANCELADA ***\n\n\n\n\x1dV\x00';
  assert.equal(ctx.escposSale(SALE), want);
});

// The district the address already ends with is the zone's name most of
// the time: printed once.
test('escposSale: the delivery zone is printed only when the address does not hold it', () => {
  const { ctx } = load();
  const cases = [
    ['Rua Domingos, 20 - Vila Mariana', 'Vila Mariana', 'Rua Domingos, 20 - Vila Mariana\n'],
    ['Rua Domingos, 20 - vila mariana', 'Vila Mariana', 'Rua Domingos, 20 - vila mariana\n'],
    ['Rua Domingos, 20', 'Vila Mariana', 'Rua Domingos, 20 - Vila Mariana\n'],
    ['Rua A, 10 - Bela Vista', 'Centro', 'Rua A, 10 - Bela Vista - Centro\n'],
    ['Rua A, 10', '', 'Rua A, 10\n'],
  ];
  for (const [address, zone, line] of cases) {
    const t = ctx.escposSale({ ...SALE, delivery: { address, zone, cod: false } });
    assert.ok(t.includes('\nEndereco:\n' + line + '\n'), `${address} / ${zone}: ${JSON.stringify(t)}`);
  }
});

test('escposSale: a return shows its sale, the sum of its lines and the proportional discount', () => {
  const { ctx } = load();
  const brl = ctx.brl;
  const ret = { number: 43, at: 0, items: [{ name: 'Cerveja Lata', qty: -2, price: 799 }], subtotal: -1448,
    discount: 0, fee: 0, service: 0, total: -1448, payments: [{ method: 'dinheiro', amount: -1448 }],
    change: 0, ret: { of: 's1', ofNumber: 42 } };
  const text = ctx.escposSale(ret);
  assert.ok(text.startsWith('\x1b@\x1ba\x01\x1b!\x30Adega\n\x1b!\x00DEVOLUCAO nº 0043 (venda 0042)\n'));
  assert.ok(text.includes(ctx.posRow('Subtotal', brl(-1598)) + ctx.posRow('Desc. proporcional', '+' + brl(150))));
  assert.ok(text.endsWith('\x1ba\x01Devolucao registrada.\n\n\n\n\x1dV\x00'));
  assert.ok(!text.includes('Desconto') && !text.includes('Troco'));
});

const SUMMARY = { byMethod: { dinheiro: 5000, pix: 2500 }, receiptsCash: 0, receiptsOther: 300,
  supply: 1000, bleed: 2000, nSales: 4, revenue: 7500, expected: 9000 };

test('escposCash: X and Z reports, open and blind', () => {
  for (const blind of [false, true]) {
    const { ctx } = load({ blind });
    const brl = ctx.brl;
    const z = ctx.escposCash({ opening: 5000, counted: 8900 }, SUMMARY, true);
    assert.ok(z.includes('FECHAMENTO (Z)\n'));
    assert.ok(z.includes(ctx.posRow('N vendas', 4) + ctx.posRow('Faturamento', brl(7500))));
    assert.ok(z.includes(ctx.posRow('Contado', brl(8900))));
    const open = [ctx.posRow('Troco inicial', brl(5000)), ctx.posRow('Venda PIX', brl(2500)),
      ctx.posRow('Receb. clientes $', brl(0)), ctx.posRow('Receb. clientes out', brl(300)),
      ctx.posRow('Sangrias', '-' + brl(2000)), '\x1bE\x01' + ctx.posRow('GAVETA', brl(9000)),
      ctx.posRow('Diferenca', brl(-100))];
    for (const part of open) assert.equal(z.includes(part), !blind, `${blind} ${part}`);
    const x = ctx.escposCash({ opening: 5000 }, { ...SUMMARY, receiptsOther: 0 }, false);
    assert.ok(x.includes('LEITURA (X)\n') && !x.includes('Contado') && !x.includes('Receb.'));
  }
});

test('printThermal: code page selected, bytes sent to the chosen printer', async () => {
  const calls = [];
  const { ctx, toasts } = load({ invoke: async (n, a) => { calls.push([n, a]); return null; },
    settings: { thermalPrinter: 'Termica' } });
  assert.equal(await ctx.printThermal('\x1b@ç'), true);
  assert.equal(await ctx.printThermal('ã'), true);
  assert.deepEqual(calls.map((c) => [c[0], c[1].printer, [...c[1].data]]), [
    ['print_raw', 'Termica', [0x1b, 0x40, 0x1b, 0x74, 0x02, 0x87]],
    ['print_raw', 'Termica', [0x1b, 0x74, 0x02, 0xc6]],
  ]);
  assert.deepEqual(toasts, [['Enviado para a impressora.', false], ['Enviado para a impressora.', false]]);
});

test('printThermal: failures become toasts, never exceptions', async () => {
  const failing = load({ invoke: async () => { throw 'A impressora não está aceitando trabalhos: T'; } });
  assert.equal(await failing.ctx.printThermal('x'), false);
  assert.deepEqual(failing.toasts, [['Falha na impressão: A impressora não está aceitando trabalhos: T', true]]);
  const outside = load();
  assert.equal(await outside.ctx.printThermal('x'), false);
  assert.deepEqual(outside.toasts, [['Impressão térmica disponível apenas no app.', true]]);
});

test('openDrawer: the pulse, its pin, and what each reason says', async () => {
  const calls = [];
  const ok = load({ invoke: async (n, a) => { calls.push(a); return null; }, settings: { drawerPin: 1 } });
  assert.equal(await ok.ctx.openDrawer('manual'), true);
  assert.equal(await ok.ctx.openDrawer('test'), true);
  assert.deepEqual([...calls[0].data], [0x1b, 0x70, 0x01, 0x32, 0xfa]);
  assert.equal(calls[0].printer, null, 'no printer set: the default one');
  assert.deepEqual(ok.audits, ['Abriu a gaveta sem venda']);
  assert.deepEqual(ok.toasts, [['Comando enviado: a gaveta deve abrir agora.', false]]);
  assert.deepEqual([...load({ settings: { drawerPin: 7 } }).ctx.drawerBytes()], [0x1b, 0x70, 0x00, 0x32, 0xfa]);

  const bad = load({ invoke: async () => { throw 'A impressora não respondeu: o trabalho foi cancelado.'; } });
  assert.equal(await bad.ctx.openDrawer('auto'), false);
  assert.equal(await bad.ctx.openDrawer('manual'), false);
  assert.deepEqual(bad.toasts, [
    ['Venda concluída, mas a gaveta não abriu. Verifique a impressora e o cabo.', true],
    ['Não consegui abrir a gaveta: A impressora não respondeu: o trabalho foi cancelado.', true]]);
  assert.deepEqual(bad.audits, []);
  const outside = load();
  assert.equal(await outside.ctx.openDrawer('test'), false);
  assert.deepEqual(outside.toasts, [['Abrir a gaveta só funciona no aplicativo, com a impressora ligada.', true]]);
});

// A pulse the print system took and then lost used to open the drawer later
// with no audit line: one that may have reached the printer is an opening.
test('openDrawer: a pulse the printer may have had is recorded as an opening', async () => {
  const lost = 'Sem confirmação da impressora: o serviço de impressão (CUPS) parou de responder…';
  const cases = [['manual', 'Abriu a gaveta sem venda'],
    ['auto', 'Abriu a gaveta após a venda (sem confirmação da impressora)'],
    ['test', 'Abriu a gaveta no teste (sem confirmação da impressora)']];
  for (const [why, line] of cases) {
    const r = load({ invoke: async () => { throw lost; } });
    assert.equal(await r.ctx.openDrawer(why), false, why);
    assert.deepEqual(r.audits, [line], why);
    assert.deepEqual(r.toasts, [['A gaveta pode ter aberto: o serviço de impressão parou de responder. ' +
      'A abertura ficou registrada.', true]], why);
  }
});

test('escposCash: a session left open across business days prints a line per day', () => {
  const { ctx } = load();
  const t = (d, h) => new Date(2026, 11, d, h).getTime();
  const sales = [{ id: 'a', at: t(15, 23), total: 1000 }, { id: 'b', at: t(16, 7), total: 2500 }];
  const session = { opening: 0, openedAt: t(15, 20), closedAt: t(16, 9), counted: 0 };
  const z = ctx.escposCash(session, { ...SUMMARY, sales }, true);
  assert.ok(z.includes('POR DIA DE MOVIMENTO\n' + ctx.posRow('15/12 · 1 venda', ctx.brl(1000)) +
    ctx.posRow('16/12 · 1 venda', ctx.brl(2500))), z);
  const oneDay = ctx.escposCash({ ...session, closedAt: t(16, 5) }, { ...SUMMARY, sales: sales.slice(0, 1) }, true);
  assert.ok(!oneDay.includes('POR DIA'));
});

test('escposCash: a reprinted Z prints the closing time and the moment of the reprint', () => {
  const { ctx } = load();
  const closedAt = new Date(2026, 11, 15, 22, 40).getTime();
  const reprint = new Date(2026, 11, 16, 23, 40).getTime();
  const session = { opening: 5000, counted: 8900, closedAt };
  const again = ctx.escposCash(session, SUMMARY, true, reprint);
  assert.ok(again.includes(`FECHAMENTO (Z)\n${ctx.fmtDate(closedAt)}\nReimpressão em ${ctx.fmtDate(reprint)}\n`), again);
  const first = ctx.escposCash(session, SUMMARY, true);
  assert.ok(first.includes(`FECHAMENTO (Z)\n${ctx.fmtDate(closedAt)}\n`) && !first.includes('Reimpress'), first);
  // Both minus signs of the report are the money format's own.
  assert.ok(first.includes(ctx.posRow('Sangrias', ctx.brl(-2000))));
  assert.ok(first.includes(ctx.posRow('Diferenca', ctx.brl(-100))));
});
