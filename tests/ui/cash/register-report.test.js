// The X and Z report markup: the full layout, and the blind one that never
// shows what the drawer should hold.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadCash, plainText } = require('../cash-load.js');

const OPENED = new Date(2026, 11, 15, 9, 5).getTime();
const CLOSED = new Date(2026, 11, 15, 22, 40).getTime();

// Float 100,00, cash sales netting 250,00, a Pix sale, a supply of 50,00
// and a bleed of 80,00: the drawer should hold 320,00.
function shop(extra = {}) {
  const session = { id: 'cx1', openedAt: OPENED, opening: 10000,
    moves: [{ type: 'suprimento', amount: 5000 }, { type: 'sangria', amount: 8000 }], ...extra };
  const sales = [
    { id: 'v1', sessionId: 'cx1', total: 30000, change: 5000, payments: [{ method: 'dinheiro', amount: 30000 }] },
    { id: 'v2', sessionId: 'cx1', total: 4000, payments: [{ method: 'pix', amount: 4000 }] },
    { id: 'v3', sessionId: 'cx1', total: 9900, canceled: true, payments: [{ method: 'dinheiro', amount: 9900 }] },
  ];
  const c = loadCash({ sales, sessions: [session] });
  return { c, session, x: c.sessionSummary(session) };
}

// The report's rows as [label, value] pairs, in order.
function rows(html) {
  return [...html.matchAll(/<div class="(?:row|total)"><span>(.*?)<\/span><span>(.*?)<\/span><\/div>/g)]
    .map((m) => [plainText(m[1]), plainText(m[2])]);
}

test('CashReportHtml: the full Z lists the drawer, the count and the difference now', () => {
  const { c, session, x } = shop({ counted: 31500, expectedAtClose: 32000, closedAt: CLOSED });
  const html = c.cashReportHtml(session, x, true, false, c.cashReportStamp(session, true, 5));
  assert.deepEqual(rows(html), [
    ['Abertura', '15/12/2026, 09:05'], ['Troco inicial', 'R$ 100,00'],
    ['Dinheiro', 'R$ 250,00'], ['PIX', 'R$ 40,00'],
    ['Suprimentos', 'R$ 50,00'], ['Sangrias', '-R$ 80,00'],
    ['Nº de vendas', '2'], ['Faturamento', 'R$ 340,00'], ['GAVETA', 'R$ 320,00'],
    ['Contado', 'R$ 315,00'], ['Diferença', '-R$ 5,00'],
  ]);
  assert.match(html, /FECHAMENTO \(Z\)<br>15\/12\/2026, 22:40/);
  assert.match(html, /VENDAS POR FORMA/);
  assert.match(html, /Caixa encerrado\./);
  assert.match(html, /<div class="store">Adega<\/div>/);
});

test('CashReportHtml: a reprinted Z is the closing as it was; a later cancellation is a note below', () => {
  const { c, session } = shop({ counted: 31500, expectedAtClose: 32000, closedAt: CLOSED });
  const unchanged = c.cashReportHtml(session, c.sessionSummary(session), true, false, CLOSED);
  assert.doesNotMatch(unchanged, /Depois do fechamento/);
  c.db.sales[0].canceled = true;
  const x = c.sessionSummary(session);
  const html = c.cashReportHtml(session, x, true, false, CLOSED);
  assert.deepEqual(rows(html).slice(-3), [['GAVETA', 'R$ 320,00'], ['Contado', 'R$ 315,00'], ['Diferença', '-R$ 5,00']]);
  const later = x.expected - 32000;
  assert.ok(later < 0);
  const sp = (s) => s.replace(/\u00a0/g, ' ');
  assert.ok(sp(plainText(html)).includes('Depois do fechamento, cancelamentos e devoluções de vendas desta sessão ' +
    `mudaram a gaveta em ${sp(c.signedBrl(later))}. Os valores acima são os do fechamento.`), plainText(html));
  assert.equal(session.expectedAtClose, 32000);
});

test('CashReportHtml: the blind layout shows no expected cash, in X or Z', () => {
  const cases = [
    [true, { counted: 31500, closedAt: CLOSED }, [['Abertura', '15/12/2026, 09:05'], ['Nº de vendas', '2'],
      ['Faturamento', 'R$ 340,00'], ['Contado', 'R$ 315,00']]],
    [false, {}, [['Abertura', '15/12/2026, 09:05'], ['Nº de vendas', '2'], ['Faturamento', 'R$ 340,00']]],
  ];
  for (const [isZ, extra, want] of cases) {
    const { c, session, x } = shop(extra);
    const html = plainText(c.cashReportHtml(session, x, isZ, true, CLOSED));
    assert.deepEqual(rows(html), want, String(isZ));
    for (const hidden of ['GAVETA', 'R$ 320,00', 'Diferença', 'Troco inicial', 'Sangrias', 'Suprimentos']) {
      assert.ok(!html.includes(hidden), `${isZ}: ${hidden}`);
    }
    assert.equal(html.includes('A conferência fica com o gerente.'), isZ);
  }
});

test('CashReportHtml: an X of a session without sales, and the client-receipt rows', () => {
  const { c } = shop();
  const bare = { id: 'cx2', openedAt: OPENED, opening: 0 };
  const x = c.sessionSummary(bare);
  const html = c.cashReportHtml(bare, x, false, false, OPENED);
  assert.deepEqual(rows(html).slice(2, 3), [['--', '']]);
  assert.match(html, /Leitura parcial — caixa aberto\./);
  assert.ok(!html.includes('Receb. clientes'));
  // Receipts that sum to something in one kind show both rows.
  c.db.receipts = [{ sessionId: 'cx2', method: 'pix', amount: 1200 }];
  const withReceipts = rows(c.cashReportHtml(bare, c.sessionSummary(bare), false, false, OPENED));
  assert.deepEqual(withReceipts.filter(([l]) => l.startsWith('Receb.')),
    [['Receb. clientes (dinheiro)', 'R$ 0,00'], ['Receb. clientes (outros)', 'R$ 12,00']]);
  assert.equal(c.cashReportStamp({ closedAt: CLOSED }, false, 7), 7);
  assert.equal(c.cashReportStamp({}, true, 7), 7);
});

test('CashReportHtml: stored texts are escaped', () => {
  const { c, session, x } = shop();
  c.db.settings.storeName = '<b>Adega & Cia</b>';
  assert.match(c.cashReportHtml(session, x, false, false, OPENED), /&lt;b&gt;Adega &amp; Cia&lt;\/b&gt;/);
});

test('CashReportHtml: a session left open across business days gets a line per day', () => {
  const t = (d, h) => new Date(2026, 11, d, h).getTime();
  const session = { id: 'cx9', openedAt: t(15, 20), opening: 0, moves: [], closedAt: t(17, 9), counted: 0, expectedAtClose: 0 };
  const sales = [
    { id: 'a', sessionId: 'cx9', at: t(15, 21), total: 1000, payments: [{ method: 'pix', amount: 1000 }] },
    // Before 06:00: still the 15th.
    { id: 'b', sessionId: 'cx9', at: t(16, 2), total: 2000, payments: [{ method: 'pix', amount: 2000 }] },
    { id: 'c', sessionId: 'cx9', at: t(16, 10), total: 500, payments: [{ method: 'pix', amount: 500 }] },
    { id: 'r', sessionId: 'cx9', ret: 'c', at: t(17, 8), total: -200, payments: [{ method: 'pix', amount: -200 }] },
  ];
  const c = loadCash({ sales, sessions: [session] });
  for (const blind of [false, true]) {
    const html = c.cashReportHtml(session, c.sessionSummary(session), true, blind, session.closedAt);
    const list = rows(html);
    const at = list.findIndex((r) => r[0] === '15/12 · 2 vendas');
    assert.ok(html.includes('POR DIA DE MOVIMENTO'), String(blind));
    assert.deepEqual(list.slice(at), [['15/12 · 2 vendas', 'R$ 30,00'], ['16/12 · 1 venda', 'R$ 5,00'],
      ['17/12 · 0 vendas', '-R$ 2,00']], String(blind));
  }
  // Opened before 06:00 and read after it: two business days already.
  const early = { id: 'cx8', openedAt: t(16, 5), opening: 0, moves: [] };
  const days = c.sessionDays(early, { sales: [] }, t(16, 7)).map((d) => d.day);
  assert.deepEqual([...days], ['2026-12-15', '2026-12-16']);
});

// A Z shown again a day later carries the closing's time as its stamp and
// says when it was reprinted; the Z of the closing itself and an X say
// nothing of a reprint.
test('CashReportHtml: a Z reprinted later is stamped with its closing and says it is a reprint', () => {
  const { c, session, x } = shop({ counted: 32000, expectedAtClose: 32000, closedAt: CLOSED });
  const dayLater = CLOSED + 86400000 + 3600000;
  const head = (html) => plainText(/<div class="meta">(.*?)<\/div>/.exec(html)[1]);
  const open = { id: 'cx2', openedAt: OPENED, opening: 0, moves: [] };
  // [label, session, isZ, just closed, wanted head]
  const cases = [
    ['reprinted the next day', session, true, false, 'FECHAMENTO (Z)<br>15/12/2026, 22:40<br>Reimpressão em 16/12/2026, 23:40'],
    ['shown by its own closing', session, true, true, 'FECHAMENTO (Z)<br>15/12/2026, 22:40'],
    ['a reading of an open session', open, false, false, 'LEITURA (X)<br>16/12/2026, 23:40'],
  ];
  for (const [label, s, isZ, justClosed, want] of cases) {
    const html = c.cashReportHtml(s, x, isZ, false, c.cashReportStamp(s, isZ, dayLater),
      c.cashReprintAt(s, isZ, justClosed, dayLater));
    assert.equal(head(html), want, label);
  }
  // The drawer's bleed reads with the one minus sign of every negative amount.
  const html = c.cashReportHtml(session, x, true, false, CLOSED);
  assert.deepEqual(rows(html).find((r) => r[0] === 'Sangrias'), ['Sangrias', plainText(c.brl(-8000))]);
});
