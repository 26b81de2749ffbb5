// Opening the help center on the guide of the screen at hand.
/* global go, helpState */

// Screen key → guide id.
const VIEW_HELP = {
  dash: 'um-dia-na-loja', pdv: 'primeira-venda', deliveries: 'vendas-alem-do-basico',
  cash: 'caixa-do-dia', closings: 'caixa-do-dia', products: 'cadastrar-produtos', import: 'cadastrar-produtos',
  clients: 'clientes', suppliers: 'fornecedores', categories: 'categorias-e-marcas', brands: 'categorias-e-marcas',
  stock: 'entrada-de-estoque-e-compras', receive: 'entrada-de-estoque-e-compras',
  inventory: 'inventario-perdas-validade', expiry: 'inventario-perdas-validade',
  turnover: 'inventario-perdas-validade', restock: 'inventario-perdas-validade', declaracao: 'declaracao-mei',
  movements: 'movimentacoes-de-estoque', pricing: 'reajuste-e-etiquetas', labels: 'reajuste-e-etiquetas',
  pagar: 'contas-e-resultado', financeiro: 'contas-e-resultado', fluxo: 'contas-e-resultado',
  reports: 'como-ler-relatorios', users: 'operadores-pin-permissoes', settings: 'ajustes-do-sistema',
};

// A screen with a guide opens it with the search cleared; any other screen
// opens the help center as it was left.
function openHelpFor(v) {
  if (Object.prototype.hasOwnProperty.call(VIEW_HELP, v)) {
    helpState.id = VIEW_HELP[v];
    helpState.q = '';
    helpState.bi = null;
  }
  go('helpcenter');
}
