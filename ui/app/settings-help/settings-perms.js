// The role-permissions editor's rows and the permissions object it stores.
/* global VIEWS */

// What opening a screen lets the role see.
const PERM_NOTES = {
  products: 'mostra custo e margem',
  stock: 'mostra custo',
  reports: 'mostra lucro e custo',
  financeiro: 'mostra lucro (DRE)',
  fluxo: 'entradas e saídas',
  declaracao: 'faturamento do ano',
  closings: 'valores esperados do caixa',
  pagar: 'contas a pagar',
  suppliers: 'compras e custos',
  settings: 'ajustes da loja; só o administrador mexe em PIN, desconto e permissões',
};

// Money actions; "operador" false means the operator never gets it.
const PERM_ACT_ROWS = [
  { key: 'custo', label: 'Ver custo, margem e lucro', operador: true,
    note: 'sem isso ficam fechadas as telas Preços, Recebimento, Sugestão de compra, Compras, Financeiro, ' +
      'Inventário, Movimentações e Giro' },
  { key: 'cancelar', label: 'Cancelar vendas', note: 'o operador nunca cancela', operador: false },
  { key: 'devolver', label: 'Devolução e troca de item', note: 'o operador nunca devolve', operador: false },
];

// "Início" and the help center are always open; operators are the
// administrator's alone.
const PERM_HIDDEN_ROWS = ['dash', 'helpcenter', 'users'];

function permScreenKeys() {
  return Object.keys(VIEWS).filter((k) => !PERM_HIDDEN_ROWS.includes(k));
}

// The permissions member from the ticked keys: "ticked" is
// {gerente: [screen keys], operador: [...], acts: {gerente: [...], operador: [...]}}
// in any order; each stored list follows the rows' order and keeps only
// keys the editor offers.
function permissionsFrom(ticked) {
  const t = ticked || {};
  const acts = t.acts || {};
  const screens = (list) => permScreenKeys().filter((k) => (list || []).includes(k));
  const actList = (list, role) => PERM_ACT_ROWS
    .filter((r) => (role === 'gerente' || r.operador) && (list || []).includes(r.key)).map((r) => r.key);
  return {
    gerente: screens(t.gerente),
    operador: screens(t.operador),
    acts: { gerente: actList(acts.gerente, 'gerente'), operador: actList(acts.operador, 'operador') },
  };
}
