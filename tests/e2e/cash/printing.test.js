// Thermal printing from the real web view through the real host to a
// private CUPS scheduler, with the captured jobs read back as ESC/POS: what
// data may not do to the printer, accents, and the truth about a printer
// that is paused, refusing, switched off or behind a scheduler that hangs.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const net = require('net');
const { startApp, callCommand, storedDocument, inPage, STATE_WAIT_MS } = require('../harness');
const { ADMIN_PIN, waitPage, pageValue, seedAdmin, signIn, settled } = require('../frame-helpers');
const { readEscpos, commandWords, textLines } = require('./escpos-reader');
const { startPrivateCups } = require('./private-cups');
const { fakePrintServer, OP } = require('./fake-print-server');

const toasts = "[...document.querySelectorAll('#toast .toast')].map((e) => e.textContent)";
const CAFE = [0x43, 0x61, 0x66, 0x82];
// Every printer command, as a spreadsheet cell could carry them.
const HOSTILE = '\x1bp\x00\x32\xfa\x1dV\x00\x1b@\x10\x14\x01\x00\x05\x07\x7f\u0085\u009b';

async function signedIn(env) {
  const app = await startApp({ env });
  const admin = await seedAdmin(app.driver, 'Ana');
  await signIn(app.driver, admin.id, ADMIN_PIN);
  return app;
}

// Runs "call" (page code that resolves when the print is over) and returns
// the toasts it left.
async function printed(driver, call) {
  const r = await inPage(driver, `async () => { clearToasts(); await ${call}; return ${toasts}; }`);
  if (!('ok' in r)) throw new Error(JSON.stringify(r));
  return r.ok.join(' | ');
}

// A private scheduler and a signed-in window printing to it, both ended
// with "t"; null, with "t" skipped, where cupsd cannot run.
async function signedInOnPrivateCups(t) {
  const cups = startPrivateCups();
  if (cups.skip) {
    t.skip(cups.skip);
    return null;
  }
  t.after(() => cups.stop());
  const app = await signedIn({ CUPS_SERVER: cups.server });
  t.after(() => app.stop());
  const { driver } = app;
  const usePrinter = (name) => inPage(driver, `async () => { db.settings.thermalPrinter = ${JSON.stringify(name)}; }`);
  return { cups, driver, usePrinter };
}

const hasSeq = (lines, seq) => lines.some((l) => l.join(',').includes(seq.join(',')));

test('thermal printing through a private CUPS scheduler', async (t) => {
  const env = await signedInOnPrivateCups(t);
  if (!env) return;
  const { cups, driver, usePrinter } = env;

  await t.test('a receipt of hostile names carries only the program\'s commands, and "Café" as 0x82', async () => {
    await usePrinter('Termica');
    await inPage(driver, "async () => { db.settings.storeName = 'Adega\\x1bp\\x00\\x07'; }");
    const sale = {
      number: 7, at: Date.UTC(2026, 11, 14, 15, 0),
      items: [{ name: 'Vinho' + HOSTILE + 'Tinto', qty: 1, price: 3000 }, { name: 'Cafe\u0301', qty: 2, price: 500 }],
      subtotal: 4000, discount: 0, fee: 500, service: 0, total: 4500,
      payments: [{ method: 'dinheiro', amount: 4500 }], change: 0,
      delivery: { address: 'Rua A' + HOSTILE + ', 10', zone: 'Centro\x1bp\x01', deliverer: 'Zé\x1dV\x00', cod: false },
    };
    const before = cups.jobs().length;
    const seen = await printed(driver, `printThermal(escposSale(${JSON.stringify(sale)}))`);
    assert.strictEqual(seen, 'Enviado para a impressora.');
    const jobs = cups.jobs();
    assert.strictEqual(jobs.length, before + 1);
    const ops = readEscpos(jobs[jobs.length - 1]);
    // Header (initialise, code page, centre, double size, normal size), left
    // alignment, bold TOTAL, centred thanks, cut: nothing else.
    assert.deepStrictEqual(commandWords(ops), ['ESC @', 'ESC t 2', 'ESC a 1', 'ESC ! 48', 'ESC ! 0', 'ESC a 0',
      'ESC E 1', 'ESC E 0', 'ESC a 1', 'GS V 0']);
    const lines = textLines(ops);
    assert.ok(hasSeq(lines, CAFE), 'Café as 0x82');
    assert.ok(!lines.some((l) => l.includes(0x3f)), 'no "?" in the receipt');
    const vinho = lines.find((l) => Buffer.from(l).toString('latin1').startsWith('Vinho'));
    assert.ok(Buffer.from(vinho).toString('latin1').endsWith('Tinto'), JSON.stringify(vinho));
  });

  await t.test('a long store name stays on one line at normal size in a cash report', async () => {
    await inPage(driver, "async () => { db.settings.storeName = 'Distribuidora de Bebidas Tarvo'; }");
    const summary = { byMethod: { dinheiro: 5000 }, receiptsCash: 0, receiptsOther: 0, supply: 0, bleed: 0,
      nSales: 1, revenue: 5000, expected: 6000 };
    const seen = await printed(driver, `printThermal(escposCash({ opening: 1000 }, ${JSON.stringify(summary)}, false))`);
    assert.strictEqual(seen, 'Enviado para a impressora.');
    const jobs = cups.jobs();
    const ops = readEscpos(jobs[jobs.length - 1]);
    const words = commandWords(ops);
    assert.ok(!words.includes('ESC ! 48'), words.join(' | '));
    const first = Buffer.from(textLines(ops)[0]).toString('latin1');
    assert.strictEqual(first, 'Distribuidora de Bebidas Tarvo');
  });

  await t.test('the drawer pulse prints alone, and only then is the opening recorded', async () => {
    const before = cups.jobs().length;
    await inPage(driver, 'async () => { window.__opened = await openDrawer("manual"); }');
    assert.strictEqual(await pageValue(driver, 'window.__opened'), true);
    const jobs = cups.jobs();
    assert.strictEqual(jobs.length, before + 1);
    assert.deepStrictEqual(jobs[jobs.length - 1], [0x1b, 0x70, 0x00, 0x32, 0xfa]);
    assert.strictEqual(await pageValue(driver, "db.auditLog.filter((e) => e.action === 'Abriu a gaveta sem venda').length"), 1);
  });

  await t.test('paused, refusing and refused queues are reported with their reason and print nothing', async () => {
    const cases = [
      ['Pausada', 'Falha na impressão: A impressora “Pausada” está pausada no sistema de impressão (CUPS). ' +
        `Para retomar, abra http://${cups.server}/printers/Pausada no navegador e escolha “Retomar impressora” ` +
        'no menu “Manutenção”, ou digite no terminal: cupsenable Pausada'],
      ['Recusa', 'Falha na impressão: A impressora “Recusa” não está aceitando trabalhos no sistema de impressão ' +
        `(CUPS). Para voltar a aceitar, abra http://${cups.server}/printers/Recusa no navegador e escolha ` +
        '“Aceitar trabalhos” no menu “Manutenção”, ou digite no terminal: cupsaccept Recusa'],
      ['Negada', 'Falha na impressão: O sistema de impressão recusou o trabalho: o sistema de impressão não ' +
        'permite que este usuário imprima nesta impressora'],
      ['Sumiu', 'Falha na impressão: Impressora não encontrada.'],
    ];
    for (const [queue, want] of cases) {
      await usePrinter(queue);
      const before = cups.jobs().length;
      const seen = await printed(driver, 'printThermal(escposTestPage())');
      if (typeof want === 'string') assert.strictEqual(seen, want, queue);
      else assert.match(seen, want, queue);
      assert.strictEqual(cups.jobs().length, before, queue);
    }
  });

  await t.test('a printer that is off: the pulse is cancelled, not recorded, and never prints later', async () => {
    await usePrinter('Desligada');
    const audits = await pageValue(driver, 'db.auditLog.length');
    await inPage(driver, 'async () => { clearToasts(); window.__opened = await openDrawer("manual"); }');
    assert.strictEqual(await pageValue(driver, 'window.__opened'), false);
    assert.deepStrictEqual(await pageValue(driver, toasts),
      ['Não consegui abrir a gaveta: A impressora não respondeu: o trabalho foi cancelado.']);
    await inPage(driver, 'async () => { clearToasts(); window.__opened = await openDrawer("test"); }');
    assert.deepStrictEqual(await pageValue(driver, toasts),
      ['Não consegui abrir a gaveta: A impressora não respondeu: o trabalho foi cancelado.']);
    assert.strictEqual(await pageValue(driver, 'db.auditLog.length'), audits);
    assert.deepStrictEqual(cups.pending('Desligada'), []);
    // Switched on again: the next receipt is the only thing that comes out.
    cups.switchOn('Desligada');
    const seen = await printed(driver, 'printThermal(escposTestPage())');
    assert.strictEqual(seen, 'Enviado para a impressora.');
    const jobs = cups.jobs('Desligada');
    assert.strictEqual(jobs.length, 1);
    assert.ok(!commandWords(readEscpos(jobs[0])).some((w) => w.startsWith('ESC p')));
  });
});

// A sale of "n" items whose receipt takes several seconds at paper speed.
function longSale(n) {
  const items = Array.from({ length: n }, (_, i) => ({ name: `Cerveja lata ${i + 1}`, qty: 1, price: 450 }));
  return { number: 12, at: Date.UTC(2026, 11, 14, 15, 0), items, subtotal: 450 * n, discount: 0, fee: 0,
    service: 0, total: 450 * n, payments: [{ method: 'dinheiro', amount: 450 * n }], change: 0 };
}

// Starts "call" in the page without waiting; its outcome lands in window.__print.
async function startPrint(driver, call) {
  await inPage(driver, `async () => {
    clearToasts(); window.__print = 'waiting';
    (${call}).then((v) => { window.__print = { ok: v, toasts: ${toasts} }; });
  }`);
}
async function printOutcome(driver, ms) {
  return waitPage(driver, "window.__print !== 'waiting' && window.__print", ms);
}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Polls "check" (a test-side question to the scheduler or its files) until it holds.
async function schedulerShows(check, what) {
  for (const end = Date.now() + STATE_WAIT_MS; !check();) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

// Whether a job of "queue" after its first "before" ones has started to come out.
const printingFrom = (cups, queue, before) => cups.jobs(queue).slice(before).some((j) => j.length > 0);

// A long receipt used to be cancelled half printed after 5 s of printing,
// and a job taken by a scheduler that then stopped came out later on its own.
test('printing at paper speed, and a scheduler that stops under a job', async (t) => {
  const env = await signedInOnPrivateCups(t);
  if (!env) return;
  const { cups, driver, usePrinter } = env;

  await t.test('a receipt that takes several seconds to print comes out whole, with its cut', async () => {
    await usePrinter('Lenta');
    const sale = longSale(90);
    const want = await pageValue(driver, `encodeCp850(escposSale(${JSON.stringify(sale)}))`);
    assert.ok(want.length > 4000, `${want.length} bytes: more than 5 s at 600 bytes a second`);
    await startPrint(driver, `printThermal(escposSale(${JSON.stringify(sale)}))`);
    const done = await printOutcome(driver, 60000);
    assert.deepStrictEqual(done.toasts, ['Enviado para a impressora.']);
    const jobs = cups.jobs('Lenta');
    assert.strictEqual(jobs.length, 1);
    const got = jobs[0];
    assert.deepStrictEqual(got.slice(-3), [0x1d, 0x56, 0x00], 'ends with the cut');
    assert.strictEqual(got.length, want.length + 3, 'the whole receipt, with the code page after ESC @');
    assert.ok(Buffer.from(got).toString('latin1').includes('TOTAL'));
  });

  await t.test('a drawer pulse lost with the scheduler is recorded, and never opens the drawer later', async () => {
    // A printer slow to connect: the scheduler stops before the pulse reaches it.
    cups.addSlow('Gaveta', 600, 3000);
    await usePrinter('Gaveta');
    const audits = await pageValue(driver, "db.auditLog.filter((e) => e.action === 'Abriu a gaveta sem venda').length");
    await startPrint(driver, 'openDrawer("manual")');
    await schedulerShows(() => cups.pending('Gaveta').length > 0, 'the pulse at the scheduler');
    cups.schedulerDown();
    const done = await printOutcome(driver, 30000);
    assert.strictEqual(done.ok, false);
    assert.deepStrictEqual(done.toasts,
      ['A gaveta pode ter aberto: o serviço de impressão parou de responder. A abertura ficou registrada.']);
    assert.strictEqual(await pageValue(driver,
      "db.auditLog.filter((e) => e.action === 'Abriu a gaveta sem venda').length"), audits + 1);
    cups.schedulerUp();
    // Past the restarted job's connection time (3 s on this printer): it was cancelled first.
    await sleep(4000);
    assert.deepStrictEqual(cups.pending('Gaveta'), []);
    assert.ok(cups.jobs('Gaveta').every((j) => j.length === 0), 'no pulse printed');
    await usePrinter('Termica');
    const before = cups.jobs().length;
    assert.strictEqual(await printed(driver, 'printThermal(escposTestPage())'), 'Enviado para a impressora.');
    assert.strictEqual(cups.jobs().length, before + 1);
  });

  await t.test('a printer removed under a receipt is named as removed', async () => {
    cups.addSlow('Sumindo', 600, 300);
    await usePrinter('Sumindo');
    await startPrint(driver, `printThermal(escposSale(${JSON.stringify(longSale(40))}))`);
    await schedulerShows(() => printingFrom(cups, 'Sumindo', 0), 'the receipt coming out');
    cups.remove('Sumindo');
    const done = await printOutcome(driver, 20000);
    assert.deepStrictEqual(done.toasts, ['Falha na impressão: A impressora “Sumindo” foi removida do sistema de ' +
      'impressão durante o trabalho; ele não foi impresso por inteiro.']);
  });

  // Down for 2 s, the scheduler used to print the report again from its
  // start after the part already out, and the page said it was sent.
  await t.test('a receipt cut off by a scheduler down for 2 s never prints again, and the cashier is told', async () => {
    await usePrinter('Lenta');
    const sale = longSale(40);
    const want = await pageValue(driver, `encodeCp850(escposSale(${JSON.stringify(sale)}))`);
    const before = cups.jobs('Lenta').length;
    await startPrint(driver, `printThermal(escposSale(${JSON.stringify(sale)}))`);
    await schedulerShows(() => printingFrom(cups, 'Lenta', before), 'the receipt coming out');
    cups.schedulerDown();
    const down = Date.now();
    const done = await printOutcome(driver, 20000);
    await sleep(Math.max(0, 2000 - (Date.now() - down)));
    cups.schedulerUp();
    assert.strictEqual(done.ok, false);
    assert.strictEqual(done.toasts.length, 1);
    assert.match(done.toasts[0], /^Falha na impressão: Sem confirmação da impressora: .*pode ter saído incompleta; confira a impressora antes de imprimir de novo/);
    // Past the restarted job's connection time: it was cancelled first.
    await sleep(3000);
    assert.deepStrictEqual(cups.pending('Lenta'), []);
    const jobs = cups.jobs('Lenta').slice(before);
    assert.ok(jobs.length <= 1, `${jobs.length} jobs`);
    const whole = [...want.slice(0, 2), 0x1b, 0x74, 0x02, ...want.slice(2)];
    for (const got of jobs) {
      assert.ok(got.length < whole.length, `${got.length} bytes of ${whole.length}: printed again from the start`);
      assert.deepStrictEqual(got, whole.slice(0, got.length), 'only the first part, once');
    }
  });

  await t.test('an empty byte list is a job that prints nothing', async () => {
    const before = cups.jobs().length;
    assert.deepStrictEqual(await callCommand(driver, 'print_raw', { printer: 'Termica', data: [] }), { ok: null });
    assert.strictEqual(cups.jobs().length, before);
  });
});

test('a scheduler that refuses a step: the page shows the failure and its reason', async (t) => {
  const cups = await fakePrintServer(['Termica']);
  t.after(() => cups.close());
  const app = await signedIn({ CUPS_SERVER: cups.server });
  t.after(() => app.stop());
  const { driver } = app;
  await inPage(driver, "async () => { db.settings.thermalPrinter = 'Termica'; }");
  const cases = [
    [OP.createJob, 0x0500, 'O sistema de impressão recusou o trabalho: erro interno do serviço de impressão'],
    [OP.sendDocument, 0x0507, 'O sistema de impressão recusou o documento: o serviço de impressão está ocupado'],
    [OP.getJobAttributes, 0x0500, 'Não consegui acompanhar o trabalho: erro interno do serviço de impressão'],
    [OP.getPrinterAttributes, 0x0502,
      'Não consegui consultar a impressora: o serviço de impressão está indisponível no momento'],
    [OP.createJob, 0x0777, 'O sistema de impressão recusou o trabalho: o serviço de impressão recusou (código IPP 0x0777)'],
  ];
  // The scheduler's own texts ("Service Unavailable", "Busy") are English:
  // the cashier reads the reason in Portuguese.
  for (const [op, status, want] of cases) {
    cups.accept();
    cups.refuse(op, status);
    const seen = await printed(driver, 'printThermal(escposTestPage())');
    assert.strictEqual(seen, 'Falha na impressão: ' + want, `operation ${op}`);
  }
  cups.accept();
  assert.strictEqual(await printed(driver, 'printThermal(escposTestPage())'), 'Enviado para a impressora.');
});

test('a scheduler that never answers does not hold up a save', async (t) => {
  const silent = net.createServer(() => {});
  await new Promise((ok) => silent.listen(0, '127.0.0.1', ok));
  t.after(() => silent.close());
  const app = await signedIn({ CUPS_SERVER: `127.0.0.1:${silent.address().port}` });
  t.after(() => app.stop());
  const { driver } = app;
  await settled(driver);
  await inPage(driver, `async () => {
    window.__print = 'waiting';
    pdvHost.invoke('print_raw', { printer: 'Termica', data: [27, 64] })
      .then(() => { window.__print = 'ok'; }, (e) => { window.__print = errText(e); });
    db.categories.push('salva durante a impressão'); save();
  }`);
  await settled(driver);
  assert.strictEqual(await pageValue(driver, 'window.__print'), 'waiting', 'the save finished first');
  const doc = storedDocument(await callCommand(driver, 'load_db'));
  assert.ok(doc.categories.includes('salva durante a impressão'));
  assert.strictEqual(await waitPage(driver, "window.__print !== 'waiting' && window.__print"),
    'O serviço de impressão (CUPS) não respondeu.');
});

test('control characters pasted into a field become blanks before they are stored', async (t) => {
  const app = await signedIn({});
  t.after(() => app.stop());
  const { driver } = app;
  await inPage(driver, "async () => { go('settings'); }");
  await waitPage(driver, "!!document.getElementById('s_name')");
  const value = await inPage(driver, `async () => {
    const el = document.getElementById('s_name');
    el.focus(); el.select();
    document.execCommand('insertText', false, 'Adega\\x1bp\\x07Sol\\u0085');
    return el.value;
  }`);
  assert.deepStrictEqual(value, { ok: 'Adega p Sol ' });
});

test('no scheduler at all: the page names it', async (t) => {
  const app = await signedIn({});
  t.after(() => app.stop());
  const { driver } = app;
  assert.deepStrictEqual(await callCommand(driver, 'list_printers'), { ok: [] });
  assert.deepStrictEqual(await pageValue(driver, "[...encodeCp850('çőã€\\u00a0')]"), [0x87, 0x6f, 0xc6, 63, 0xff]);
  await inPage(driver, 'async () => { clearToasts(); await printThermal(escposTestPage()); await openDrawer("test"); }');
  assert.deepStrictEqual(await pageValue(driver, toasts), [
    'Falha na impressão: O serviço de impressão (CUPS) não está em execução.',
    'Não consegui abrir a gaveta: O serviço de impressão (CUPS) não está em execução.']);
});
