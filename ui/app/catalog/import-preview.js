// Product import: the preview of a checked sheet and the card of the last import.
/* global esc, brl, fmtDate, cashStatHtml */

const IMPORT_MAX_ERRORS = 50;
const IMPORT_MAX_ITEMS = 30;

function importColumnsHtml(r) {
  const labels = r.columns.map((c) => c.label).join(', ') || '—';
  return r.header ? `<p>Colunas reconhecidas: ${esc(labels)}.</p>` : `<p>Sem títulos: usei a ordem do modelo antigo: ${esc(labels)}.</p>`;
}

function importErrorsHtml(errors) {
  if (errors.length === 0) return '';
  const rows = errors.slice(0, IMPORT_MAX_ERRORS).map((e) => `<tr><td>${esc(e.line)}</td><td>${esc(e.msg)}</td></tr>`).join('');
  const more = errors.length > IMPORT_MAX_ERRORS ? `<p class="muted">… e mais ${esc(errors.length - IMPORT_MAX_ERRORS)}.</p>` : '';
  return `<div class="table-wrap"><table class="tbl import-errors"><thead><tr><th>Linha</th><th>Problema</th></tr></thead><tbody>${rows}</tbody></table></div>${more}`;
}

function importWarningsHtml(warnings) {
  if (warnings.length === 0) return '';
  const rest = warnings.length > 3 ? ` (+${warnings.length - 3})` : '';
  return `<p class="import-warn">Atenção: ${esc(warnings.slice(0, 3).map((w) => w.msg).join('; ') + rest)}.</p>`;
}

function importItemRowHtml(it) {
  const p = it.product;
  const code = p.barcode ?? (it.existing ? it.existing.barcode : '') ?? '';
  const showStock = p.stock !== undefined && (it.status === 'novo' || it.updateStock);
  return `<tr><td><span class="badge${it.status === 'novo' ? ' ok' : ''}">${esc(it.status)}</span></td><td>${esc(p.name)}</td>` +
    `<td>${esc(code || '')}</td><td>${p.price !== undefined ? esc(brl(p.price)) : '—'}</td><td>${showStock ? esc(p.stock) : '—'}</td></tr>`;
}

function importItemsHtml(items) {
  if (items.length === 0) return '<p class="empty">Nada para importar.</p>';
  const more = items.length > IMPORT_MAX_ITEMS ? `<p class="muted">Mostrando ${IMPORT_MAX_ITEMS} de ${esc(items.length)}.</p>` : '';
  return '<div class="table-wrap"><table class="tbl import-items"><thead><tr><th></th><th>Produto</th><th>Código</th><th>Preço</th><th>Estoque</th></tr></thead>' +
    `<tbody>${items.slice(0, IMPORT_MAX_ITEMS).map(importItemRowHtml).join('')}</tbody></table></div>${more}` +
    `<button type="button" class="btn primary" data-action="runImport">Importar ${esc(items.length)} produto(s)</button>`;
}

// The preview of what importing "r" (a buildImport result) would do.
function importPreviewHtml(r, fileName) {
  const file = fileName ? `<p>Arquivo: <b>${esc(fileName)}</b></p>` : '';
  if (r.error) return `${file}<p class="bad import-refused">${esc(r.error)}</p>`;
  const nNew = r.items.filter((i) => i.status === 'novo').length;
  const cards = cashStatHtml('Produtos novos', nNew) +
    cashStatHtml('Produtos que já existem (serão atualizados)', r.items.length - nNew) +
    cashStatHtml('Linhas com problema (não serão importadas)', r.errors.length, r.errors.length ? 'bad' : '');
  return file + importColumnsHtml(r) +
    `<div class="cards">${cards}</div>${importErrorsHtml(r.errors)}${importWarningsHtml(r.warnings)}${importItemsHtml(r.items)}`;
}

// The card of the last import with its undo button, or ''.
function importLastHtml(rec) {
  if (!rec) return '';
  const name = rec.name ? ` (${rec.name})` : '';
  const text = `Última importação: ${fmtDate(rec.at)}${name} — ${rec.nNew} novo(s), ${rec.nUpd} atualizado(s).`;
  return `<div class="card import-last"><p>${esc(text)}</p>` +
    '<button type="button" class="btn danger" data-action="undoImport">Desfazer essa importação</button></div>';
}
