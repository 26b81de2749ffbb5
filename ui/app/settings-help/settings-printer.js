// The settings screen's thermal printer and cash drawer section: the printer list and the two tests.
/* global $, esc, db, invoke, HOST, drawerPin, printThermal, escposTestPage, openDrawer, console */

function printerOptionsHtml(names, chosen) {
  return '<option value="">(padrão do sistema)</option>' + names.map((n) =>
    `<option value="${esc(n)}"${n === chosen ? ' selected' : ''}>${esc(n)}</option>`).join('');
}

function printerSectionHtml() {
  const stored = String(db.settings.thermalPrinter || '');
  const pin = drawerPin();
  // Until the list arrives the stored printer stands alone, so an early
  // "Salvar ajustes" keeps it.
  const first = stored ? [stored] : [];
  return '<h2 id="sec_printer">Impressora térmica (ESC/POS)</h2><div class="card set-card">' +
    `<label for="s_printer">Impressora<select id="s_printer">${printerOptionsHtml(first, stored)}</select></label>` +
    '<div class="set-buttons"><button type="button" class="btn" data-action="reloadPrinters">Recarregar impressoras' +
    '</button><button type="button" class="btn" data-action="testPrint">Testar impressão</button></div>' +
    '<p class="muted">Escolha a impressora térmica (58/80mm). O cupom é enviado em texto ESC/POS.</p>' +
    '<div id="sec_drawer">' +
    '<label class="set-check" for="s_drawer_auto"><input type="checkbox" id="s_drawer_auto"' +
    `${db.settings.drawerAuto === true ? ' checked' : ''}><span>Abrir a gaveta ao concluir venda em dinheiro</span>` +
    '</label><label for="s_drawer_pin">Pino da gaveta<select id="s_drawer_pin">' +
    `<option value="0"${pin === 0 ? ' selected' : ''}>Pino 2 (padrão)</option>` +
    `<option value="1"${pin === 1 ? ' selected' : ''}>Pino 5 (se a gaveta não abrir no padrão)</option>` +
    '</select></label><div class="set-buttons"><button type="button" class="btn" data-action="testDrawer">' +
    'Testar gaveta</button></div><p class="muted">A gaveta (RJ11) liga na porta da impressora, não na tomada. ' +
    'Só abre em venda com dinheiro e só com a impressora escolhida acima. Pix e cartão não abrem.</p></div></div>';
}

// Rebuilds the printer choice from the host's list; a failed query gives
// an empty list, so only the system default is offered.
async function fillPrinters() {
  if (!$('#s_printer') || !HOST) return;
  let names = [];
  try {
    const answer = await invoke('list_printers', {});
    names = Array.isArray(answer) ? answer.filter((n) => typeof n === 'string') : [];
  } catch (e) {
    console.error('list_printers', e);
  }
  const sel = $('#s_printer');
  if (sel) sel.innerHTML = printerOptionsHtml(names, String(db.settings.thermalPrinter || ''));
}

// Pulses the pin chosen on screen, saved or not; the stored pin is put
// back afterwards, also when the pulse fails.
async function testDrawer() {
  const sel = $('#s_drawer_pin');
  const s = db.settings;
  const had = Object.prototype.hasOwnProperty.call(s, 'drawerPin');
  const stored = s.drawerPin;
  s.drawerPin = sel && sel.value === '1' ? 1 : 0;
  try {
    await openDrawer('test');
  } finally {
    if (had) s.drawerPin = stored;
    else delete s.drawerPin;
  }
}

const PRINTER_ACTIONS = {
  reloadPrinters: () => fillPrinters(),
  testPrint: () => printThermal(escposTestPage()),
  testDrawer: () => testDrawer(),
};
