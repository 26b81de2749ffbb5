// The operators screen: list, PIN status, the form and the activity log.
/* global $, esc, toast, openModal, closeModal, confirmBox, invoke, HOST, db, currentUser,
   ROLE_LABEL, save, flushSave, audit, uid, fmtDate, userCommissionPct, pinTrim, pinProblem,
   parseCommissionPct, commissionField, onAction, console, view, CSS */

function commissionCell(u) {
  const pct = userCommissionPct(u);
  return pct ? String(pct).replace('.', ',') + '%' : '—';
}

// users_pin_status of the screen on show; null until it is known.
let usersPinStatus = null;

// The only administrator who can sign in: the host refuses a save that
// demotes or deletes it, so the screen offers neither. Until the PIN status
// is known every administrator counts as having a PIN.
function isLastAdmin(u) {
  const hasPin = (x) => !usersPinStatus || usersPinStatus[x.id] === true;
  if (!u || u.role !== 'admin' || !hasPin(u)) return false;
  return !(db.users || []).some((x) => x !== u && x.role === 'admin' && hasPin(x));
}

function userRowHtml(u) {
  const me = currentUser && currentUser.id === u.id;
  return `<tr data-id="${esc(u.id)}"><td><b>${esc(u.name)}</b>` +
    `${me ? ' <span class="badge">você</span>' : ''}</td>` +
    `<td>${esc(ROLE_LABEL[u.role] || u.role)}</td>` +
    `<td class="num">${esc(commissionCell(u))}</td>` +
    `<td class="pin-cell" data-pin-for="${esc(u.id)}">…</td>` +
    `<td class="actions"><button type="button" class="btn small" data-action="edit" data-id="${esc(u.id)}">Editar</button>` +
    (me || isLastAdmin(u) ? ''
      : `<button type="button" class="btn small danger" data-action="remove" data-id="${esc(u.id)}">Excluir</button>`) +
    '</td></tr>';
}

function auditRowsHtml() {
  const rows = (db.auditLog || []).slice(0, 50);
  if (rows.length === 0) return '<tr><td colspan="3" class="muted">Sem registros.</td></tr>';
  return rows.map((a) => `<tr><td>${esc(fmtDate(a.at))}</td><td>${esc(a.name)}</td>` +
    `<td>${esc(a.action)}</td></tr>`).join('');
}

function renderUsers(main) {
  usersPinStatus = null;
  main.innerHTML = '<section class="users-screen"><div class="page-head"><h1>Operadores</h1>' +
    '<button type="button" class="btn primary" data-action="add">+ Novo operador</button></div>' +
    '<div class="table-wrap"><table class="tbl"><thead><tr><th>Nome</th><th>Perfil</th><th class="num">Comissão</th>' +
    '<th>PIN</th><th class="actions"></th></tr></thead><tbody>' + (db.users || []).map(userRowHtml).join('') +
    '</tbody></table></div>' +
    '<h2 id="sec_audit">Registro de atividades</h2><div class="table-wrap"><table class="tbl"><thead><tr><th>Data/hora</th>' +
    `<th>Operador</th><th>Ação</th></tr></thead><tbody>${auditRowsHtml()}</tbody></table></div></section>`;
  const root = main.firstElementChild;
  const byId = (id) => (db.users || []).find((u) => u.id === id);
  onAction(root, 'click', {
    add: () => userForm(),
    edit: (el) => userForm(byId(el.dataset.id)),
    remove: (el) => removeUser(byId(el.dataset.id), main),
  });
  fillPinStatus(root);
}

async function fillPinStatus(root) {
  if (!HOST) return;
  let status;
  try {
    status = await invoke('users_pin_status', {});
  } catch (e) {
    console.error('users_pin_status', e);
    return;
  }
  usersPinStatus = status || {};
  for (const cell of root.querySelectorAll('[data-pin-for]')) {
    const has = usersPinStatus[cell.dataset.pinFor] === true;
    cell.textContent = has ? '••••' : 'sem PIN — não consegue entrar';
    cell.classList.toggle('bad', !has);
  }
  for (const u of db.users || []) {
    const remove = isLastAdmin(u) && root.querySelector(`[data-action="remove"][data-id="${CSS.escape(u.id)}"]`);
    if (remove) remove.remove();
  }
}

async function removeUser(u, main) {
  if (!u) return;
  if ((db.users || []).length <= 1) return toast('É preciso ao menos um operador.', true);
  const yes = await confirmBox(`Excluir o operador "${u.name}"?`, 'Excluir');
  if (!yes) return;
  db.users = db.users.filter((x) => x !== u);
  save();
  audit(`Excluiu o operador ${u.name}`);
  renderUsers(main);
}

function userFormHtml(u) {
  const role = u ? u.role : 'operador';
  const roles = (isLastAdmin(u) ? ['admin'] : ['admin', 'gerente', 'operador']).map((r) =>
    `<option value="${esc(r)}"${r === role ? ' selected' : ''}>${esc(ROLE_LABEL[r])}</option>`).join('');
  return `<h2>${u ? 'Editar operador' : 'Novo operador'}</h2>` +
    `<label for="u_name">Nome</label><input id="u_name" value="${esc(u ? u.name : '')}">` +
    `<label for="u_role">Perfil</label><select id="u_role">${roles}</select>` +
    '<label for="u_comm">Comissão (%)</label><input id="u_comm" inputmode="decimal" ' +
    `placeholder="0 = sem comissão" value="${esc(u ? commissionField(u.commissionPct) : '')}">` +
    `<label for="u_pin">PIN ${u ? '(vazio mantém o atual)' : '(obrigatório, 6 a 12 dígitos)'}</label>` +
    '<input id="u_pin" type="password" inputmode="numeric" autocomplete="off" data-max="12">' +
    '<label for="u_pin2">Confirmar PIN</label>' +
    '<input id="u_pin2" type="password" inputmode="numeric" autocomplete="off" data-max="12">' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-save="1">Salvar</button></div>';
}

// The form's fields checked in order: {record fields, pin} or {error}.
function readUserForm(isNew) {
  const name = $('#u_name').value.trim();
  if (!name) return { error: 'Informe o nome.' };
  const pin = pinTrim($('#u_pin').value);
  if (isNew && !pin) return { error: 'Informe o PIN do operador.' };
  if (pin) {
    const err = pinProblem(pin, pinTrim($('#u_pin2').value));
    if (err) return { error: err };
  }
  const comm = parseCommissionPct($('#u_comm').value);
  if (comm.error) return { error: comm.error };
  return { name, role: $('#u_role').value, commissionPct: comm.pct, pin };
}

async function saveUserForm(u) {
  const form = readUserForm(!u);
  if (form.error) return toast(form.error, true);
  let record = u;
  if (!record) {
    record = { id: uid(), name: form.name, role: form.role, commissionPct: form.commissionPct };
    db.users.push(record);
  } else {
    record.name = form.name;
    record.role = form.role;
    record.commissionPct = form.commissionPct;
  }
  audit(`${u ? 'Editou' : 'Criou'} o operador ${form.name}`);
  save();
  if (form.pin && HOST) {
    // The host takes a PIN only for an operator it has stored.
    if (!(await flushSave())) return;
    try {
      await invoke('set_user_pin', { userId: record.id, pin: form.pin });
    } catch (e) {
      return toast(String(e), true);
    }
  } else if (form.pin) {
    record.pin = form.pin;
    save();
  }
  closeModal();
  const main = $('#main');
  if (main && view === 'users') renderUsers(main);
}

function userForm(u) {
  const m = openModal(userFormHtml(u));
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) return closeModal();
    if (ev.target.closest('[data-save]')) saveUserForm(u);
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && !ev.target.closest('button')) {
      ev.preventDefault();
      saveUserForm(u);
    }
  };
}
