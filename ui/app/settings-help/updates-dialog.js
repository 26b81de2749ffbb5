// Software updates: the "Atualizações" dialog for checking, setting the
// feed address and installing.
/* global HOST, invoke, errText, esc, toast, openModal, closeModal, titleX, confirmBox, currentUser,
   openSession, flushSave, reportError, updateNotesHtml, hostVersion */

const UPD_NO_ENDPOINT = 'O endereço de atualizações ainda não foi configurado.';

// What the dialog needs from the host; each failure counts as "none".
async function updatesDialogInfo() {
  const version = await hostVersion();
  const endpoint = await invoke('update_config_get', {}).catch(() => null);
  const fixed = await invoke('update_endpoint_fixed', {}).then((v) => v === true, () => false);
  return { version: version || '—', endpoint: endpoint || '', fixed };
}

function updatesDialogHtml(info, showField) {
  const status = info.endpoint
    ? '<p class="upd-status" id="upd_status">Clique em "Verificar agora".</p>'
    : `<p class="upd-status warn" id="upd_status">${esc(UPD_NO_ENDPOINT)}</p>`;
  const field = showField
    ? '<label class="upd-field">Endereço das atualizações (termina em latest.json)' +
      `<input id="upd_endpoint" type="text" placeholder="https://" value="${esc(info.endpoint)}"></label>` : '';
  const save = showField ? '<button type="button" class="btn" data-action="updSave">Salvar endereço</button>' : '';
  return titleX('Atualizações') + `<p>Versão instalada: ${esc(info.version)}</p>` + status + field +
    '<div id="upd_found"></div>' +
    `<div class="modal-actions" id="upd_actions">${save}` +
    '<button type="button" class="btn primary" data-action="updCheck">Verificar agora</button></div>';
}

// The status line: "kind" '' (plain), 'warn' or 'err'; "html" already escaped.
function updStatus(m, html, kind) {
  const el = m.querySelector('#upd_status');
  if (!el) return;
  el.className = 'upd-status' + (kind ? ' ' + kind : '');
  el.innerHTML = html;
}

async function updSaveEndpoint(m) {
  const text = m.querySelector('#upd_endpoint').value;
  try {
    await invoke('update_config_set', { endpoint: text });
    if (text.trim()) updStatus(m, 'Endereço salvo.', '');
    else updStatus(m, 'Endereço removido.', 'warn');
  } catch (e) {
    updStatus(m, esc(errText(e)), 'err');
  }
}

function updFoundHtml(answer) {
  const open = openSession()
    ? '<p class="warn">Há um caixa aberto. Feche o caixa antes de instalar.</p>' : '';
  return updateNotesHtml(answer.notes, esc) + open +
    '<p class="muted">Antes de instalar é feita uma cópia de segurança dos dados.</p>';
}

async function updCheckNow(m) {
  updStatus(m, 'Consultando…', '');
  let answer;
  try {
    answer = await invoke('update_check', {});
  } catch (e) {
    updStatus(m, esc(errText(e)), 'err');
    return;
  }
  if (!answer.hasEndpoint) {
    updStatus(m, 'Configure o endereço de atualizações.', 'warn');
  } else if (!answer.available) {
    updStatus(m, esc(`Você está na versão mais recente (${answer.current}).`), '');
  } else {
    updStatus(m, `<b>Nova versão ${esc(answer.version)} disponível</b>${esc(` (instalada: ${answer.current}).`)}`, '');
    m.querySelector('#upd_found').innerHTML = updFoundHtml(answer);
    if (currentUser && currentUser.role === 'admin') {
      m.querySelector('#upd_actions').innerHTML =
        '<button type="button" class="btn" data-action="updLater">Agora não</button>' +
        '<button type="button" class="btn primary" data-action="updInstall">Instalar e reiniciar</button>';
    }
  }
}

function updCloseOnX(m) {
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
  };
}

// "html": the dialog's markup, to bring it back after the question.
async function updInstall(m, html) {
  if (openSession()) {
    const ok = await confirmBox('Há um caixa aberto. O aplicativo vai fechar para instalar a atualização. ' +
      'Continuar mesmo assim?', 'Instalar');
    if (!ok) return;
    // The question replaced the dialog; bring it back without buttons.
    m = openModal(html);
  }
  updCloseOnX(m);
  m.querySelector('#upd_actions').innerHTML = '';
  updStatus(m, 'Guardando uma cópia de segurança, baixando e instalando… não feche o aplicativo.', '');
  await flushSave().catch(() => false);
  try {
    await invoke('update_install', {});
    updStatus(m, 'Instalando. O aplicativo vai reiniciar sozinho.', '');
  } catch (e) {
    const msg = errText(e);
    updStatus(m, esc(msg), 'err');
    reportError('update', msg);
  }
}

async function showUpdates(autoCheck) {
  if (!HOST) {
    toast('A atualização só funciona no aplicativo instalado.', true);
    return;
  }
  const info = await updatesDialogInfo();
  const showField = !!currentUser && currentUser.role === 'admin' && !info.fixed;
  const m = openModal(updatesDialogHtml(info, showField));
  const actions = {
    updSave: () => updSaveEndpoint(m),
    updCheck: () => updCheckNow(m),
    updLater: closeModal,
    updInstall: () => updInstall(m, m.querySelector('.modal-box').innerHTML),
  };
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action]');
    if (el && actions[el.dataset.action]) actions[el.dataset.action]();
    else if (ev.target.closest('[data-close]')) closeModal();
  };
  if (autoCheck === true) updCheckNow(m);
}
