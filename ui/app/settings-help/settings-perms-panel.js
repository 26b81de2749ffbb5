// The settings screen's role-permissions panel: screens and money actions per role.
/* global $, esc, db, VIEWS, PERM_NOTES, PERM_ACT_ROWS, permScreenKeys, permissionsFrom, rolePerms, roleActs,
   audit, save, toast, document */

const PERM_ROLES = ['gerente', 'operador'];

function permBox(kind, role, key, on) {
  return `<td><input type="checkbox" data-${kind}-role="${esc(role)}" data-key="${esc(key)}"` +
    `${on ? ' checked' : ''}></td>`;
}

function permScreenRowsHtml() {
  const lists = { gerente: rolePerms('gerente') || [], operador: rolePerms('operador') || [] };
  return permScreenKeys().map((k) => {
    const note = PERM_NOTES[k] ? ` · <span class="muted">${esc(PERM_NOTES[k])}</span>` : '';
    return `<tr><td>${esc(VIEWS[k].label)}${note}</td>` +
      PERM_ROLES.map((r) => permBox('perm', r, k, lists[r].includes(k))).join('') + '</tr>';
  }).join('');
}

function permActRowsHtml() {
  return PERM_ACT_ROWS.map((a) => `<tr><td>${esc(a.label)} · <span class="muted">${esc(a.note)}</span></td>` +
    permBox('act', 'gerente', a.key, roleActs('gerente').includes(a.key)) +
    (a.operador ? permBox('act', 'operador', a.key, roleActs('operador').includes(a.key)) : '<td>—</td>') +
    '</tr>').join('');
}

function permTablesHtml() {
  return '<div class="table-wrap"><table class="tbl set-perm"><thead><tr><th>Tela</th><th>Gerente</th>' +
    `<th>Operador</th></tr></thead><tbody>${permScreenRowsHtml()}</tbody></table></div>` +
    '<div class="table-wrap"><table class="tbl set-perm"><thead><tr><th>Ação</th><th>Gerente</th>' +
    `<th>Operador</th></tr></thead><tbody>${permActRowsHtml()}</tbody></table></div>`;
}

function permsSectionHtml() {
  return '<h2 id="sec_perm">Permissões dos perfis</h2><div class="card set-card">' +
    '<p class="muted">Escolha quais telas o <b>gerente</b> e o <b>operador</b> podem abrir. O administrador ' +
    'sempre vê tudo. "Início" e "Central de ajuda" ficam sempre liberadas. Dar uma tela ao operador permite ' +
    '<b>ver</b>: o sistema continua impedindo que ele altere o que não é da frente de caixa.</p>' +
    `<div id="perm_tables">${permTablesHtml()}</div><div class="set-buttons">` +
    '<button type="button" class="btn" data-action="permReset">Voltar ao padrão</button>' +
    '<button type="button" class="btn primary" data-action="permSave">Salvar permissões</button></div></div>';
}

function tickedKeys(kind, role) {
  return [...document.querySelectorAll(`#perm_tables input[data-${kind}-role="${role}"]`)]
    .filter((el) => el.checked).map((el) => el.dataset.key);
}

function savePermissions() {
  db.settings.permissions = permissionsFrom({
    gerente: tickedKeys('perm', 'gerente'), operador: tickedKeys('perm', 'operador'),
    acts: { gerente: tickedKeys('act', 'gerente'), operador: tickedKeys('act', 'operador') },
  });
  audit('Alterou as permissões dos perfis');
  save();
  toast('Permissões salvas.');
}

function resetPermissions() {
  delete db.settings.permissions;
  audit('Voltou as permissões dos perfis ao padrão');
  save();
  const box = $('#perm_tables');
  if (box) box.innerHTML = permTablesHtml();
  toast('Permissões voltaram ao padrão.');
}

const PERMS_ACTIONS = {
  permSave: () => savePermissions(),
  permReset: () => resetPermissions(),
};
