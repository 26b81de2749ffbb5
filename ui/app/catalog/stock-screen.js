// The stock position screen: figures, quick actions per product, recent moves.
/* global db, esc, brl, fmtDate, can, canAct, go, onAction, findProduct, isKit, stockAvail,
   stockClass, productCost, potentialDoses, isLowStock, doseCfg, daysTo, moveLabel,
   signedQty, moveQtyClass, stockValue, productsByName, newestMoves, supplierName, stockEntryForm,
   stockAdjustForm, stockLossForm, openBottleForm, loadDemo, pageRows, dayText */

const STOCK_RECENT_MAX = 120;
const STOCK_EXPIRY_WARN_DAYS = 30;

function stockStatHtml(label, value, cls = '') {
  return `<div class="card stat${cls ? ` ${cls}` : ''}"><div class="label">${esc(label)}</div>` +
    `<div class="value">${esc(value)}</div></div>`;
}

function stockTableHtml(heads, rows, empty) {
  if (rows.length === 0) return `<p class="empty">${esc(empty)}</p>`;
  return `<div class="table-wrap"><table class="tbl stock-tbl"><thead><tr>${heads}</tr></thead>` +
    `<tbody>${rows.join('')}</tbody></table></div>`;
}

function stockHeadHtml() {
  let tools = '';
  if (db.products.length === 0) tools += '<button type="button" class="btn" data-action="demo">Carregar exemplos</button>';
  if (can('inventory')) {
    tools += `<button type="button" class="btn primary" data-action="inventory">${db.inventory ? 'Continuar inventário' : 'Inventário completo'}</button>`;
  }
  return `<div class="page-head"><h1>Estoque</h1><div class="head-tools">${tools}</div></div>`;
}

function stockCardsHtml() {
  const low = db.products.filter(isLowStock).length;
  return '<div class="cards stock-cards">' +
    stockStatHtml('Itens cadastrados', db.products.length) +
    stockStatHtml('Abaixo do mínimo', low, low ? 'bad' : '') +
    (canAct('custo') ? stockStatHtml('Valor em estoque (custo)', brl(stockValue(db.products))) : '') + '</div>';
}

function stockNameCell(p) {
  const kit = isKit(p) ? ' <span class="badge">kit</span>' : '';
  const lot = p.lot ? ` · lote ${p.lot}` : '';
  return `<td><b>${esc(p.name)}</b>${kit}<div class="muted">${esc(p.barcode || 'sem código')}${esc(lot)}</div></td>`;
}

function stockAvailCell(p) {
  const cls = { out: 'bad', low: 'warn' }[stockClass(p)] || '';
  const closed = potentialDoses(p);
  const below = closed > 0 ? `<div class="muted">+${esc(closed)} em embalagens fechadas</div>` : '';
  return `<td class="num"><span class="${cls}">${esc(stockAvail(p))}</span>${below}</td>`;
}

function stockExpiryCell(p) {
  if (!p.expiry) return '<td>—</td>';
  const d = daysTo(p.expiry);
  const cls = d < 0 ? 'bad' : d <= STOCK_EXPIRY_WARN_DAYS ? 'warn' : '';
  return `<td><span class="${cls}">${esc(dayText(p.expiry))}</span></td>`;
}

function stockActionsCell(p) {
  if (isKit(p)) return '<td class="actions muted">estoque dos componentes</td>';
  const id = esc(p.id);
  const btn = (action, label, cls = '') =>
    `<button type="button" class="btn small${cls}" data-action="${action}" data-id="${id}">${esc(label)}</button>`;
  return '<td class="actions">' + (doseCfg(p) ? btn('bottle', 'Abrir garrafa/maço') : '') +
    btn('entry', 'Entrada') + btn('count', 'Contar') + btn('loss', 'Perda', ' danger') + '</td>';
}

function stockRowHtml(p, withCost) {
  return `<tr data-id="${esc(p.id)}">${stockNameCell(p)}${stockAvailCell(p)}` +
    (withCost ? `<td class="num">${esc(brl(productCost(p)))}</td>` : '') +
    `${stockExpiryCell(p)}${stockActionsCell(p)}</tr>`;
}

function stockProductsHtml() {
  const withCost = canAct('custo');
  const heads = '<th>Produto</th><th class="num">Sistema</th>' + (withCost ? '<th class="num">Custo</th>' : '') +
    '<th>Validade</th><th class="actions"></th>';
  const title = '<h2>Contagem rápida por produto</h2>';
  if (db.products.length === 0) return title + stockTableHtml(heads, [], 'Nenhum produto cadastrado.');
  return `${title}<div class="table-wrap"><table class="tbl stock-tbl"><thead><tr>${heads}</tr></thead>` +
    '<tbody id="stock_rows"></tbody></table></div>';
}

// Fills the table of products, drawn a page at a time as it scrolls.
function drawStockRows(root) {
  const body = root.querySelector('#stock_rows');
  if (!body) return;
  const withCost = canAct('custo');
  pageRows(body, productsByName(db.products), (p) => stockRowHtml(p, withCost));
}

// One move row; "withCost" and "withSupplier" add those columns.
function moveRowHtml(m, withCost, withSupplier) {
  const p = findProduct(m.productId);
  const cost = Number(m.cost) || 0;
  return `<tr><td>${esc(fmtDate(m.at))}</td><td>${esc(p ? p.name : '—')}</td><td>${esc(moveLabel(m.type))}</td>` +
    `<td class="num ${moveQtyClass(m.qty)}">${esc(signedQty(Number(m.qty) || 0))}</td>` +
    (withCost ? `<td class="num">${cost ? esc(brl(cost)) : '—'}</td>` : '') +
    (withSupplier ? `<td>${esc(supplierName(db.suppliers, m.supplierId))}</td>` : '') +
    `<td>${esc(m.note || '')}</td></tr>`;
}

function moveHeadsHtml(withCost, withSupplier) {
  return '<th>Data</th><th>Produto</th><th>Tipo</th><th class="num">Qtd</th>' +
    (withCost ? '<th class="num">Custo</th>' : '') + (withSupplier ? '<th>Fornecedor</th>' : '') + '<th>Observação</th>';
}

// The table of "moves", or its empty text.
function movesTableHtml(moves, withSupplier) {
  const withCost = canAct('custo');
  return stockTableHtml(moveHeadsHtml(withCost, withSupplier), moves.map((m) => moveRowHtml(m, withCost, withSupplier)),
    'Sem movimentações.');
}

function bindStock(root) {
  const act = (fn) => (el) => fn(findProduct(el.dataset.id));
  onAction(root, 'click', {
    demo: () => loadDemo(),
    inventory: () => go('inventory'),
    bottle: act(openBottleForm),
    entry: act(stockEntryForm),
    count: act(stockAdjustForm),
    loss: act(stockLossForm),
  });
}

// The screen lists the newest stock moves: a busy store's recent part
// holds them.
function stockHistoryParts() {
  return [{ list: 'stockMoves', until: () => (db.stockMoves || []).length >= STOCK_RECENT_MAX }];
}

function renderStock(main) {
  main.innerHTML = `<section class="stock-screen">${stockHeadHtml()}${stockCardsHtml()}${stockProductsHtml()}` +
    `<h2>Movimentações recentes</h2>${movesTableHtml(newestMoves(db.stockMoves, STOCK_RECENT_MAX), false)}</section>`;
  drawStockRows(main.firstElementChild);
  bindStock(main.firstElementChild);
}
