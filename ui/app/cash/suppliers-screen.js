// The "Compras e fornecedores" screen: the bills to pay and the supplier register.
/* global db, esc, brl, today, onAction, cashStatHtml, billTotals, billsTableHtml, billActions,
   supplierForm, deleteSupplier, onRecord, BILLS_PAID_MAX_SUPPLIERS */

function supplierRowHtml(s) {
  return `<tr data-supplier="${esc(s.id)}"><td><b>${esc(s.name)}</b></td><td>${esc(s.phone || '')}</td><td>${esc(s.doc || '')}</td>` +
    `<td class="actions"><button type="button" class="btn small" data-action="editSupplier" data-id="${esc(s.id)}">Editar</button>` +
    `<button type="button" class="btn small danger" data-action="delSupplier" data-id="${esc(s.id)}">Excluir</button></td></tr>`;
}

function suppliersListHtml() {
  if (db.suppliers.length === 0) return '<p class="empty">Nenhum fornecedor cadastrado.</p>';
  return '<div class="table-wrap"><table class="tbl suppliers-table"><thead><tr><th>Nome</th><th>Telefone</th>' +
    `<th>CNPJ/CPF</th><th></th></tr></thead><tbody>${db.suppliers.map(supplierRowHtml).join('')}</tbody></table></div>`;
}

// Draws the suppliers screen into "main".
function renderSuppliers(main) {
  const t = billTotals(db.payables, today());
  const cards = cashStatHtml('A pagar (em aberto)', brl(t.open)) +
    cashStatHtml('Vencidas', t.overdueCount, t.overdueCount ? 'bad' : '');
  main.innerHTML = '<section class="bills-screen suppliers-screen"><div class="page-head"><h1>Compras e fornecedores</h1>' +
    '<div class="head-tools"><button type="button" class="btn primary" data-action="addBill">+ Conta a pagar</button>' +
    '<button type="button" class="btn" data-action="addSupplier">+ Fornecedor</button></div></div>' +
    `<div class="cards">${cards}</div><h2>Contas a pagar</h2>${billsTableHtml(BILLS_PAID_MAX_SUPPLIERS)}` +
    `<h2>Fornecedores</h2>${suppliersListHtml()}</section>`;
  onAction(main.firstElementChild, 'click', {
    ...billActions(),
    addSupplier: () => supplierForm(null),
    editSupplier: onRecord(() => db.suppliers, supplierForm),
    delSupplier: onRecord(() => db.suppliers, deleteSupplier),
  });
}
