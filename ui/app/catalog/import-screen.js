// The "Importar produtos" screen: choose or paste a sheet, check it, import it, undo the last import.
/* global HOST, saveText, downloadText, db, $, esc, fmtDate, toast, confirmBox, onAction, save, audit, go, view, CsvImport,
   importPreviewHtml, importLastHtml, applyImport, importUndoBlock, revertImport, chosenFile, readChosenFile */

// What the screen keeps while the page lives: the chosen file's rows and
// name, the stock option, and the last checked result.
const importState = { rows: null, name: '', updateStock: false, result: null };

function importIntroHtml() {
  return '<p>Escolha a planilha do Excel (.xlsx) ou um arquivo CSV, ou cole as linhas copiadas do Excel. ' +
    'A primeira linha deve ter os nomes das colunas (nome, codigo, categoria, marca, custo, varejo, atacado, estoque…). ' +
    'Só nome e preço de venda são obrigatórios.</p>' +
    '<div class="import-pick"><input type="file" id="imp_file" accept=".xlsx,.csv,.txt,text/csv">' +
    '<button type="button" class="btn" data-action="template">Baixar modelo (CSV)</button></div>' +
    '<textarea id="imp_text" rows="6" placeholder="Ou cole aqui as linhas copiadas do Excel (com a linha dos títulos)"></textarea>' +
    `<label class="import-opt"><input type="checkbox" id="imp_stock"${importState.updateStock ? ' checked' : ''}> ` +
    'Também atualizar o estoque dos produtos que já existem (por padrão o estoque deles é mantido)</label>' +
    '<div><button type="button" class="btn primary" data-action="check">Conferir</button></div>';
}

// The rows of a sheet's bytes: a workbook by its name or its "PK" start, else delimited text.
function importSheetRows(name, bytes) {
  const isXlsx = /\.xlsx$/i.test(name) || (bytes[0] === 0x50 && bytes[1] === 0x4b);
  return isXlsx ? CsvImport.readXlsx(bytes) : CsvImport.parseDelimited(CsvImport.decodeText(bytes));
}

// Reads a chosen file into rows; a failure forgets them and says why.
async function importReadFile(file) {
  importState.rows = null;
  importState.name = '';
  importState.result = null;
  const rows = await readChosenFile(file, { failed: (why) => 'Não consegui ler o arquivo: ' + why,
    decode: (bytes) => importSheetRows(file.name, bytes) });
  if (!rows) {
    $('#imp_preview').innerHTML = '';
    return;
  }
  importState.rows = rows;
  importState.name = file.name;
  $('#imp_text').value = '';
  importCheck();
}

// Checks the chosen file or the pasted rows and shows the preview.
function importCheck() {
  const text = $('#imp_text').value.trim();
  const rows = importState.rows || (text ? CsvImport.parseDelimited(text) : []);
  importState.result = null;
  if (rows.length === 0) {
    $('#imp_preview').innerHTML = '';
    toast('Escolha um arquivo ou cole as linhas da planilha.', true);
    return;
  }
  importState.updateStock = $('#imp_stock').checked;
  const r = CsvImport.buildImport(rows, db.products, { updateStock: importState.updateStock });
  importState.result = { rows, r, name: importState.rows ? importState.name : '' };
  $('#imp_preview').innerHTML = importPreviewHtml(r, importState.result.name);
}

// The rows are checked again over the products as they are now, so a
// document reloaded since the preview is never written through stale records.
function importRun() {
  const checked = importState.result;
  if (!checked) return;
  const r = CsvImport.buildImport(checked.rows, db.products, { updateStock: importState.updateStock });
  if (r.items.length === 0) return;
  const rec = applyImport(r, checked.name);
  audit(`Importou produtos: ${rec.nNew} novo(s), ${rec.nUpd} atualizado(s), ${r.errors.length} linha(s) ignorada(s)`);
  importState.rows = null;
  importState.name = '';
  importState.result = null;
  save();
  go('products');
  toast(`Importado: ${rec.nNew} novo(s), ${rec.nUpd} atualizado(s).`);
}

// Undoes the last import while no sale has happened since; the checks are
// made again after the question, as the document may have changed meanwhile.
async function undoLastImport() {
  const rec = db.lastImport;
  const block = importUndoBlock(rec);
  if (block === 'none') return;
  if (block) { toast(block, true); return; }
  const when = fmtDate(rec.at);
  const ok = await confirmBox(`Desfazer a importação de ${when}? Os ${(rec.created || []).length} produto(s) novo(s) serão apagados ` +
    `e os ${(rec.updated || []).length} atualizado(s) voltam ao que eram.`, 'Desfazer');
  const now = db.lastImport;
  if (!ok || !now || now.at !== rec.at) return;
  const late = importUndoBlock(now);
  if (late) { toast(late, true); return; }
  revertImport(now);
  audit(`Desfez a importação de produtos de ${when}`);
  save();
  if (view === 'import') go('import');
  toast('Importação desfeita.');
}

// The desktop window refuses to navigate to a download link, so with the
// host the template goes into the exports folder like every other file.
function importTemplate() {
  if (HOST) {
    saveText('modelo-produtos.csv', CsvImport.templateCsv());
    return;
  }
  downloadText('modelo-produtos.csv', CsvImport.templateCsv(), { type: 'text/csv;charset=utf-8', releaseMs: 2000 });
}

// Draws the import screen into "main".
// Undoing the last import needs to know whether a sale came after it: a
// sale held after it tells at once, else the sales from it on.
function importHistoryParts() {
  const rec = db.lastImport;
  const at = rec ? Number(rec.at) : NaN;
  if (!Number.isFinite(at) || (db.sales || []).some((s) => Number(s.at) > at)) return [];
  return [{ list: 'sales', from: at }, { list: 'stockMoves', from: at }];
}

function renderImport(main) {
  importState.result = null;
  main.innerHTML = '<section class="import-screen"><div class="page-head"><h1>Importar produtos</h1></div>' +
    `${importLastHtml(db.lastImport)}<div class="card import-form">${importIntroHtml()}</div>` +
    '<div id="imp_preview" class="import-preview"></div></section>';
  const root = main.firstElementChild;
  if (importState.name) root.querySelector('.import-pick').insertAdjacentHTML('beforeend', `<span class="muted">${esc(importState.name)}</span>`);
  onAction(root, 'click', {
    template: importTemplate,
    check: importCheck,
    runImport: importRun,
    undoImport: undoLastImport,
  });
  $('#imp_file').addEventListener('change', (ev) => {
    const f = chosenFile(ev.target);
    if (f) importReadFile(f);
  });
  $('#imp_text').addEventListener('input', () => { importState.rows = null; importState.name = ''; });
  $('#imp_stock').addEventListener('change', (ev) => {
    importState.updateStock = ev.target.checked;
    if (importState.result) importCheck();
  });
}
