// The "Sugestão de compra" screen: what to buy per supplier, with the quantities open to change.
/* global db, esc, brl, fmtNum, csv, saveText, toast, copyText, printThermal, onAction, cashStatHtml,
   restockParams, restockSetParam, restockRows, restockGroups, restockTotals, restockToBuy, restockLineCost,
   restockQtyOf, restockOrderText, restockEscpos, restockCsvRows, restockSendDialog, RESTOCK_WINDOWS,
   RESTOCK_COVER_DAYS, renderView, DAY_MS */

const RESTOCK_NOTE = 'Repõe até cobrir os dias escolhidos pela média de vendas ou o estoque mínimo; abaixo do ' +
  'mínimo, até o dobro dele. Quantidades arredondadas para a embalagem. O fornecedor é o da última entrada do ' +
  'produto. Ajuste as quantidades antes de enviar.';
const RESTOCK_REASON_CLASS = { zerado: 'bad', 'abaixo do mínimo': 'warn', 'cobertura curta': '' };

function restockSelectHtml(id, choices, current, label) {
  return `<select id="${id}">` + choices.map((n) =>
    `<option value="${n}"${n === current ? ' selected' : ''}>${esc(label(n))}</option>`).join('') + '</select>';
}

function restockHeadHtml(canCsv) {
  return '<div class="page-head"><h1>Sugestão de compra</h1><div class="head-tools">' +
    `<label>Média de vendas${restockSelectHtml('rs_window', RESTOCK_WINDOWS, restockParams.window,
      (n) => `últimos ${n} dias`)}</label>` +
    `<label>Cobrir${restockSelectHtml('rs_days', RESTOCK_COVER_DAYS, restockParams.days,
      (n) => `${n} dias de venda`)}</label>` +
    `<button type="button" class="btn" data-action="csv"${canCsv ? '' : ' disabled'}>CSV</button></div></div>`;
}

function restockLineHtml(l) {
  const p = l.product;
  const reasonCls = RESTOCK_REASON_CLASS[l.reason];
  return `<tr data-product="${esc(p.id)}"><td>${esc(p.name)}${l.box > 1 ? ` <span class="muted">cx ${esc(l.box)}</span>` : ''}</td>` +
    `<td class="num${l.stock <= 0 ? ' bad' : ''}">${esc(fmtNum(l.stock))}</td><td class="num">${esc(fmtNum(l.min))}</td>` +
    `<td class="num">${l.perDay > 0 ? esc(fmtNum(l.perDay, 2, 2)) : '—'}</td>` +
    `<td class="num">${l.coverage === null ? '—' : esc(`${l.coverage} d`)}</td>` +
    `<td><span class="badge${reasonCls ? ' ' + reasonCls : ''}">${esc(l.reason)}</span></td>` +
    `<td><input type="number" class="rs-qty" min="0" step="${esc(l.box)}" value="${esc(l.qty)}" ` +
    `data-id="${esc(p.id)}" aria-label="Comprar ${esc(p.name)}"></td>` +
    `<td class="num">${esc(brl(restockLineCost(l)))}</td></tr>`;
}

function restockGroupHtml(g, i) {
  const s = g.supplier;
  const name = s ? esc(s.name) : 'Sem fornecedor definido';
  const phone = s && s.phone ? ` <span class="muted">${esc(s.phone)}</span>` : '';
  const btn = (action, label, cls) =>
    `<button type="button" class="btn small${cls}" data-action="${action}" data-g="${i}">${label}</button>`;
  return `<section class="restock-group" data-supplier="${esc(g.supplierId)}"><div class="restock-group-head">` +
    `<h2>${name}${phone}</h2><div class="head-tools">${btn('sendWa', 'Enviar no WhatsApp', ' primary')}` +
    `${btn('copyOrder', 'Copiar pedido', '')}${btn('printOrder', 'Imprimir', '')}</div></div>` +
    '<div class="table-wrap"><table class="tbl restock-table"><thead><tr><th>Produto</th><th>Estoque</th>' +
    '<th>Mín.</th><th>Média/dia</th><th>Cobertura</th><th>Motivo</th><th>Comprar</th><th>Custo</th></tr></thead>' +
    `<tbody>${g.lines.map(restockLineHtml).join('')}</tbody></table></div></section>`;
}

function restockBodyHtml(lines, groups) {
  const t = restockTotals(lines, groups);
  const cards = cashStatHtml('Itens a repor', t.items, t.items ? 'warn' : '') +
    cashStatHtml('Fornecedores', t.suppliers) + cashStatHtml('Custo estimado', brl(t.cost));
  const body = lines.length ? groups.map(restockGroupHtml).join('')
    : '<p class="empty">Nada para repor com esses parâmetros. Tudo coberto pelo estoque atual.</p>';
  return `<div class="cards">${cards}</div><p class="muted restock-note">${esc(RESTOCK_NOTE)}</p>${body}`;
}

// The group of the pressed button, or null (with the error toast) when none
// of its lines has a quantity.
function restockGroupToSend(groups, el) {
  const g = groups[Number(el.dataset.g)];
  if (!g || restockToBuy(g.lines).length === 0) {
    toast('Nenhum item com quantidade.', true);
    return null;
  }
  return g;
}

function restockActions(main, groups) {
  const withGroup = (fn) => (el) => {
    const g = restockGroupToSend(groups, el);
    if (g) fn(g);
  };
  return {
    csv: () => saveText('sugestao-de-compra.csv', csv(restockCsvRows(groups))),
    sendWa: withGroup((g) => restockSendDialog(g, () => renderRestock(main))),
    copyOrder: withGroup(async (g) => {
      const ok = await copyText(restockOrderText(g));
      toast(ok ? 'Pedido copiado. Cole no WhatsApp ou e-mail.' : 'Não foi possível copiar.');
    }),
    printOrder: withGroup((g) => printThermal(restockEscpos(g))),
  };
}

function restockBind(main, groups) {
  const root = main.firstElementChild;
  onAction(root, 'click', restockActions(main, groups));
  root.addEventListener('change', (ev) => {
    const el = ev.target;
    if (el.id === 'rs_window' || el.id === 'rs_days') {
      restockSetParam(el.id === 'rs_window' ? 'window' : 'days', Number(el.value));
    } else if (el.classList.contains('rs-qty')) {
      restockParams.qty[el.dataset.id] = restockQtyOf(el.value);
    } else {
      return;
    }
    renderView('restock', main);
  });
}

// The sales of the window the averages come from; the supplier of each
// line is that of the product's latest entry, found among the older stock
// moves once they are in (the screen is drawn again then).
function restockHistoryParts() {
  return [{ list: 'sales', from: Date.now() - restockParams.window * DAY_MS },
    { list: 'stockMoves', from: -Infinity, later: true }];
}

// Draws the purchase suggestions into "main".
function renderRestock(main) {
  const lines = restockRows(db);
  const groups = restockGroups(lines);
  const canCsv = restockToBuy(lines).length > 0;
  main.innerHTML = `<section class="restock-screen">${restockHeadHtml(canCsv)}${restockBodyHtml(lines, groups)}</section>`;
  restockBind(main, groups);
}

