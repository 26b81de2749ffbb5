// Exported lists: CSV text (";" between cells, CR LF between rows), saved by
// the host into the exports folder, or downloaded outside the program.
/* global invoke, db, toast, fmtDate, findClient, methodName, document, Blob, URL, setTimeout, console */

// A text a spreadsheet would read as a formula (=, +, - or @ first) gets an
// apostrophe in front; numbers, money included, keep their sign. A text
// that already starts with apostrophes before such a character gets one
// more, so the import can tell the guard from an apostrophe of the name.
function csvNeedsGuard(s) {
  return /^'*[=+\-@]/.test(s) && !/^[-+]?\d+(?:[.,]\d+)?$/.test(s);
}

function csvSafeText(s) {
  return csvNeedsGuard(s) ? `'${s}` : s;
}

// The text an export cell came from: the one apostrophe the guard put in
// front taken back, any other apostrophe kept.
function csvUnguardText(s) {
  return s.startsWith("'") && csvNeedsGuard(s.slice(1)) ? s.slice(1) : s;
}

// A cell: the text of its value (nothing for a missing one), quoted only
// when it holds a double quote, a semicolon, a carriage return or a line feed.
function csvCell(v) {
  const s = v === undefined || v === null ? '' : csvSafeText(String(v));
  return /[";\r\n]/.test(s) ? `"${s.replace(/"/g, '""')}"` : s;
}

// Rows (lists of values) as CSV text; no line break after the last row.
function csv(rows) {
  return rows.map((row) => row.map(csvCell).join(';')).join('\r\n');
}

// Centavos as reais with two decimals and a point: -150 -> "-1.50".
function csvReais(cents) {
  const c = Math.round(Number(cents) || 0);
  const abs = Math.abs(c);
  return `${c < 0 ? '-' : ''}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

// Offers "text" as a download named "name" through a temporary link of
// type "type", whose address is released "releaseMs" later (at once unless told).
function downloadText(name, text, { type = 'text/csv', releaseMs = 0 } = {}) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  if (releaseMs > 0) setTimeout(() => URL.revokeObjectURL(url), releaseMs);
  else URL.revokeObjectURL(url);
}

async function saveText(name, content) {
  if (!invoke) return downloadText(name, content);
  try {
    const path = await invoke('save_text', { name: String(name), content: String(content) });
    toast(`Arquivo salvo em: ${path}`);
    return path;
  } catch (e) {
    console.error('save_text', e);
    toast('Falha ao salvar arquivo.', true);
    return null;
  }
}

function saleCsvRow(s) {
  const client = s.clientId ? findClient(s.clientId) : null;
  const units = (s.items || []).reduce((sum, it) => sum + (Number(it.qty) || 0), 0);
  const methods = (s.payments || []).map((p) => methodName(p.method)).join('+');
  return [s.number, fmtDate(s.at), client ? client.name : 'Consumidor', units,
    csvReais(s.subtotal), csvReais(s.discount), csvReais(s.fee), csvReais(s.total), methods,
    csvReais(s.service)];
}

function exportSalesCsv(sales) {
  const rows = [['Numero', 'Data', 'Cliente', 'Itens', 'Subtotal', 'Desconto', 'Taxa', 'Total',
    'Formas', 'Servico']];
  for (const s of sales) rows.push(saleCsvRow(s));
  return saveText('vendas.csv', csv(rows));
}

function exportProductsCsv() {
  const rows = [['Nome', 'Codigo', 'Categoria', 'Custo', 'Varejo', 'Atacado', 'AtacadoMin',
    'Estoque', 'EstoqueMin', 'Lote', 'Validade']];
  for (const p of db.products) {
    rows.push([p.name, p.barcode, p.category, csvReais(p.cost), csvReais(p.price),
      csvReais(p.wholesalePrice), p.wholesaleMin || 0, p.stock, p.minStock || 0, p.lot, p.expiry]);
  }
  return saveText('produtos.csv', csv(rows));
}
