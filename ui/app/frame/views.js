// The screen table: key, label, render function name, shown in the nav row.
/* global esc, globalThis, historyWhole, historyWaitText, historyParts, historyPartHeld, setTimeout */

// Entries name their render function.
const VIEWS = {
  dash: { label: 'Início', render: 'renderDash', nav: true },
  pdv: { label: 'Venda', render: 'renderPDV', nav: true },
  deliveries: { label: 'Entregas', render: 'renderDeliveries', nav: true },
  tables: { label: 'Mesas', render: 'renderTables', nav: true },
  products: { label: 'Produtos', render: 'renderProducts', nav: true },
  stock: { label: 'Estoque', render: 'renderStock', nav: true },
  clients: { label: 'Clientes', render: 'renderClients', nav: true },
  cash: { label: 'Caixa', render: 'renderCash', nav: true },
  suppliers: { label: 'Compras e fornecedores', render: 'renderSuppliers', nav: false },
  pagar: { label: 'Pagar', render: 'renderPagar', nav: false },
  financeiro: { label: 'Financeiro', render: 'renderFinanceiro', nav: false },
  declaracao: { label: 'Declaração (MEI)', render: 'renderDeclaracao', nav: false },
  reports: { label: 'Relatórios', render: 'renderReports', nav: true },
  users: { label: 'Operadores', render: 'renderUsers', nav: false },
  settings: { label: 'Ajustes', render: 'renderSettings', nav: false },
  movements: { label: 'Movimentações', render: 'renderMovements', nav: false },
  categories: { label: 'Categorias', render: 'renderCategories', nav: false },
  brands: { label: 'Marcas', render: 'renderBrands', nav: false },
  expiry: { label: 'Validade', render: 'renderExpiry', nav: false },
  turnover: { label: 'Giro e cobertura', render: 'renderTurnover', nav: false },
  restock: { label: 'Sugestão de compra', render: 'renderRestock', nav: false },
  closings: { label: 'Fechamentos de caixa', render: 'renderClosings', nav: false },
  fluxo: { label: 'Fluxo de caixa', render: 'renderFluxo', nav: false },
  inventory: { label: 'Inventário', render: 'renderInventory', nav: false },
  receive: { label: 'Recebimento de compra', render: 'renderReceive', nav: false },
  pricing: { label: 'Preços', render: 'renderPricing', nav: false },
  labels: { label: 'Etiquetas', render: 'renderLabels', nav: false },
  import: { label: 'Importar produtos', render: 'renderImport', nav: false },
  helpcenter: { label: 'Central de ajuda', render: 'renderHelpCenter', nav: false },
};

// Current screen key; "" while the sign-in screen is up.
let view = 'dash';

function isViewKey(key) {
  return Object.prototype.hasOwnProperty.call(VIEWS, key);
}

// What of a big store's long histories (sales, stock moves) each screen
// reads while the page holds only their recent part: none (the recent part,
// with the older sales the dashboard reads, is all they show), or the name
// of a function giving it: the instant from which it reads the sales
// (epoch ms), or the parts of historyParts, with "later" for a screen drawn
// at once that completes its figures once the whole history is in.
const VIEW_HISTORY = {
  dash: 'none', pdv: 'none', tables: 'none', cash: 'none', products: 'none', users: 'none', expiry: 'none',
  inventory: 'none', categories: 'none', brands: 'none', labels: 'none', pricing: 'none', settings: 'none',
  helpcenter: 'none', suppliers: 'none', pagar: 'none', receive: 'none', reports: 'reportsHistoryFrom',
  stock: 'stockHistoryParts', movements: 'movementsHistoryParts', clients: 'clientsHistoryParts',
  deliveries: 'deliveriesHistoryParts', turnover: 'turnoverHistoryParts', restock: 'restockHistoryParts',
  closings: 'closingsHistoryParts', fluxo: 'fluxoHistoryParts', financeiro: 'financeiroHistoryParts',
  declaracao: 'declaracaoHistoryParts', import: 'importHistoryParts',
};

// The parts screen "key" reads; [] when it reads none.
function viewHistoryParts(key) {
  const need = VIEW_HISTORY[key];
  if (need === 'none' || historyWhole()) return [];
  if (!need) return [{ list: 'sales', from: -Infinity }, { list: 'stockMoves', from: -Infinity }];
  const got = globalThis[need]();
  return typeof got === 'number' ? [{ list: 'sales', from: got }] : got;
}

// Draws screen "key" into "main"; one that reads older history than the
// page holds asks for it (and no more) and is drawn once it is in. A part
// marked "later" does not hold the screen back: it is drawn at once with a
// note, and again once that part is in.
function renderView(key, main) {
  const parts = viewHistoryParts(key);
  const waits = parts.filter((p) => !p.later);
  if (!waits.every(historyPartHeld)) {
    main.innerHTML = `<section class="card"><p class="muted" data-history-wait>${esc(historyWaitText())}</p></section>`;
    redrawOnceIn(waits, key, main);
    return;
  }
  globalThis[VIEWS[key].render](main);
  const later = parts.filter((p) => p.later && !historyPartHeld(p));
  if (!later.length) return;
  historyLaterNote(main);
  redrawOnceIn(later, key, main);
}

// Draws screen "key" again once the history "parts" are in, if it still
// waits for them: in a task of its own, not in the one that put the last
// slice in, so that neither holds the page for both.
function redrawOnceIn(parts, key, main) {
  historyParts(parts).then(() => setTimeout(() => {
    if (view === key && main.querySelector('[data-history-wait]')) renderView(key, main);
  }, 0), () => {});
}

// The note of a screen drawn before the older history it completes its
// figures with: under its head, redrawn with the progress.
function historyLaterNote(main) {
  const root = main.firstElementChild;
  if (!root) return;
  const note = `<p class="muted history-later" data-history-wait>${esc(historyWaitText())}</p>`;
  const head = root.querySelector(':scope > .page-head');
  if (head) head.insertAdjacentHTML('afterend', note);
  else root.insertAdjacentHTML('afterbegin', note);
}
