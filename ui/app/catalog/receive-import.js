// The purchase invoice's review dialog and picking its XML file.
/* global db, $, esc, brl, fmtDate, toast, openModal, closeModal, titleX, confirmBox, save, audit, go, inputMoney,
   parseMoney, isKit, findProduct, productPickHtml, billDueText, matchNfeItem, nfeSupplierOf,
   nfePriorImport, parseNfe, applyNfe, nfeLinesProblem, NFE_NEW_PRODUCT, readChosenFile,
   chooseFile, marginAlert, marginDialog, nfeDecode */

const NFE_MAX_BYTES = 5 * 1024 * 1024;
const NFE_QTY_FORMAT = new Intl.NumberFormat('pt-BR', { maximumFractionDigits: 4 });

function nfeHeadLine(inv) {
  return `NF-e ${inv.number}` + (inv.serie ? `/${inv.serie}` : '') +
    ` · ${inv.supplier.name || 'fornecedor'}` + (inv.supplier.doc ? ` · ${inv.supplier.doc}` : '') +
    (inv.emittedAt ? ` · emitida em ${billDueText(inv.emittedAt)}` : '') + ` · total ${brl(inv.total)}`;
}

function nfeSupplierLineHtml(inv) {
  const known = nfeSupplierOf(db.suppliers, inv.supplier.doc);
  const who = known ? `<b>${esc(known.name)}</b> (cadastrado)` : `<b>${esc(inv.supplier.name)}</b> (será cadastrado)`;
  return `<p>Fornecedor: ${who}. Confira cada item: quantidade em unidades e custo por unidade.</p>`;
}

// The item's product, searched as it is typed (a list of every product per
// item would take seconds to draw in a large catalogue).
function nfeChoiceHtml(i, chosen) {
  return productPickHtml({ attrs: `data-line="${esc(i)}" data-field="choice"`, none: '— escolher produto —', chosen,
    extras: [{ value: NFE_NEW_PRODUCT, label: '+ Criar produto novo' }] });
}

// What the unit cost holds beyond the item's net price ("" when nothing).
function nfeChargesText(item) {
  const charges = item.charges || [];
  return charges.length ? ` · no custo: ${charges.map((c) => `${c.label} ${brl(c.cents)}`).join(' + ')}` : '';
}

function nfeItemRowHtml(item, i, doc) {
  const match = matchNfeItem(item, doc);
  const chosen = match ? match.id : NFE_NEW_PRODUCT;
  const info = `cód. ${item.cProd}` + (item.ean ? ` · ${item.ean}` : '') + ` · ${NFE_QTY_FORMAT.format(item.qCom)} ${item.uCom}` +
    nfeChargesText(item);
  const frac = (item.fractional ? '<span class="warn"> · quantidade fracionada: confira</span>' : '') +
    (item.ean && !item.eanOk ? '<span class="warn"> · código de barras com dígito verificador errado: ' +
      'não será gravado</span>' : '');
  const hidePrice = chosen === NFE_NEW_PRODUCT ? '' : ' hidden';
  return `<tr data-row="${esc(i)}"><td>${esc(item.name)}<div class="muted">${esc(info)}${frac}</div></td>` +
    `<td>${nfeChoiceHtml(i, chosen)}<label class="nfe-price${hidePrice}">Preço de venda ` +
    `<input data-field="price" data-money inputmode="numeric" value="${esc(inputMoney(Math.round(item.cost * 1.5)))}"></label></td>` +
    `<td><input type="number" min="1" step="1" data-field="qty" title="Quantidade em unidades" value="${esc(item.qty)}"></td>` +
    `<td><input data-field="cost" data-money inputmode="numeric" title="Custo unitário" value="${esc(inputMoney(item.cost))}"></td></tr>`;
}

function nfeBillsLabel(inv) {
  if (inv.dups.length === 0) return ` (uma conta de ${brl(inv.total)}, vence em 7 dias)`;
  return ` (${inv.dups.length} parcela(s): ${inv.dups.map((d) => brl(d.amount)).join(' + ')})`;
}

function nfeReviewHtml(inv) {
  const prior = nfePriorImport(inv.chave);
  const rows = inv.items.map((it, i) => nfeItemRowHtml(it, i, inv.supplier.doc)).join('');
  return titleX('Importar nota de compra') + `<p class="nfe-head">${esc(nfeHeadLine(inv))}</p>` +
    (prior ? `<p class="bad nfe-prior">Esta nota já foi importada em ${esc(fmtDate(prior.at))}. Importar de novo soma o estoque outra vez.</p>` : '') +
    nfeSupplierLineHtml(inv) +
    '<div class="table-wrap"><table class="tbl nfe-items"><thead><tr><th>Item da nota</th><th>Produto</th>' +
    `<th class="num">Qtd (un.)</th><th class="num">Custo un.</th></tr></thead><tbody>${rows}</tbody></table></div>` +
    `<label class="check"><input type="checkbox" id="nfe_bills"${inv.dups.length ? ' checked' : ''}> Gerar contas a pagar` +
    `${esc(nfeBillsLabel(inv))}</label>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    `<button type="button" class="btn primary" data-import="1">Importar ${esc(inv.items.length)} item(ns)</button></div>`;
}

// The reviewed lines, one per invoice item: {choice, qty (as typed), cost, price}.
function nfeReadLines(m) {
  return Array.from(m.querySelectorAll('tr[data-row]')).map((tr) => {
    const f = (name) => tr.querySelector(`[data-field="${name}"]`).value;
    return { choice: f('choice'), qty: f('qty'), cost: parseMoney(f('cost')), price: parseMoney(f('price')) };
  });
}

// The margin warnings of the lines: [{name, alert, setPrice}].
function nfeMarginItems(inv, lines) {
  const out = [];
  lines.forEach((l, i) => {
    const p = l.choice === NFE_NEW_PRODUCT ? null : findProduct(l.choice);
    if ((!p && l.choice !== NFE_NEW_PRODUCT) || isKit(p)) return;
    const alert = marginAlert(p, l.cost, p ? Number(p.price) || 0 : l.price);
    if (!alert) return;
    const setPrice = p ? (v) => { p.price = v; } : (v) => { l.price = v; };
    out.push({ name: p ? p.name : inv.items[i].name, alert, setPrice });
  });
  return out;
}

function nfeFinish(inv, lines, bills) {
  const done = applyNfe(db, inv, lines, bills);
  audit(done.audit);
  save();
  closeModal();
  go('stock');
  toast(done.toast);
}

async function nfeImportClick(inv, m) {
  const lines = nfeReadLines(m);
  const problem = nfeLinesProblem(lines);
  if (problem) return toast(problem, true);
  const bills = $('#nfe_bills', m).checked;
  if (nfePriorImport(inv.chave) &&
      !(await confirmBox('Esta nota já foi importada. Importar de novo soma o estoque outra vez. Continuar?', 'Importar de novo'))) return;
  const alerts = nfeMarginItems(inv, lines);
  if (alerts.length) return marginDialog(alerts, () => nfeFinish(inv, lines, bills), () => openNfeImport(inv));
  return nfeFinish(inv, lines, bills);
}

// The review dialog of parsed invoice "inv".
function openNfeImport(inv) {
  const m = openModal(nfeReviewHtml(inv));
  m.firstElementChild.classList.add('nfe-box');
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-import]')) nfeImportClick(inv, m);
  };
  m.onchange = (ev) => {
    const sel = ev.target.closest('[data-field="choice"]');
    if (sel) sel.closest('tr').querySelector('.nfe-price').classList.toggle('hidden', sel.value !== NFE_NEW_PRODUCT);
  };
}

// Reads file "file" and opens its review; refusals and failures as error
// toasts (one too big for a note at once, before any reading).
async function openNfeFile(file) {
  if (!file) return;
  const bytes = await readChosenFile(file, { maxBytes: NFE_MAX_BYTES,
    tooBig: 'Arquivo grande demais para uma nota (limite 5 MB).', failed: () => 'Não foi possível ler o arquivo.' });
  if (!bytes) return;
  const read = nfeDecode(bytes);
  if (read.error) return toast(read.error, true);
  const inv = parseNfe(read.text);
  if (inv.error) return toast(inv.error, true);
  return openNfeImport(inv);
}

// Lets the user pick the invoice's XML file and opens its review.
function pickNfeFile() {
  chooseFile('.xml,text/xml,application/xml', openNfeFile);
}
