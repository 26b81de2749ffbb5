// Markup of the product editor: the field grid, the kit lines, the promotion and the dose blocks.
/* global esc, inputMoney, titleX, productPickHtml, PROMO_DAYS */

// The text of a money field: empty for 0.
function prodMoneyText(cents) {
  return Number(cents) > 0 ? inputMoney(cents) : '';
}

// The text of a whole-number field: empty for 0.
function prodCountText(n) {
  return Number(n) > 0 ? String(n) : '';
}

function prodField(key, label, value, extra = '', cls = '') {
  return `<label${cls ? ` class="${cls}"` : ''}>${esc(label)}` +
    `<input id="pf_${key}" value="${esc(value)}" autocomplete="off"${extra}></label>`;
}

function prodNumField(key, label, value, max) {
  return prodField(key, label, value, ` inputmode="numeric" data-max="${max}"`);
}

function prodMoneyField(key, label, cents) {
  return prodField(key, label, prodMoneyText(cents), ' data-money inputmode="numeric" placeholder="0,00"');
}

function prodDatalist(id, names) {
  return `<datalist id="${id}">${names.map((n) => `<option value="${esc(n)}"></option>`).join('')}</datalist>`;
}

// A product choice of the editor: every product that is not a kit, other
// than "self", searched as it is typed. A chosen id that is no longer among
// them (a deleted product, or one that became a kit) stays chosen, so
// saving without touching it keeps the reference.
function prodPickHtml(attrs, none, self, chosen) {
  return productPickHtml({ attrs, none, chosen: chosen || '', skip: self ? self.id : '' });
}

function prodMainFields(v, opts) {
  return '<div class="form-grid">' +
    prodField('name', 'Nome', v.name || '', '', 'full') +
    prodField('barcode', 'Código de barras (vazio = gerar)', v.barcode || '', ' data-max="40" data-reads="code"') +
    prodField('category', 'Categoria', v.category || '', ' list="pf_cats" placeholder="Cerveja, Destilado…"') +
    prodField('brand', 'Marca', v.brand || '', ' list="pf_brands"') +
    (opts.showCost ? prodMoneyField('cost', 'Custo (R$)', v.cost) : '') +
    prodMoneyField('price', 'Preço varejo (R$)', v.price) +
    prodMoneyField('wholesalePrice', 'Preço atacado (R$)', v.wholesalePrice) +
    prodNumField('wholesaleMin', 'Atacado a partir de (qtd)', prodCountText(v.wholesaleMin), 5) +
    prodNumField('packSize', 'Unidades por caixa/fardo', String(Number(v.packSize) || 1), 4) +
    prodNumField('minStock', 'Estoque mínimo', String(Number(v.minStock) || 0), 6) +
    prodField('lot', 'Lote', v.lot || '', ' data-max="40"') +
    prodField('expiry', 'Validade', v.expiry || '', ' type="date"') +
    (opts.isNew ? prodNumField('stock', 'Estoque inicial', '0', 7) : '') +
    '</div>' + prodDatalist('pf_cats', opts.cats) + prodDatalist('pf_brands', opts.brands);
}

// One component row of the kit list.
function prodKitRowHtml(line, self) {
  const qty = line ? String(Number(line.qty) || 1) : '1';
  return '<div class="prod-kit-row">' + prodPickHtml('class="pf-kit-id"', 'Produto…', self, line ? line.id : '') +
    `<input class="pf-kit-qty" value="${esc(qty)}" inputmode="numeric" data-max="4" aria-label="Quantidade">` +
    '<button type="button" class="btn small" data-action="kitDel" title="Remover">×</button></div>';
}

function prodKitHtml(v, self) {
  const on = v.isKit === true;
  const lines = Array.isArray(v.kit) && v.kit.length ? v.kit : [null];
  return '<label class="prod-check"><input type="checkbox" id="pf_isKit"' + (on ? ' checked' : '') + '> ' +
    'É um kit/combo (a venda dá baixa nos componentes)</label>' +
    `<div id="pf_kit" class="prod-block${on ? '' : ' hidden'}"><h3>Componentes do kit</h3>` +
    `<div id="pf_kit_rows">${lines.map((l) => prodKitRowHtml(l, self)).join('')}</div>` +
    '<button type="button" class="btn small" data-action="kitAdd">+ Componente</button></div>';
}

function prodDaysHtml(days) {
  const on = new Set((Array.isArray(days) ? days : []).map(Number));
  return '<div class="promo-days">' + PROMO_DAYS.map((name, i) =>
    `<label class="prod-check"><input type="checkbox" name="pf_day" value="${i}"${on.has(i) ? ' checked' : ''}> ` +
    `${esc(name)}</label>`).join('') + '</div>';
}

function prodPromoHtml(pr) {
  const r = pr || {};
  const bundle = r.kind === 'bundle';
  return '<div class="prod-block"><p class="note">Promoção (opcional): em certos dias, horários ou datas. ' +
    'Preço menor ou "leve N pague M". Com preço promocional, vale o menor entre promoção e atacado.</p>' +
    '<div class="form-grid"><label>Tipo de promoção<select id="pf_promoKind">' +
    `<option value="price"${bundle ? '' : ' selected'}>Preço promocional</option>` +
    `<option value="bundle"${bundle ? ' selected' : ''}>Leve N pague M</option></select></label>` +
    `<label class="prod-check"><input type="checkbox" id="pf_promoActive"${r.active === false ? '' : ' checked'}> ` +
    'Promoção ligada</label>' +
    `<div class="pf-kind-price${bundle ? ' hidden' : ''}">` +
    prodMoneyField('promoPrice', 'Preço promocional (R$)', bundle ? 0 : r.price) + '</div>' +
    `<div class="pf-kind-bundle prod-pair${bundle ? '' : ' hidden'}">` +
    prodField('promoTake', 'Leve (unidades)', bundle ? prodCountText(r.take) : '', ' inputmode="numeric" data-max="2" placeholder="3"') +
    prodField('promoPay', 'Pague (unidades)', bundle ? prodCountText(r.pay) : '', ' inputmode="numeric" data-max="2" placeholder="2"') +
    '</div>' +
    prodField('promoFrom', 'Das (hora)', r.from || '', ' type="time"') +
    prodField('promoTo', 'Até (hora)', r.to || '', ' type="time"') +
    prodField('promoDateFrom', 'Data inicial', r.dateFrom || '', ' type="date"') +
    prodField('promoDateTo', 'Data final', r.dateTo || '', ' type="date"') +
    '<div class="full"><label>Dias da semana (nenhum marcado = todos os dias)</label>' +
    `${prodDaysHtml(r.days)}</div></div></div>`;
}

function prodDoseHtml(v, self) {
  const d = v.dose || {};
  return `<div id="pf_doseBox" class="prod-block${v.isKit === true ? ' hidden' : ''}">` +
    '<p class="note">Venda avulsa (opcional): esta embalagem rende unidades vendidas como outro produto. ' +
    'Serve para doses de uma garrafa e para cigarro solto (maço → unidade). Use "Abrir" em Estoque.</p>' +
    '<div class="form-grid"><label>Produto vendido avulso' +
    `${prodPickHtml('id="pf_doseId"', 'Sem venda avulsa', self, d.productId)}</label>` +
    prodNumField('doseCount', 'unidades por embalagem', prodCountText(d.count), 5) + '</div></div>';
}

// The whole editor of product "p" (nothing for a new one). "opts" =
// {showCost, cats, brands}.
function productFormHtml(p, opts) {
  const v = p || {};
  return titleX(p ? 'Editar produto' : 'Novo produto') +
    '<form id="product_form" class="product-form" autocomplete="off">' +
    prodMainFields(v, { ...opts, isNew: !p }) + prodKitHtml(v, p) + prodPromoHtml(v.promo) +
    prodDoseHtml(v, p) +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="submit" class="btn primary">Salvar</button></div></form>';
}
