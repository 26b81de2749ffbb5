// The shelf labels screen: choose the products and print their labels.
/* global $, db, esc, brl, toast, catList, labelProducts, labelCount, labelsSheetHtml, printReceipt, setReadTaker,
   readRefusal, productByCode */

// Screen state kept while the page lives: the category and the labels per product.
const labelChoice = { category: '', count: 1 };

function labelsTableHtml(list) {
  if (list.length === 0) return '<p class="empty">Sem produtos.</p>';
  const rows = list.map((p) => `<tr><td>${esc(p.name)}</td><td>${esc(p.category || '')}</td>` +
    `<td class="num">${esc(brl(p.price))}</td></tr>`).join('');
  return '<div class="table-wrap"><table class="tbl"><thead><tr><th>Produto</th><th>Categoria</th>' +
    `<th class="num">Preço</th></tr></thead><tbody>${rows}</tbody></table></div>`;
}

function labelsScreenHtml(list) {
  const cats = catList().map((c) =>
    `<option value="${esc(c)}"${c === labelChoice.category ? ' selected' : ''}>${esc(c)}</option>`).join('');
  return '<section class="labels-screen"><div class="page-head"><h1>Etiquetas de preço</h1></div>' +
    '<div class="card labels-form">' +
    `<label>Categoria<select id="lb_cat"><option value="">Todas as categorias</option>${cats}</select></label>` +
    `<label>Etiquetas por produto<input id="lb_count" type="number" min="1" value="${esc(labelChoice.count)}"></label>` +
    '<button type="button" class="btn primary" data-action="print">Gerar etiquetas</button></div>' +
    `${labelsTableHtml(list)}</section>`;
}

function labelsStoreName() {
  return String(db.settings.storeName || '').trim() || 'Minha Tarvo';
}

function labelsPrint() {
  const list = labelProducts(db.products, labelChoice.category);
  if (list.length === 0) return toast('Sem produtos.', true);
  printReceipt(labelsSheetHtml(labelsStoreName(), list, labelChoice.count));
}

// A code read on the screen prints that product's labels; the count read
// into keeps its number.
function labelsTakeRead(code, field) {
  if (field) toast(readRefusal(code, field), true);
  const p = productByCode(code);
  if (!p) return toast('Produto não encontrado.', true);
  printReceipt(labelsSheetHtml(labelsStoreName(), [p], labelChoice.count));
  return undefined;
}

function renderLabels(main) {
  // A category that no longer exists falls back to all products.
  if (labelChoice.category && !catList().includes(labelChoice.category)) labelChoice.category = '';
  main.innerHTML = labelsScreenHtml(labelProducts(db.products, labelChoice.category));
  const root = main.firstElementChild;
  $('#lb_cat', root).addEventListener('change', (ev) => {
    labelChoice.category = ev.target.value;
    renderLabels(main);
  });
  $('#lb_count', root).addEventListener('change', (ev) => {
    labelChoice.count = labelCount(ev.target.value);
    ev.target.value = labelChoice.count;
  });
  $('[data-action="print"]', root).addEventListener('click', () => {
    labelChoice.count = labelCount($('#lb_count', root).value);
    labelsPrint();
  });
  setReadTaker(labelsTakeRead, root);
}
