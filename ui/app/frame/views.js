// The screen table: key, label, render function name, shown in the nav row.
/* global esc, globalThis, historyWhole, historyWaitText, wholeHistory */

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

// Screens drawn from the recent part of a big store's history alone (the
// dashboard with the older sales it reads); the others need it whole.
const HISTORY_FREE_VIEWS = new Set(['dash', 'pdv', 'tables']);

// Draws screen "key" into "main"; one that reads the whole history asks
// for the older part and is drawn once it is in.
function renderView(key, main) {
  if (!HISTORY_FREE_VIEWS.has(key) && !historyWhole()) {
    main.innerHTML = `<section class="card"><p class="muted" data-history-wait>${esc(historyWaitText())}</p></section>`;
    wholeHistory().catch(() => {});
    return;
  }
  globalThis[VIEWS[key].render](main);
}
