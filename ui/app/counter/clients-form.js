// The client form: new or edit, masks, postal-code lookup and the checks.
/* global $, db, esc, uid, toast, openModal, closeModal, titleX, save, maskPhone, maskDoc, digitsOf,
   maskedOk, maskCep, cepAuto, cepRemember, view, renderView */

const CLIENT_TEXT_FIELDS = ['name', 'phone', 'doc', 'address', 'district', 'city'];

function clientField(id, label, value, extra = '') {
  return `<label for="${id}">${esc(label)}</label><input id="${id}" value="${esc(value)}"${extra}>`;
}

function clientFormHtml(c) {
  const v = c || {};
  return titleX(c ? 'Editar cliente' : 'Novo cliente') +
    '<form id="client_form" class="client-form" autocomplete="off">' +
    clientField('c_name', 'Nome', v.name || '') +
    clientField('c_phone', 'Telefone', maskPhone(v.phone), ' data-mask="phone" inputmode="tel" placeholder="(11) 99999-8888"') +
    clientField('c_doc', 'CPF/CNPJ', maskDoc(v.doc), ' data-mask="doc" inputmode="numeric"') +
    clientField('c_birth', 'Aniversário (opcional)', v.birth || '', ' type="date"') +
    // No length cap: maskCep keeps 8 digits, and a cap would cut a pasted
    // "01.310-100" before its digits are taken.
    clientField('c_cep', 'CEP (busca o endereço sozinho)', maskCep(v.cep),
      ' inputmode="numeric" placeholder="00000-000"') +
    '<div id="c_cep_hint" class="hint"></div>' +
    clientField('c_address', 'Endereço (rua e número)', v.address || '') +
    clientField('c_district', 'Bairro', v.district || '') +
    clientField('c_city', 'Cidade / UF', v.city || '') +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="submit" class="btn primary">Salvar</button></div></form>';
}

// The typed values, cleaned: texts trimmed, the postal code as digits.
function cleanClient(raw) {
  const out = {};
  for (const k of CLIENT_TEXT_FIELDS) out[k] = String(raw[k] ?? '').trim();
  out.birth = String(raw.birth ?? '').trim();
  out.cep = digitsOf(raw.cep);
  return out;
}

// The first problem of cleaned values that the masks do not cover:
// {field, msg} or null.
function clientProblem(v) {
  if (!v.name) return { field: 'c_name', msg: 'Informe o nome.' };
  if (v.cep && v.cep.length !== 8) {
    return { field: 'c_cep', msg: 'CEP incompleto: são 8 números (ou deixe vazio).' };
  }
  return null;
}

function readClientForm(form) {
  const get = (id) => $(`#${id}`, form).value;
  return cleanClient({
    name: get('c_name'), phone: get('c_phone'), doc: get('c_doc'), birth: get('c_birth'),
    cep: get('c_cep'), address: get('c_address'), district: get('c_district'), city: get('c_city'),
  });
}

function saveClientForm(form, c) {
  const v = readClientForm(form);
  const problem = clientProblem(v);
  if (problem) {
    const el = $(`#${problem.field}`, form);
    el.classList.add('bad');
    el.focus();
    return toast(problem.msg, true);
  }
  if (!maskedOk(form)) return;
  if (c) Object.assign(c, v);
  else db.clients.push({ id: uid(), ...v });
  save();
  closeModal();
  const main = $('#main');
  if (main && view === 'clients') renderView('clients', main);
}

// A postal-code answer: street, district and "{city}/{uf}" into the form.
function fillClientAddress(form, r, say) {
  const address = $('#c_address', form);
  if (r.street) address.value = `${r.street}, `;
  if (r.district) $('#c_district', form).value = r.district;
  if (r.city) $('#c_city', form).value = r.uf ? `${r.city}/${r.uf}` : r.city;
  address.focus();
  const end = address.value.length;
  address.setSelectionRange(end, end);
  say('Endereço preenchido. Complete o número.');
}

function onClientCepInput(form) {
  cepAuto($('#c_cep', form), $('#c_cep_hint', form), (r, say) => fillClientAddress(form, r, say));
}

// The new-client dialog, or the edit dialog of client "c".
function clientForm(c) {
  const m = openModal(clientFormHtml(c));
  const form = $('#client_form', m);
  cepRemember($('#c_cep', form));
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
  m.oninput = (ev) => {
    if (ev.target.id === 'c_cep') onClientCepInput(form);
  };
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    saveClientForm(form, c);
  });
}
