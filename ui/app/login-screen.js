// Sign-in layer. Interim version: signs in an existing operator with the PIN;
// first access, PIN set-up and recovery come with the full sign-in screens.
/* global $, esc, invoke, db:writable, loginInfo, loginActive:writable, view:writable, ROLE_LABEL,
   loadDb, enterAs, toast, errText, renderLoadFailure, renderFooter, renderTopMenu, localStorage,
   console */

function lastOperatorId() {
  try {
    return localStorage.getItem('pdv-last-op');
  } catch (e) {
    return null;
  }
}

function loginUsers() {
  return loginInfo ? loginInfo.users || [] : db.users;
}

function loginStoreName() {
  return loginInfo ? loginInfo.storeName : db.settings.storeName;
}

function loginBoxHtml(users) {
  const last = lastOperatorId();
  const options = users.map((u) => `<option value="${esc(u.id)}"${u.id === last ? ' selected' : ''}>` +
    `${esc(u.name)} — ${esc(ROLE_LABEL[u.role] || '')}${u.hasPin === false && !u.canSetup ? ' (sem PIN)' : ''}</option>`).join('');
  return '<div class="login-brand"><span class="lb-mark" aria-hidden="true">QV</span><span class="lb-name">Quenvar</span></div>' +
    `<h2 class="login-store">${esc(loginStoreName())}</h2>` +
    `<label>Operador<select id="login_user">${options}</select></label>` +
    '<label>PIN<input id="login_pin" type="password" inputmode="numeric" autocomplete="off"></label>' +
    '<button type="button" class="btn primary big" data-ok="1">Entrar</button>';
}

function noOperatorsHtml() {
  return '<h2>Primeiro acesso</h2><p>Nenhum operador cadastrado ainda.</p>';
}

async function signIn(layer) {
  const id = layer.querySelector('#login_user').value;
  const pinField = layer.querySelector('#login_pin');
  const pin = pinField.value.trim();
  let su;
  if (invoke) {
    try {
      su = await invoke('login', { userId: id, pin });
    } catch (e) {
      toast(errText(e), true);
      pinField.value = '';
      pinField.focus();
      return;
    }
    try {
      db = await loadDb();
    } catch (e) {
      console.error('load_db', e);
      renderLoadFailure(errText(e));
      return;
    }
  } else {
    su = db.users.find((u) => u.id === id);
    if (!su || (su.pin && su.pin !== pin)) {
      toast('PIN incorreto.', true);
      pinField.value = '';
      pinField.focus();
      return;
    }
  }
  try {
    localStorage.setItem('pdv-last-op', su.id);
  } catch (e) {
    // Only the preselection is lost.
  }
  enterAs(db.users.find((u) => u.id === su.id) || su, 'Entrou no sistema');
}

function renderLogin() {
  loginActive = true;
  view = '';
  const nav = $('#nav');
  if (nav) nav.innerHTML = '';
  const main = $('#main');
  main.classList.remove('fill');
  main.innerHTML = '';
  renderTopMenu();
  renderFooter();
  const layer = $('#modal');
  layer.onclick = null;
  layer.oninput = null;
  layer.onchange = null;
  layer.onkeydown = null;
  layer.onmousedown = null;
  const users = loginUsers();
  layer.innerHTML = `<div class="modal-box login-box">${users.length ? loginBoxHtml(users) : noOperatorsHtml()}</div>`;
  layer.classList.remove('hidden');
  if (!users.length) return;
  layer.onclick = (ev) => {
    if (ev.target.closest('[data-ok]')) signIn(layer);
  };
  layer.onkeydown = (ev) => {
    if (ev.key === 'Enter') signIn(layer);
  };
  layer.querySelector('#login_pin').focus();
}
