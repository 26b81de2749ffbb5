// The sales screen's cart lines and totals panel.
/* global currentUser, $, db, cart, esc, brl, cartCalc, servicePctSetting, document, lastSale, drawResults, lastAdded, FLASH_MS, Date,
   drawCartLines, keepTabStored, heldWaiting, saleAvail,
   negativeStockAllowed */

// Units of a line the stock does not cover: a tab served before the stock
// ran short keeps them, and the line says so.
function lineShortHtml(l) {
  if (negativeStockAllowed()) return '';
  const short = l.qty - Math.max(0, saleAvail(l.p, db.heldSales, cart));
  return short > 0 ? ` <span class="badge bad">${esc(`faltam ${short} no estoque`)}</span>` : '';
}

function lineBadge(l) {
  if (l.free > 0) return `<span class="badge ok">${esc(`${l.free} grátis`)}</span>`;
  if (l.promo) return '<span class="badge warn">promoção</span>';
  if (l.wholesale) return '<span class="badge">atacado</span>';
  return '';
}

function lineClass(l) {
  const last = !!lastAdded && lastAdded.id === l.id;
  const cls = [last ? 'last' : '', last && Date.now() - lastAdded.at < FLASH_MS ? 'flash' : ''];
  return cls.filter(Boolean).join(' ');
}

function cartLineHtml(l, i) {
  const id = esc(l.id);
  return `<tr class="${esc(lineClass(l))}" data-id="${id}"><td class="pdv-pos">${esc(i + 1)}</td>` +
    `<td class="pdv-name">${esc(l.p.name)} ${lineBadge(l)}${lineShortHtml(l)}</td>` +
    '<td class="pdv-qty"><div class="pdv-stepper">' +
    `<button type="button" class="btn small" data-action="qtyDown" data-id="${id}" aria-label="Menos um">−</button>` +
    `<input class="pdv-qty-in" type="number" min="0" step="1" data-qty="${id}" value="${esc(l.qty)}">` +
    `<button type="button" class="btn small" data-action="qtyUp" data-id="${id}" aria-label="Mais um">+</button>` +
    '</div></td>' +
    `<td class="right">${esc(brl(l.price))}</td><td class="right"><b>${esc(brl(l.total))}</b></td>` +
    `<td class="actions"><button type="button" class="btn small danger" data-action="removeLine" data-id="${id}" ` +
    'title="Remover item">×</button></td></tr>';
}

function emptyCartHtml() {
  if (db.products.length === 0) {
    return '<div class="pdv-empty"><p>Nenhum produto cadastrado.</p>' +
      '<p>Vá em <b>Produtos</b> para cadastrar ou carregar exemplos.</p></div>';
  }
  return '<div class="pdv-empty"><p>Digite o nome do produto</p><p>ou leia um código de barras (F2)</p>' +
    '<p class="muted">Dica: 6*cerveja adiciona 6 unidades</p></div>';
}

function cartLinesHtml(calc) {
  if (calc.lines.length === 0) return emptyCartHtml();
  return '<table class="pdv-cart"><thead><tr><th>Item</th><th>Produto</th><th>Qtd</th>' +
    '<th class="right">Unit.</th><th class="right">Total</th><th></th></tr></thead>' +
    `<tbody>${calc.lines.map(cartLineHtml).join('')}</tbody></table>`;
}

function sumRow(label, value, cls = '') {
  return `<div class="sum-row${cls ? ' ' + esc(cls) : ''}"><span>${esc(label)}</span><b>${esc(value)}</b></div>`;
}

function pctText(n) {
  return String(n).replace('.', ',');
}

function discountHtml(calc) {
  const shown = calc.discount > 0 ? `<span class="pdv-disc-amt">${esc(`− ${brl(calc.discount)}`)}</span>` : '';
  const over = calc.overLimit
    ? `<p class="pdv-over bad">${esc(`Seu limite é ${pctText(calc.limitPct)}% (${brl(calc.maxDiscount)}). ` +
      'Reduza o desconto ou chame um gerente.')}</p>` : '';
  return `<label class="pdv-disc">Desconto (R$ ou %)${shown}<input id="pdv_discount" data-max="12" ` +
    `placeholder="0,00 ou 10%" value="${esc(cart.discountRaw)}"></label>${over}`;
}

function exchangeHtml(calc) {
  const ex = cart.exchange;
  if (!ex) return '';
  const credit = Number(ex.credit) || 0;
  const rest = credit > calc.total ? 'Sobra a devolver em dinheiro' : 'A pagar';
  return '<div class="pdv-exchange">' +
    sumRow(`Crédito da troca (venda #${ex.number})`, `− ${brl(Math.min(credit, calc.total))}`) +
    sumRow(rest, brl(Math.abs(calc.total - credit))) +
    '<button type="button" class="btn small" data-action="cancelExchange">Cancelar a troca</button></div>';
}

function totalsButtonsHtml(calc) {
  const none = calc.lines.length === 0;
  const dis = (flag) => (flag ? ' disabled' : '');
  return '<div class="pdv-actions">' +
    `<button type="button" class="btn primary big" data-action="pay"${dis(none || calc.overLimit)}>Finalizar venda (F4)</button>` +
    `<button type="button" class="btn" data-action="suspend"${dis(none)}>Suspender (F8)</button>` +
    `<button type="button" class="btn" data-action="held">${esc(`Comandas (${heldWaiting(db.heldSales, cart).length}) (F9)`)}</button>` +
    `<button type="button" class="btn" data-action="lastSale"${dis(!lastSale(db.sales))} ` +
    'title="Comprovante da última venda: imprimir de novo ou enviar por WhatsApp">Última venda (F7)</button>' +
    `<button type="button" class="btn" data-action="clear"${dis(none)}>Limpar</button></div>`;
}

function totalsHtml(calc) {
  const units = calc.lines.reduce((t, l) => t + l.qty, 0);
  const table = cart.table
    ? `<div class="pdv-table"><b>${esc(`Mesa ${cart.table}`)}</b> ${esc(cart.nick)}</div>` : '';
  const svcPct = calc.servicePct || servicePctSetting(db.settings);
  return table +
    sumRow(`Subtotal · ${units} ${units === 1 ? 'item' : 'itens'}`, brl(calc.subtotal)) +
    discountHtml(calc) +
    (calc.fee > 0 ? sumRow('Taxa de entrega', brl(calc.fee)) : '') +
    `<label class="pdv-check"><input type="checkbox" id="pdv_service"${calc.servicePct ? ' checked' : ''}> ` +
    `${esc(`Taxa de serviço (${pctText(svcPct)}%)`)}</label>` +
    (calc.service > 0 ? sumRow(`Serviço ${pctText(calc.servicePct)}%`, brl(calc.service)) : '') +
    sumRow('Total', brl(calc.total), 'total') +
    exchangeHtml(calc) + totalsButtonsHtml(calc);
}

// Redraws the cart, its totals and the result list. Every change of the
// cart comes here, so the tab being served is stored here as it changes.
function drawCart() {
  keepTabStored();
  const lines = $('#pdv_lines');
  const totals = $('#pdv_totals');
  if (!lines || !totals) return;
  const calc = cartCalc(cart, db.settings, currentUser);
  const focused = document.activeElement && totals.contains(document.activeElement)
    ? document.activeElement.id : '';
  drawCartLines(lines, calc);
  totals.innerHTML = totalsHtml(calc);
  if (focused && $(`#${focused}`)) $(`#${focused}`).focus();
  const last = lines.querySelector('tr.last');
  if (last) last.scrollIntoView({ block: 'nearest' });
  drawResults();
}

