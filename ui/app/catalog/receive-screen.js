// The purchase receiving screen: goods typed line by line, or read from the supplier's invoice XML.
/* global $, db, esc, brl, productPickHtml, toast, closeModal, save, audit, go, onAction, parseMoney, isKit,
   supplierOptionsHtml, dueAfter, receiveTotal, receiveLines, applyReceive, pickNfeFile, RECEIVE_DUE_DAYS,
   marginAlert, marginDialog, setReadTaker, readRefusal, productByCode */

const RECEIVE_START_ROWS = 2;

// One typed line; its product is searched as it is typed, as a list of
// every product would take seconds to draw in a large catalogue.
function receiveRowHtml() {
  return `<tr class="rc-row"><td>${productPickHtml({ attrs: 'data-field="product"', none: 'Produto…' })}</td>` +
    '<td><input type="number" min="1" step="1" inputmode="numeric" data-field="qty" placeholder="Qtd"></td>' +
    '<td><input data-money inputmode="numeric" data-field="cost" placeholder="Custo"></td>' +
    '<td><input data-field="lot" data-max="40" placeholder="Lote"></td>' +
    '<td><input type="date" data-field="exp"></td>' +
    '<td><button type="button" class="btn small" data-action="removeRow" title="Remover">×</button></td></tr>';
}

function receiveFieldsHtml() {
  return '<div class="form-grid rc-fields">' +
    `<label for="rc_supplier">Fornecedor<select id="rc_supplier">${supplierOptionsHtml(db.suppliers)}</select></label>` +
    '<label for="rc_bill">Gerar conta a pagar?<select id="rc_bill"><option value="0">Não</option>' +
    '<option value="1">Sim</option></select></label>' +
    `<label for="rc_due">Vencimento<input id="rc_due" type="date" value="${esc(dueAfter(Date.now(), RECEIVE_DUE_DAYS))}"></label></div>`;
}

function receiveHtml() {
  return '<section class="receive-screen"><div class="page-head"><h1>Recebimento de compra</h1><div class="head-tools">' +
    '<button type="button" class="btn" data-action="pickXml">Importar XML da nota (NF-e)</button>' +
    '<button type="button" class="btn primary" data-action="register">Registrar recebimento</button></div></div>' +
    receiveFieldsHtml() + '<p>Itens (produto, quantidade, custo unitário, lote e validade):</p>' +
    `<div class="table-wrap"><table class="tbl rc-items"><tbody>${receiveRowHtml().repeat(RECEIVE_START_ROWS)}</tbody></table></div>` +
    '<p><button type="button" class="btn" data-action="addRow">+ Item</button></p>' +
    `<p class="rc-total">Total: ${esc(brl(0))}</p></section>`;
}

// The typed rows: {productId, qty (as typed), cost, lot, exp}.
function receiveReadRows(root) {
  return Array.from(root.querySelectorAll('.rc-row')).map((tr) => {
    const f = (name) => tr.querySelector(`[data-field="${name}"]`).value;
    return { productId: f('product'), qty: f('qty'), cost: parseMoney(f('cost')), lot: f('lot').trim(), exp: f('exp') };
  });
}

function receiveShowTotal(root) {
  $('.rc-total', root).textContent = `Total: ${brl(receiveTotal(receiveReadRows(root)))}`;
}

function receiveFinish(root, lines) {
  const opt = { supplierId: $('#rc_supplier', root).value, bill: $('#rc_bill', root).value === '1', due: $('#rc_due', root).value };
  audit(applyReceive(db, lines, opt));
  save();
  closeModal();
  go('stock');
  toast('Recebimento registrado.');
}

// The margin warnings of the typed lines with a cost.
function receiveMarginItems(lines) {
  return lines.filter((l) => !isKit(l.p) && l.cost > 0)
    .map((l) => ({ name: l.p.name, alert: marginAlert(l.p, l.cost, Number(l.p.price) || 0), setPrice: (v) => { l.p.price = v; } }))
    .filter((it) => it.alert);
}

function receiveRegister(root) {
  const lines = receiveLines(receiveReadRows(root));
  if (lines.length === 0) return toast('Adicione pelo menos um item.', true);
  const alerts = receiveMarginItems(lines);
  if (alerts.length) return marginDialog(alerts, () => receiveFinish(root, lines), null);
  return receiveFinish(root, lines);
}

// The row a product read on the screen goes to: the row read into when its
// product is not chosen yet or is that product, else the first row without
// a product, else a new row.
function receiveRowFor(root, field, p) {
  const own = field && field.closest('.rc-row');
  const pick = (tr) => tr.querySelector('[data-field="product"]').value;
  if (own && (pick(own) === '' || pick(own) === p.id)) return own;
  const free = Array.from(root.querySelectorAll('.rc-row')).find((tr) => pick(tr) === '');
  if (free) return free;
  $('.rc-items tbody', root).insertAdjacentHTML('beforeend', receiveRowHtml());
  return root.querySelector('.rc-row:last-child');
}

// A code read on the receiving screen is the product of a row, whose
// quantity then waits for the person; the field read into keeps its text.
function receiveTakeRead(root, code, field) {
  if (field) toast(readRefusal(code, field), true);
  const p = productByCode(code);
  if (!p || isKit(p)) return toast('Produto não encontrado.', true);
  const tr = receiveRowFor(root, field, p);
  tr.querySelector('[data-field="product"]').value = p.id;
  const qty = tr.querySelector('[data-field="qty"]');
  qty.focus();
  qty.select();
  receiveShowTotal(root);
  return undefined;
}

// The receiving screen.
function renderReceive(main) {
  main.innerHTML = receiveHtml();
  const root = main.firstElementChild;
  const body = $('.rc-items tbody', root);
  onAction(root, 'click', {
    pickXml: () => pickNfeFile(),
    register: () => receiveRegister(root),
    addRow: () => body.insertAdjacentHTML('beforeend', receiveRowHtml()),
    removeRow: (el) => {
      el.closest('tr').remove();
      receiveShowTotal(root);
    },
  });
  root.addEventListener('input', () => receiveShowTotal(root));
  root.addEventListener('change', () => receiveShowTotal(root));
  setReadTaker((code, field) => receiveTakeRead(root, code, field), root);
}
