// The stock screen's dialog that opens closed packages into units sold by the dose.
/* global $, esc, toast, openModal, closeModal, titleX, save, audit, go, parseIntSafe, canAct,
   openBottles, openBottleView, openBottleUnits, openBottleDone */

function openBottleHtml(v) {
  return titleX(v.title) + `<p class="note">${esc(v.note)}</p>` +
    '<form id="bottle_form" class="stock-form form-grid" autocomplete="off" novalidate>' +
    '<label for="ob_n">Embalagens a abrir<input id="ob_n" type="number" min="1" step="1" value="1"></label>' +
    `<label for="ob_units">Unidades geradas<input id="ob_units" readonly value="${esc(v.count)}"></label>` +
    (canAct('custo') ? `<p class="muted full">${esc(v.costLine)}</p>` : '') +
    '<div class="modal-actions full"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="submit" class="btn primary">Abrir</button></div></form>';
}

function openBottleSubmit(p, form) {
  const n = parseIntSafe($('#ob_n', form).value);
  const refusal = openBottles(p, n);
  if (refusal) return toast(refusal, true);
  const done = openBottleDone(p, n);
  audit(done.audit);
  save();
  closeModal();
  go('stock');
  return toast(done.toast);
}

// Opens closed packages of "p" into its dose product.
function openBottleForm(p) {
  const v = openBottleView(p);
  if (v.error) return toast(v.error, true);
  const m = openModal(openBottleHtml(v));
  const form = $('#bottle_form', m);
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
  m.oninput = (ev) => {
    if (ev.target.id === 'ob_n') $('#ob_units', form).value = String(openBottleUnits(ev.target.value, v.count));
  };
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    openBottleSubmit(p, form);
  });
  return undefined;
}
