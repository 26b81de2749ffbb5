// The dialog of delivery zones with their fees and of couriers.
/* global db, esc, toast, openModal, closeModal, titleX, inputMoney, markBad, audit, save, go, currentUser,
   zones, deliverers, checkDeliverySetup */

function zoneRowHtml(z) {
  return `<div class="dlv-cfg-row" data-row="zone" data-id="${esc(z.id || '')}">` +
    `<input data-f="name" data-max="40" placeholder="Bairro" aria-label="Bairro" value="${esc(z.name || '')}">` +
    '<input data-f="fee" data-money inputmode="numeric" placeholder="Taxa" aria-label="Taxa" ' +
    `value="${esc(z.id ? inputMoney(z.fee) : '')}">` +
    '<button type="button" class="btn small" data-remove="1" title="Tirar">×</button></div>';
}

function courierRowHtml(c) {
  return `<div class="dlv-cfg-row" data-row="courier" data-id="${esc(c.id || '')}">` +
    '<input data-f="name" data-max="40" placeholder="Nome do entregador" aria-label="Nome do entregador" ' +
    `value="${esc(c.name || '')}"><button type="button" class="btn small" data-remove="1" title="Tirar">×</button></div>`;
}

function deliveryConfigHtml() {
  return titleX('Bairros e entregadores') +
    '<p>Na venda com entrega, escolher o bairro já preenche a taxa (você ainda pode mudar o valor). ' +
    'O entregador pode ser escolhido na venda ou depois, na tela Entregas.</p>' +
    `<h3>Bairros e taxas</h3><div id="cf_zones">${zones(db).map(zoneRowHtml).join('')}</div>` +
    '<button type="button" class="btn small" data-add="zone">+ Bairro</button>' +
    `<h3>Entregadores</h3><div id="cf_couriers">${deliverers(db).map(courierRowHtml).join('')}</div>` +
    '<button type="button" class="btn small" data-add="courier">+ Entregador</button>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" id="cf_save">Salvar</button></div>';
}

function configRows(m, kind) {
  return [...m.querySelectorAll(`[data-row="${kind}"]`)].map((row) => ({
    el: row,
    id: row.dataset.id,
    name: row.querySelector('[data-f="name"]').value,
    fee: row.querySelector('[data-f="fee"]') ? row.querySelector('[data-f="fee"]').value : '',
  }));
}

function saveDeliveryConfig(m) {
  const zoneRows = configRows(m, 'zone');
  const courierRows = configRows(m, 'courier');
  const r = checkDeliverySetup(zoneRows, courierRows);
  if (r.error) {
    const row = (r.list === 'zone' ? zoneRows : courierRows)[r.index].el;
    const field = row.querySelector(`[data-f="${r.field}"]`);
    markBad(field, true);
    field.focus();
    toast(r.error, true);
    return;
  }
  db.deliveryZones = r.zones;
  db.deliverers = r.deliverers;
  audit(`Ajustou bairros (${r.zones.length}) e entregadores (${r.deliverers.length})`);
  save();
  closeModal();
  go('deliveries');
  toast('Bairros e entregadores salvos.');
}

// Opens the zones and couriers dialog (administrators and managers).
function deliveryConfig() {
  if (!currentUser || (currentUser.role !== 'admin' && currentUser.role !== 'gerente')) return;
  const m = openModal(deliveryConfigHtml());
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-add], [data-remove], [data-close], #cf_save');
    if (!el) return;
    if (el.hasAttribute('data-close')) closeModal();
    else if (el.id === 'cf_save') saveDeliveryConfig(m);
    else if (el.hasAttribute('data-remove')) el.closest('.dlv-cfg-row').remove();
    else if (el.dataset.add === 'zone') m.querySelector('#cf_zones').insertAdjacentHTML('beforeend', zoneRowHtml({}));
    else m.querySelector('#cf_couriers').insertAdjacentHTML('beforeend', courierRowHtml({}));
  };
}
