// Markup of the payment dialog, built from its state.
/* global cart, esc, brl, titleX, findClient, payMethods, methodName, centsMask, pctText, isCardKind,
   paymentLabel, splitTurn, SPLIT_PEOPLE, QUICK_REAIS, PAY_MAX_INSTALLMENTS, shopPixKey */

// Text of a money field holding "cents" (as the field's mask writes it).
function moneyFieldText(cents) {
  return centsMask(String(Math.max(0, Math.round(Number(cents) || 0))));
}

// A label and value row; "labelHtml" is markup the caller built.
function payRow(labelHtml, value, cls = '', id = '') {
  return `<div class="sum-row${cls ? ' ' + esc(cls) : ''}"><span>${labelHtml}</span>` +
    `<b${id ? ` id="${esc(id)}"` : ''}>${esc(value)}</b></div>`;
}

function payHeadHtml(st) {
  const cod = cart.delivery && cart.cod
    ? '<p class="pay-note"><b>Cobrança na entrega.</b> Escolha a forma que o cliente vai usar. Em dinheiro, ' +
      'digite com quanto ele vai pagar: o troco que o entregador deve levar aparece abaixo.</p>' : '';
  const service = st.calc.service > 0
    ? `<p class="muted">${esc(`Inclui serviço (${pctText(st.calc.servicePct)}%)`)}</p>` : '';
  return titleX('Pagamento') + cod + payRow('Total', brl(st.calc.total), 'total') + service;
}

function payMethodsHtml(st) {
  const buttons = payMethods().filter((m) => m.enabled).map((m) => {
    const on = m.id === st.method;
    return `<button type="button" class="btn pay-method${on ? ' sel' : ''}" data-action="payMethod" ` +
      `data-id="${esc(m.id)}" aria-pressed="${on ? 'true' : 'false'}">${esc(m.name)}</button>`;
  });
  return `<div class="pay-methods">${buttons.join('')}</div>`;
}

function payCardHtml(m, st) {
  if (!isCardKind(m.kind)) return '';
  let inst = '';
  if (m.kind === 'credito') {
    const options = [];
    for (let n = 1; n <= PAY_MAX_INSTALLMENTS; n++) {
      options.push(`<option value="${esc(n)}"${String(n) === st.installmentsRaw ? ' selected' : ''}>${esc(n)}x</option>`);
    }
    inst = `<label>Parcelas<select id="pay_inst">${options.join('')}</select></label>`;
  }
  return `<div class="pay-card">${inst}<label>Taxa (%)<input id="pay_fee" data-max="6" inputmode="decimal" ` +
    `placeholder="0" value="${esc(st.feeRaw)}"></label></div>`;
}

function payAmountHtml(m, proposed) {
  return `<div class="pay-amount"><label>${esc(`Valor em ${m.name}`)}` +
    `<input id="pay_amount" data-money inputmode="numeric" autocomplete="off" value="${esc(moneyFieldText(proposed))}">` +
    '</label><button type="button" class="btn" data-action="payAdd"><span class="pay-plus">＋</span> Dividir ' +
    'pagamento</button></div>';
}

function paySplitHtml(st) {
  const options = SPLIT_PEOPLE.map((n) => `<option value="${esc(n)}"${n === st.people ? ' selected' : ''}>` +
    `${esc(n === 1 ? '1 pessoa (sem dividir)' : `${n} pessoas`)}</option>`).join('');
  let turn = '';
  if (st.people > 1) {
    const t = splitTurn(st.calc.total, st.payments, st.people);
    turn = t ? `Pessoa ${t.k} de ${t.n} · ${brl(t.share)}` : 'Todas as partes já foram lançadas.';
  }
  return `<div class="pay-split"><label>Dividir a conta entre<select id="pay_people">${options}</select></label>` +
    `<span class="pay-turn">${esc(turn)}</span></div>`;
}

function payKeypadHtml(m) {
  if (m.id === 'pix' && shopPixKey()) return '';
  const keys = ['7', '8', '9', '4', '5', '6', '1', '2', '3', '00', '0', '⌫'];
  const pad = keys.map((k) => `<button type="button" class="btn pay-key" data-action="payKey" data-key="${esc(k)}">` +
    `${esc(k)}</button>`).join('');
  const quick = m.id === 'dinheiro'
    ? QUICK_REAIS.map((r) => `<button type="button" class="btn small" data-action="payQuick" data-reais="${esc(r)}">` +
      `${esc(`+${r}`)}</button>`).join('') : '';
  return `<div class="pay-pad"><div class="pay-keys">${pad}</div><div class="pay-quick">` +
    `<button type="button" class="btn small" data-action="payExact">Exato</button>${quick}</div></div>`;
}

function payListHtml(st) {
  if (st.payments.length === 0) return '';
  const rows = st.payments.map((p, i) => {
    const remove = p.method === 'troca' ? ''
      : `<button type="button" class="btn small danger" data-action="payRemove" data-i="${esc(i)}" ` +
        'aria-label="Remover pagamento">×</button>';
    return `<li><span>${esc(paymentLabel(p, methodName(p.method)))}</span><b>${esc(brl(p.amount))}</b>${remove}</li>`;
  });
  return `<ul class="pay-list">${rows.join('')}</ul>`;
}

function payExcessHtml(st) {
  if (st.credit.excess <= 0) return '';
  return `<div class="pay-excess"><p><b>${esc(`Entregue ${brl(st.credit.excess)} em dinheiro ao cliente.`)}</b></p>` +
    '<p class="muted">É a diferença entre o crédito da troca e os produtos novos. O valor sai do caixa e fica ' +
    'registrado.</p></div>';
}

function payFootHtml(st) {
  const client = cart.clientId ? findClient(cart.clientId) : null;
  const changeLabel = st.credit.excess > 0 ? '<b>Dinheiro a devolver ao cliente</b>' : 'Troco';
  return '<div class="pay-figures">' + payRow('Falta', '', '', 'pay_missing') +
    payRow(changeLabel, '', 'change', 'pay_change') +
    '<p id="pay_warn" class="bad hidden">Troco só pode ser dado sobre pagamento em dinheiro.</p>' +
    '<div id="pay_confirm" class="pay-confirm hidden"><p id="pay_confirm_text"></p>' +
    '<button type="button" class="btn" data-action="payFix">Corrigir valor</button>' +
    '<button type="button" class="btn danger" data-action="payConfirm">Confirmar troco</button></div>' +
    (client ? `<p class="pay-client">${esc(`Cliente: ${client.name}`)}</p>` : '') + '</div>' +
    '<div class="pay-actions"><button type="button" class="btn" data-action="payBack">Voltar</button>' +
    '<button type="button" class="btn primary" id="pay_finish" data-action="payFinish">Concluir venda</button></div>';
}

// The whole dialog for state "st", effective method "m" and the amount
// proposed in the field: the choices on the left, the keypad or the Pix
// panel on the right, and what is missing or given back below.
function paymentHtml(st, m, proposed) {
  const pix = m.id === 'pix' ? '<div id="pay_pix" class="pay-pix"></div>' : '';
  return `<div class="pay"><div class="pay-head">${payHeadHtml(st)}</div><div class="pay-cols">` +
    `<div class="pay-main">${payMethodsHtml(st)}${payCardHtml(m, st)}${payAmountHtml(m, proposed)}` +
    `${paySplitHtml(st)}${payListHtml(st)}${payExcessHtml(st)}</div>` +
    `<div class="pay-side">${payKeypadHtml(m)}${pix}</div></div>` +
    `<div class="pay-foot">${payFootHtml(st)}</div></div>`;
}

// Fee field text of a method's configured fee (empty when 0).
function feeFieldText(m) {
  return m.fee > 0 ? pctText(m.fee) : '';
}
