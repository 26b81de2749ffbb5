// The top menu's entries and the rule that decides which of them show.
/* global db, can, tablesCount */

// Each item: [label, action, hint, permission]; "-" is a separator.
const SEP = ['-'];
const MENU = [
  { label: 'Venda', items: [
    ['Venda (PDV)', 'v:pdv'], ['Comandas em espera', 'a:held', 'F9 no PDV', 'pdv'],
    ['Mesas', 'v:tables'], ['Entregas', 'v:deliveries'], ['Caixa', 'v:cash'],
    ['Tela do cliente', 'a:customer', '', 'pdv'], SEP,
    ['Vendas do dia', 'a:salesday', '', 'reports'], ['Vendas canceladas', 'a:canceled', '', 'reports']] },
  { label: 'Cadastros', items: [
    ['Produtos', 'v:products'], ['Clientes', 'v:clients'], ['Compras e fornecedores', 'v:suppliers'], SEP,
    ['Categorias', 'v:categories'], ['Marcas e distribuidores', 'v:brands'], ['Importar produtos', 'v:import']] },
  { label: 'Estoque', items: [
    ['Posição de estoque', 'v:stock'], ['Inventário (contagem)', 'v:inventory'],
    ['Movimentações', 'v:movements'], ['Recebimento de compra', 'v:receive'],
    ['Sugestão de compra', 'v:restock'], ['Validade', 'v:expiry'], ['Giro e cobertura', 'v:turnover'], SEP,
    ['Reajuste de preços', 'v:pricing'], ['Etiquetas de preço', 'v:labels']] },
  { label: 'Financeiro', items: [
    ['Pagar', 'v:pagar'], ['Resultado (DRE)', 'v:financeiro'],
    ['Resumo para declaração (MEI)', 'v:declaracao'], ['Fluxo de caixa', 'v:fluxo'],
    ['Fechamentos de caixa', 'v:closings']] },
  { label: 'Relatórios', items: [
    ['Resumo do período', 'a:rp_top', '', 'reports'], ['Formas de pagamento', 'a:rp_methods', '', 'reports'],
    ['Comissão por vendedor', 'a:rp_sellers', '', 'reports'],
    ['Conferência por operador', 'a:rp_ops', '', 'reports'], ['Promoções', 'a:rp_promo', '', 'reports'],
    ['Curva ABC', 'a:rp_abc', '', 'reports'], ['Horários de pico', 'a:rp_hours', '', 'reports'],
    ['Vendas do período', 'a:rp_sales', '', 'reports']] },
  { label: 'Sistema', items: [
    ['Início', 'v:dash'], SEP, ['Operadores', 'v:users'],
    ['Registro de atividades', 'a:audit', '', 'users'], ['Ajustes', 'v:settings'],
    ['Backup e cópia externa', 'a:backup', '', 'settings'], SEP,
    ['Bloquear tela', 'a:lock'], ['Fechar janelas', 'a:closewin', 'Esc'], ['Sair', 'a:logout']] },
  { label: 'Ajuda', items: [
    ['Central de ajuda', 'v:helpcenter'], ['Falar com o suporte', 'a:support'], SEP,
    ['Primeiros passos', 'a:onboarding', '', 'settings'], ['Atalhos do teclado', 'a:help'],
    ['Testar impressora', 'a:testprint', '', 'pdv'], ['Diagnóstico', 'a:diag', '', 'settings'],
    ['Atualizações', 'a:updates', '', 'settings'], ['Sobre', 'a:about']] },
];
const MENU_KEYS = ['v', 'c', 'e', 'f', 'r', 's', 'j'];

function menuItemAllowed(item) {
  const action = item[1];
  if (action === 'v:tables' && tablesCount(db.settings) === 0) return false;
  const perm = item[3] || (action.startsWith('v:') ? action.slice(2) : '');
  return perm ? can(perm) : true;
}

// The items of "menu" the operator gets: a separator only after a kept
// item, never twice in a row, never at the end.
function visibleMenuItems(menu) {
  const out = [];
  for (const item of menu.items) {
    if (item[0] === '-') {
      if (out.length && out[out.length - 1][0] !== '-') out.push(item);
    } else if (menuItemAllowed(item)) {
      out.push(item);
    }
  }
  while (out.length && out[out.length - 1][0] === '-') out.pop();
  return out;
}
