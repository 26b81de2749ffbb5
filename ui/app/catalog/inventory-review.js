// The inventory review: the differences found, and applying them in one go.
/* global db, esc, brl, toast, openModal, closeModal, titleX, save, flushSave, audit, invReviewData, invApply,
   signedQty, stockStatHtml, stockTableHtml, renderInventory */

// What "Sistema" compares the count with.
const INV_TABS_NOTE = '<p class="note inv-tabs-note">Sistema: o estoque menos o que as comandas abertas já ' +
  'serviram (sai do estoque quando forem pagas), que é o que deve estar na prateleira.</p>';

function invReviewSummaryHtml(r) {
  const left = r.uncounted ? `<span class="warn"> · ${esc(r.uncounted)} sem contagem (não serão alterados)</span>` : '';
  return `<p class="inv-summary">${esc(r.counted)} contado(s) · ${esc(r.diffs.length)} com diferença · ` +
    `${esc(r.equal)} conferem${left}</p>` + INV_TABS_NOTE;
}

function invReviewRowHtml(d) {
  const tabs = d.held ? `<div class="muted">${esc(d.sys + d.held)} − ${esc(d.held)} em comandas</div>` : '';
  return `<tr><td>${esc(d.p.name)}</td><td class="num">${esc(d.sys)}${tabs}</td><td class="num">${esc(d.n)}</td>` +
    `<td class="num ${d.diff < 0 ? 'bad' : 'ok'}">${esc(signedQty(d.diff))}</td>` +
    `<td class="num">${esc(brl(d.value))}</td></tr>`;
}

function invReviewHtml(r) {
  const heads = '<th>Produto</th><th class="num">Sistema</th><th class="num">Contado</th>' +
    '<th class="num">Diferença</th><th class="num">Valor</th>';
  const ok = r.diffs.length ? `Aplicar ${r.diffs.length} ajuste(s)` : 'Encerrar inventário';
  return '<div class="inv-review">' + titleX('Revisar inventário') + invReviewSummaryHtml(r) +
    '<div class="cards">' + stockStatHtml('Sobras (custo)', brl(r.surplus)) +
    stockStatHtml('Faltas (custo)', brl(r.shortage), r.shortage ? 'bad' : '') + '</div>' +
    stockTableHtml(heads, r.diffs.map(invReviewRowHtml), 'Nenhuma diferença: o estoque confere com a contagem.') +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Voltar à contagem</button>' +
    `<button type="button" class="btn primary" data-ok="1">${esc(ok)}</button></div></div>`;
}

async function applyInventory(main) {
  // A second click, or a count cancelled meanwhile, finds nothing to apply.
  if (!db.inventory) return closeModal();
  const done = invApply();
  audit(done.audit);
  save();
  closeModal();
  // A refused save has said so and reloaded the stored document.
  if (!(await flushSave())) return undefined;
  toast(done.toast);
  return renderInventory(main);
}

// The review dialog of inventory "inv", drawn over screen "main".
function invReview(main, inv) {
  if (!inv) return;
  const m = openModal(invReviewHtml(invReviewData(inv)));
  m.firstElementChild.classList.add('stock-wide');
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) applyInventory(main);
  };
}
