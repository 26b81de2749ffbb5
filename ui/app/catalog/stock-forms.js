// The stock dialogs of one product: entry (with an optional bill), count and loss.
/* global $, db, esc, supplierOptionsHtml, toast, openModal, closeModal, titleX, save, audit, go, view, canAct, isKit,
   inputMoney, parseMoney, packSizeOf, entryQty, dueAfter, applyStockEntry,
   applyStockCount, applyStockLoss, Date, marginAlert, marginToast, tabsHeldUnits */

const ENTRY_DUE_DAYS = 7;

function stockFieldHtml(id, label, attrs = '') {
  return `<label for="${id}">${esc(label)}<input id="${id}"${attrs}></label>`;
}

function stockFormHtml(id, title, note, fields, okLabel) {
  return titleX(title) + `<p class="note">${esc(note)}</p>` +
    `<form id="${id}" class="stock-form form-grid" autocomplete="off" novalidate>${fields}` +
    '<div class="modal-actions full"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    `<button type="submit" class="btn primary">${esc(okLabel)}</button></div></form>`;
}

// Opens dialog "html" and runs "submit(form)" on its button or Enter.
function openStockForm(html, formId, submit) {
  const m = openModal(html);
  const form = $(`#${formId}`, m);
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    submit(form);
  });
  return form;
}

function entryFieldsHtml(p) {
  const pack = packSizeOf(p);
  const costHint = canAct('custo') ? inputMoney(Number(p.cost) || 0) : '';
  return stockFieldHtml('se_qty', 'Quantidade (unidades)', ' type="number" min="1" step="1" inputmode="numeric"') +
    stockFieldHtml('se_cost', 'Novo custo unitário (opcional)', ` data-money inputmode="numeric" placeholder="${esc(costHint)}"`) +
    (pack > 1 ? stockFieldHtml('se_boxes', 'Ou em caixas', ' type="number" min="1" step="1" placeholder="nº de caixas"') : '') +
    stockFieldHtml('se_lot', 'Lote', ` value="${esc(p.lot || '')}" data-max="40"`) +
    stockFieldHtml('se_expiry', 'Validade', ` type="date" value="${esc(p.expiry || '')}"`) +
    `<label for="se_supplier">Fornecedor<select id="se_supplier">${supplierOptionsHtml(db.suppliers)}</select></label>` +
    '<label for="se_bill">Gerar conta a pagar?<select id="se_bill"><option value="0">Não</option>' +
    '<option value="1">Sim</option></select></label>' +
    stockFieldHtml('se_due', 'Vencimento', ` type="date" value="${esc(dueAfter(Date.now(), ENTRY_DUE_DAYS))}"`);
}

function readEntryForm(form, p) {
  const get = (id) => $(`#${id}`, form);
  return {
    qty: entryQty(p, get('se_qty').value, get('se_boxes') ? get('se_boxes').value : ''),
    cost: parseMoney(get('se_cost').value),
    lot: get('se_lot').value.trim(),
    expiry: get('se_expiry').value.trim(),
    supplierId: get('se_supplier').value,
    bill: get('se_bill').value === '1',
    due: get('se_due').value,
  };
}

// The margin check of a new cost, when the operator may see margins.
function entryMarginAlert(p, cost) {
  if (!canAct('custo') || !(cost > 0) || isKit(p)) return null;
  return marginAlert(p, cost, Number(p.price) || 0);
}

function saveStockEntry(form, p) {
  const e = readEntryForm(form, p);
  if (e.qty === 0) {
    $('#se_qty', form).focus();
    return toast('Informe a quantidade.', true);
  }
  const alert = entryMarginAlert(p, e.cost);
  const done = applyStockEntry(db, p, e);
  audit(done.audit);
  save();
  closeModal();
  go(view);
  toast(done.toast);
  if (alert) marginToast(p, alert);
}

// The entry dialog of product "p".
function stockEntryForm(p) {
  if (!p) return;
  const pack = packSizeOf(p);
  const note = `Estoque atual: ${Number(p.stock) || 0}` + (pack > 1 ? ` · 1 caixa = ${pack} un.` : '');
  openStockForm(stockFormHtml('stock_entry', `Entrada de estoque — ${p.name}`, note, entryFieldsHtml(p),
    'Registrar entrada'), 'stock_entry', (form) => saveStockEntry(form, p));
}

// Ends a count or a loss: audit, save, close and back to the stock screen.
function finishStockForm(done) {
  audit(done.audit);
  save();
  closeModal();
  go('stock');
  toast(done.toast);
}

// The single count dialog of product "p".
function stockAdjustForm(p) {
  if (!p) return;
  const stock = Number(p.stock) || 0;
  const held = tabsHeldUnits().get(p.id) || 0;
  const shelf = stock - held;
  const fields = stockFieldHtml('sa_count', 'Quantidade contada', ` type="number" min="0" step="1" value="${esc(shelf)}"`) +
    stockFieldHtml('sa_note', 'Observação', ' placeholder="Inventário, correção…"');
  const sys = held ? `Estoque no sistema: ${stock}, dos quais ${held} em comandas abertas (saem quando forem pagas): ` +
    `na prateleira devem estar ${shelf}` : `Estoque no sistema: ${stock}`;
  openStockForm(stockFormHtml('stock_adjust', `Contagem — ${p.name}`, sys, fields,
    'Ajustar estoque'), 'stock_adjust', (form) => {
    const done = applyStockCount(p, $('#sa_count', form).value, $('#sa_note', form).value, tabsHeldUnits());
    if (!done) return toast('Sem diferença a ajustar.');
    return finishStockForm(done);
  });
}

// The loss dialog of product "p".
function stockLossForm(p) {
  if (!p) return;
  const fields = stockFieldHtml('sl_qty', 'Quantidade', ' type="number" min="1" step="1" value="1"') +
    stockFieldHtml('sl_reason', 'Motivo', ' placeholder="Quebra, vencimento…"');
  openStockForm(stockFormHtml('stock_loss', `Perda / avaria — ${p.name}`, `Estoque atual: ${Number(p.stock) || 0}`,
    fields, 'Registrar perda'), 'stock_loss', (form) => {
    const done = applyStockLoss(p, $('#sl_qty', form).value, $('#sl_reason', form).value);
    if (!done) {
      $('#sl_qty', form).focus();
      return toast('Informe a quantidade.', true);
    }
    return finishStockForm(done);
  });
}
