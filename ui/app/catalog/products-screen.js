// The "Produtos" screen: the filtered catalogue table, deleting and the sample catalogue.
/* global $, db, esc, save, go, view, toast, canAct, onAction, confirmBox, findProduct,
   searchProducts, prodHeadHtml, prodBodyHtml, prodRowHtml, pageRows, productForm, prodDemoList,
   categoryPromosDialog, stockEntryForm */

// The filter text; kept while the page lives.
let productFilter = '';

function productsHeadHtml() {
  return '<div class="page-head"><h1>Produtos</h1><div class="head-tools">' +
    '<button type="button" class="btn" data-action="catPromos" ' +
    'title="Desconto em todos os produtos de uma categoria, em certos dias e horários">Promoções por categoria</button>' +
    `<input id="prod_filter" class="prod-filter" data-reads="search" placeholder="Filtrar…" value="${esc(productFilter)}" autocomplete="off">` +
    '<button type="button" class="btn primary" data-action="add">+ Novo produto</button></div></div>';
}

// Redraws the table body from the filter.
function drawProducts() {
  const body = $('#prod_body');
  if (!body) return;
  const list = db.products.length ? searchProducts(productFilter) : [];
  const showCost = canAct('custo');
  const now = new Date();
  if (list.length === 0) {
    if (body.pager) body.pager.stop();
    body.innerHTML = prodBodyHtml(list, db.products.length, showCost, now);
    return;
  }
  pageRows(body, list, (p) => prodRowHtml(p, showCost, now));
}

async function removeProduct(p) {
  if (!p) return;
  if (!(await confirmBox(`Excluir "${p.name}"? O histórico de vendas é mantido.`, 'Excluir'))) return;
  db.products = db.products.filter((x) => x !== p);
  save();
  drawProducts();
}

// Adds the sample catalogue; only while there are no products, so a second
// call never doubles it.
function loadDemo() {
  if (db.products.length > 0) return;
  db.products.push(...prodDemoList(Date.now()));
  save();
  go(view);
  toast('Produtos de exemplo carregados.');
}

function bindProducts(root) {
  onAction(root, 'click', {
    catPromos: () => categoryPromosDialog(),
    add: () => productForm(),
    demo: () => loadDemo(),
    entry: (el) => stockEntryForm(findProduct(el.dataset.id)),
    edit: (el) => productForm(findProduct(el.dataset.id)),
    remove: (el) => removeProduct(findProduct(el.dataset.id)),
  });
  root.addEventListener('input', (ev) => {
    if (ev.target.id !== 'prod_filter') return;
    productFilter = ev.target.value;
    drawProducts();
  });
}

function renderProducts(main) {
  main.innerHTML = `<section class="products-screen">${productsHeadHtml()}` +
    `<div class="table-wrap"><table class="tbl prod-tbl"><thead>${prodHeadHtml(canAct('custo'))}</thead>` +
    '<tbody id="prod_body"></tbody></table></div></section>';
  bindProducts(main.firstElementChild);
  drawProducts();
}
