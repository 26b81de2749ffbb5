// The supplier dialog (new or edit) and deleting a supplier.
/* global $, db, esc, uid, toast, openModal, closeModal, titleX, confirmBox, save, maskPhone, maskDoc,
   maskedOk, markBad, supplierValues, supplierDeleteProblem, redrawBillsView */

function supplierFormHtml(s) {
  const v = s || {};
  return titleX(s ? 'Editar fornecedor' : 'Novo fornecedor') + '<form id="supplier_form" autocomplete="off">' +
    `<label>Nome<input id="s_name" value="${esc(v.name || '')}"></label>` +
    `<label>Telefone<input id="s_phone" data-mask="phone" inputmode="tel" placeholder="(11) 99999-8888" value="${esc(maskPhone(v.phone))}"></label>` +
    `<label>CNPJ/CPF<input id="s_doc" data-mask="doc" inputmode="numeric" value="${esc(maskDoc(v.doc))}"></label>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="submit" class="btn primary">Salvar</button></div></form>';
}

function saveSupplierForm(form, s) {
  const get = (id) => $(`#${id}`, form).value;
  const v = supplierValues({ name: get('s_name'), phone: get('s_phone'), doc: get('s_doc') });
  if (v.error) {
    const el = $('#s_name', form);
    markBad(el, true);
    el.focus();
    return toast(v.error, true);
  }
  if (!maskedOk(form)) return;
  // An edit applies to the record as it is now (a reload may have replaced it).
  const live = s ? db.suppliers.find((x) => x.id === s.id) : null;
  if (live) Object.assign(live, v);
  else if (!s) db.suppliers.push({ id: uid(), ...v });
  save();
  closeModal();
  redrawBillsView();
}

// The new-supplier dialog, or the edit dialog of supplier "s".
function supplierForm(s) {
  const m = openModal(supplierFormHtml(s));
  const form = $('#supplier_form', m);
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    saveSupplierForm(form, s);
  });
}

// Deletes supplier "s" after asking, unless an open bill names it.
async function deleteSupplier(s) {
  const problem = supplierDeleteProblem(s.id, db.payables);
  if (problem) return toast(problem, true);
  if (!(await confirmBox('Excluir este fornecedor?', 'Excluir'))) return;
  // An open bill added meanwhile still keeps it.
  const i = db.suppliers.findIndex((x) => x.id === s.id);
  if (i >= 0 && !supplierDeleteProblem(s.id, db.payables)) {
    db.suppliers.splice(i, 1);
    save();
  }
  redrawBillsView();
}
