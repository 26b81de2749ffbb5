// Thermal receipts and reports as ESC/POS bytes (code page 850), sent raw
// through the host, and the cash-drawer pulse. Every text that comes from
// data goes through stripControls: a control character in a name would
// reach the printer as a command (open the drawer, cut the paper).
/* global invoke, db, toast, brl, fmtDate, methodName, isRet, retGross, blindClose, audit, stripControls,
   errText, console, textLength, cutText, reportDrawer, sessionDays, sessionDayLabel, cashReportStamp, reprintLine,
   signedBrl, deliveryZoneShown */

const POS_W = 32;
const POS_SEP = '-'.repeat(POS_W) + '\n';
const ESC_INIT = '\x1b@';
const ESC_CP850 = '\x1bt\x02';
const ESC_CENTER = '\x1ba\x01';
const ESC_LEFT = '\x1ba\x00';
const ESC_BIG = '\x1b!\x30';
const ESC_NORMAL = '\x1b!\x00';
const ESC_BOLD = '\x1bE\x01';
const ESC_BOLD_OFF = '\x1bE\x00';
const ESC_CUT = '\x1dV\x00';

// The upper half of code page 850, bytes 0x80 to 0xFF in order.
const CP850_HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜø£Ø×ƒáíóúñÑªº¿®¬½¼¡«»░▒▓│┤ÁÂÀ©╣║╗╝¢¥┐' +
  '└┴┬├─┼ãÃ╚╔╩╦╠═╬¤ðÐÊËÈıÍÎÏ┘┌█▄¦Ì▀ÓßÔÒõÕµþÞÚÛÙýÝ¯´\u00ad±‗¾¶§÷¸°¨·¹³²■\u00a0';
const CP850_BYTE = new Map([...CP850_HIGH].map((ch, i) => [ch, 0x80 + i]));

// One line of POS_W columns: the left text cut and padded, a blank, the
// right text. A right text of 31 characters or more leaves no left column.
function posRow(left, right) {
  const l = stripControls(left);
  const r = stripControls(right);
  const width = Math.max(0, POS_W - textLength(r) - 1);
  const cut = cutText(l, width);
  return cut + ' '.repeat(width - textLength(cut)) + ' ' + r + '\n';
}

// Typographic characters that code page 850 lacks, as their plain forms:
// dashes, ellipsis, curly quotes, bullets and the odd blanks; zero-width
// characters print nothing.
const CP850_PLAIN = [
  [/[\u2010-\u2015\u2212]/g, '-'], [/\u2026/g, '...'], [/[\u2018\u2019\u201a\u201b\u2032]/g, "'"],
  [/[\u201c\u201d\u201e\u201f\u2033]/g, '"'], [/[\u2022\u2023\u2043\u25e6\u2219]/g, '*'],
  [/[\u2000-\u200a\u202f\u205f]/g, ' '], [/[\u200b-\u200d\u2060\ufeff]/g, ''],
];

// Text as code page 850 bytes. Composed first (NFC): a letter followed by a
// combining accent, as some programs paste it, is one letter of the table.
function encodeCp850(text) {
  const out = [];
  let plainText = String(text).normalize('NFC');
  for (const [re, to] of CP850_PLAIN) plainText = plainText.replace(re, to);
  for (const ch of plainText) {
    const cp = ch.codePointAt(0);
    if (cp < 128) {
      out.push(cp);
    } else if (CP850_BYTE.has(ch)) {
      out.push(CP850_BYTE.get(ch));
    } else {
      const plain = ch.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
      out.push(plain.length === 1 && plain.charCodeAt(0) < 128 ? plain.charCodeAt(0) : 63);
    }
  }
  return out;
}

function pad4(n) {
  return String(n ?? '').padStart(4, '0');
}

// The store name on one line: double size when it fits the 16 columns a
// 58 mm roll has at double width, else normal size, cut to the line.
function storeNameLine() {
  const name = stripControls(db.settings.storeName || '').normalize('NFC');
  if (textLength(name) <= POS_W / 2) return ESC_BIG + name + '\n' + ESC_NORMAL;
  return cutText(name, POS_W) + '\n';
}

function receiptHeader() {
  return ESC_INIT + ESC_CENTER + storeNameLine();
}

function escposItems(sale) {
  let t = '';
  for (const it of sale.items || []) {
    t += stripControls(it.name) + (it.free ? ' (gratis)' : '') + '\n';
    t += posRow(`${it.qty} x ${brl(it.price)}`, brl(it.qty * it.price));
  }
  return t;
}

function escposTotals(sale) {
  const ret = isRet(sale);
  const lines = retGross(sale);
  let t = POS_SEP + posRow('Subtotal', brl(ret ? lines : sale.subtotal));
  if (ret && sale.total > lines) t += posRow('Desc. proporcional', '+' + brl(sale.total - lines));
  if (sale.discount > 0) t += posRow('Desconto', '-' + brl(sale.discount));
  if (sale.fee > 0) t += posRow('Taxa de entrega', brl(sale.fee));
  if (sale.service > 0) {
    t += posRow('Taxa de servico' + (sale.servicePct ? ` ${sale.servicePct}%` : ''), brl(sale.service));
  }
  t += ESC_BOLD + posRow('TOTAL', brl(sale.total)) + ESC_BOLD_OFF;
  for (const p of sale.payments || []) {
    const n = Number(p.installments) || 1;
    t += posRow(methodName(p.method) + (n > 1 ? ` ${n}x` : ''), brl(p.amount));
  }
  if (sale.change > 0) t += posRow('Troco', brl(sale.change));
  if (sale.exch && sale.exch.back > 0) t += posRow('Devolvido em dinheiro', brl(sale.exch.back));
  return t;
}

function escposDelivery(d) {
  if (!d) return '';
  const zone = deliveryZoneShown(d);
  let t = '\nEndereco:\n' + stripControls(d.address) + (zone ? ' - ' + stripControls(zone) : '') + '\n';
  if (d.deliverer) t += 'Entregador: ' + stripControls(d.deliverer) + '\n';
  if (d.cod) t += 'Pagamento na entrega\n';
  return t;
}

// The text of a sale or return receipt.
function escposSale(sale) {
  const ret = isRet(sale);
  let t = receiptHeader();
  t += (ret ? `DEVOLUCAO nº ${pad4(sale.number)} (venda ${pad4(sale.ret.ofNumber)})`
    : `Venda nº ${pad4(sale.number)}`) + '\n';
  t += fmtDate(sale.at) + '\n';
  if (sale.table) t += `Mesa ${stripControls(sale.table)}\n`;
  t += ESC_LEFT + POS_SEP + escposItems(sale) + escposTotals(sale) + escposDelivery(sale.delivery);
  t += '\n' + ESC_CENTER + (ret ? 'Devolucao registrada.' : 'Obrigado pela preferencia.') + '\n';
  if (sale.canceled) t += '*** CANCELADA ***\n';
  return t + '\n\n\n' + ESC_CUT;
}

// The printer test page (menu and settings screen).
function escposTestPage() {
  return ESC_INIT + ESC_CENTER + storeNameLine() + 'TESTE DE IMPRESSAO\n\n\n' + ESC_CUT;
}

// The text of a report X (reading) or Z (closing) of "session".
function escposCash(session, summary, isZ, reprintAt = null) {
  const blind = blindClose();
  const stamp = cashReportStamp(session, isZ, Date.now());
  let t = receiptHeader() + (isZ ? 'FECHAMENTO (Z)' : 'LEITURA (X)') + '\n' + fmtDate(stamp) + '\n' +
    (reprintAt === null ? '' : reprintLine(reprintAt) + '\n') + ESC_LEFT + POS_SEP;
  if (!blind) {
    t += posRow('Troco inicial', brl(session.opening));
    for (const [m, v] of Object.entries(summary.byMethod)) t += posRow('Venda ' + methodName(m), brl(v));
    if (summary.receiptsCash !== 0 || summary.receiptsOther !== 0) {
      t += posRow('Receb. clientes $', brl(summary.receiptsCash));
      t += posRow('Receb. clientes out', brl(summary.receiptsOther));
    }
    t += POS_SEP + 'MOVIMENTOS DA GAVETA\n' +
      posRow('Suprimentos', brl(summary.supply)) + posRow('Sangrias', brl(-summary.bleed)) + POS_SEP;
  }
  const drawer = reportDrawer(session, summary);
  t += posRow('N vendas', summary.nSales) + posRow('Faturamento', brl(summary.revenue));
  if (!blind) t += ESC_BOLD + posRow('GAVETA', brl(drawer.expected)) + ESC_BOLD_OFF;
  if (isZ && typeof session.counted === 'number') {
    t += posRow('Contado', brl(session.counted));
    if (!blind) t += posRow('Diferenca', signedBrl(drawer.diff));
  }
  if (isZ && !blind && drawer.later !== 0) {
    t += 'Depois do fechamento, cancelamentos e\ndevolucoes mudaram a gaveta em ' + signedBrl(drawer.later) + '.\n';
  }
  const days = sessionDays(session, summary, stamp);
  if (days.length > 1) {
    t += POS_SEP + 'POR DIA DE MOVIMENTO\n' + days.map((d) => posRow(sessionDayLabel(d), brl(d.revenue))).join('');
  }
  return t + '\n\n\n' + ESC_CUT;
}

function thermalPrinterArg() {
  return db.settings.thermalPrinter ? String(db.settings.thermalPrinter) : null;
}

// Sends "text" to the thermal printer in code page 850. Never throws;
// resolves true once the printer has taken the job; a failure is shown
// with the host's reason.
async function printThermal(text) {
  if (!invoke) {
    toast('Impressão térmica disponível apenas no app.', true);
    return false;
  }
  try {
    const s = String(text);
    const withTable = s.startsWith(ESC_INIT) ? ESC_INIT + ESC_CP850 + s.slice(ESC_INIT.length)
      : ESC_CP850 + s;
    await invoke('print_raw', { printer: thermalPrinterArg(), data: encodeCp850(withTable) });
    toast('Enviado para a impressora.');
    return true;
  } catch (e) {
    console.error('print_raw', errText(e));
    toast('Falha na impressão: ' + errText(e), true);
    return false;
  }
}

// The start of the host's failure for a job the print system took and then
// stopped answering about: it may have printed, and it is cancelled as soon
// as the print system answers again.
const PRINT_UNCONFIRMED = 'Sem confirmação da impressora';

// How a pulse that may have reached the printer is recorded, per reason: a
// drawer that may have opened is an opening.
const DRAWER_UNCONFIRMED_AUDIT = {
  manual: 'Abriu a gaveta sem venda',
  auto: 'Abriu a gaveta após a venda (sem confirmação da impressora)',
  test: 'Abriu a gaveta no teste (sem confirmação da impressora)',
};

// 1 selects drawer pin 5, anything else pin 2.
function drawerPin() {
  return Number(db.settings.drawerPin) === 1 ? 1 : 0;
}

// ESC p m: on 100 ms, off 500 ms, in the printer's 2 ms units.
function drawerBytes() {
  return [0x1b, 0x70, drawerPin(), 0x32, 0xfa];
}

// Sends raw bytes as they are; throws on failure. The host answers once the
// printer has taken them, and cancels a pulse it did not take in time, so
// a drawer never opens later on its own.
async function drawerSend(bytes) {
  if (!invoke) throw new Error('Abrir a gaveta só funciona no aplicativo, com a impressora ligada.');
  await invoke('print_raw', { printer: thermalPrinterArg(), data: bytes });
}

// Opens the drawer; "why" is "auto" (after a sale), "manual" or "test".
// A failed pulse never undoes anything; resolves true or false. A pulse
// the printer may have had is recorded as an opening.
async function openDrawer(why) {
  try {
    await drawerSend(drawerBytes());
  } catch (e) {
    if (errText(e).startsWith(PRINT_UNCONFIRMED)) {
      audit(DRAWER_UNCONFIRMED_AUDIT[why] || DRAWER_UNCONFIRMED_AUDIT.manual);
      toast('A gaveta pode ter aberto: o serviço de impressão parou de responder. A abertura ficou registrada.', true);
    } else if (why === 'auto') {
      toast('Venda concluída, mas a gaveta não abriu. Verifique a impressora e o cabo.', true);
    } else {
      toast(e instanceof Error ? e.message : 'Não consegui abrir a gaveta: ' + errText(e), true);
    }
    return false;
  }
  if (why === 'manual') audit('Abriu a gaveta sem venda');
  if (why === 'test') toast('Comando enviado: a gaveta deve abrir agora.');
  return true;
}
