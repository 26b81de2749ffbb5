// The exchange dialog: returned items become a credit for new goods rung up on the sales screen.
/* global $, db, esc, brl, toast, openModal, closeModal, titleX, fmtDate, openSession, canReturn, cart, go,
   returnRows, returnAmount, hasUnits, returnTableHtml, returnDestHtml, returnReasonHtml, typedReturnQty,
   returnToStock, returnReasonOf */

// Why "sale" cannot be exchanged now ('' when it can).
function exchangeBlock(sale) {
  if (!canReturn()) return 'Só gerente ou administrador faz troca.';
  if (!sale || sale.canceled || sale.ret) return 'Esta venda não aceita troca.';
  if (!openSession()) return 'Abra o caixa para fazer a troca.';
  if (cart.exchange) {
    return 'Já existe uma troca em andamento na tela de venda. Conclua ou cancele essa primeiro.';
  }
  if (returnRows(db.sales, sale, true).length === 0) return 'Não há itens desta venda para trocar.';
  return '';
}

function exchangeDialogHtml(sale, rows) {
  return titleX(`Trocar item da venda #${sale.number}`) +
    `<p class="muted">${esc(fmtDate(sale.at))} · o valor do que o cliente devolve vira crédito para os produtos novos.</p>` +
    returnTableHtml(rows, false) + returnDestHtml('O produto devolvido vai para') +
    returnReasonHtml('Motivo da troca') + '<p class="ret-sum" id="ret_sum"></p>' +
    '<p class="ret-hint muted">Depois você adiciona os produtos novos na tela de venda e conclui. ' +
    'Se os novos custarem menos, a diferença sai do caixa em dinheiro.</p>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Voltar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Escolher os produtos novos</button></div>';
}

// Opens the exchange dialog of "sale". Nothing is stored here: the cart
// carries the exchange until its new sale is finished.
function exchangeDialog(sale) {
  const block = exchangeBlock(sale);
  if (block) return toast(block, true);
  const m = openModal(exchangeDialogHtml(sale, returnRows(db.sales, sale, true)));
  const refresh = () => {
    const qty = typedReturnQty(m);
    $('#ret_sum', m).textContent = hasUnits(qty) ? `Crédito da troca: ${brl(returnAmount(db.sales, sale, qty))}` :
      'Informe a quantidade de pelo menos um item.';
  };
  const confirm = () => {
    const qty = typedReturnQty(m);
    const reason = returnReasonOf(m);
    if (!hasUnits(qty)) return toast('Informe a quantidade de pelo menos um item.', true);
    if (reason.length < 3) return toast('Informe o motivo da troca.', true);
    const credit = returnAmount(db.sales, sale, qty);
    if (!(credit > 0)) return toast('Esses itens não geram crédito.', true);
    cart.exchange = { saleId: sale.id, number: sale.number, qty, toStock: returnToStock(m), reason, credit };
    closeModal();
    go('pdv');
    return toast(`Troca: crédito de ${brl(credit)}. Adicione os produtos novos e finalize a venda.`);
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) confirm();
  };
  m.oninput = refresh;
  refresh();
  return undefined;
}
