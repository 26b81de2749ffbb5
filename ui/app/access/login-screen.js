// Sign-in screen, first access, first PIN and the administrator's recovery.
/* global $, esc, toast, openModal, closeModal, invoke, HOST, db:writable, loginInfo,
   loginActive:writable, view:writable, localStorage, console, document, window, ROLE_LABEL, enterAs, loadDb, save, audit, uid,
   renderLoadFailure, pinTrim, pinProblem, cleanStoreName,
   storeNameProblem, renderFirstAccess, takeHeldDocument, signInBusy:writable,
   lockHeld, byName */

const LAST_OP_KEY = 'pdv-last-op';

const EYE_OPEN = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">' +
  '<path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" fill="none" stroke="currentColor" ' +
  'stroke-width="2"/><circle cx="12" cy="12" r="3" fill="none" stroke="currentColor" ' +
  'stroke-width="2"/></svg>';
const EYE_SHUT = '<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true">' +
  '<path d="M1 12s4-7 11-7 11 7 11 7-4 7-11 7S1 12 1 12z" fill="none" stroke="currentColor" ' +
  'stroke-width="2"/><path d="M3 3l18 18" stroke="currentColor" stroke-width="2"/></svg>';

function lastOperatorId() {
  try {
    return localStorage.getItem(LAST_OP_KEY) || '';
  } catch (e) {
    return '';
  }
}

function rememberOperator(id) {
  try {
    localStorage.setItem(LAST_OP_KEY, id);
  } catch (e) { /* storage may be unavailable; the first operator is preselected then */ }
}

// Replaces the dialog layer's content directly, without a backdrop close,
// and binds "actions" by data-action; Enter runs "onEnter".
function signInLayer(inner, actions, onEnter) {
  const m = $('#modal');
  m.onclick = m.oninput = m.onchange = m.onkeydown = m.onmousedown = null;
  m.innerHTML = `<div class="modal-box login-box">${inner}</div>`;
  m.classList.remove('hidden');
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action]');
    if (el && m.contains(el) && actions[el.dataset.action]) actions[el.dataset.action](el, ev);
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && onEnter && !ev.target.closest('button')) {
      ev.preventDefault();
      onEnter();
    }
  };
  return m;
}

function pinFieldHtml(id, label, extra) {
  return `<label for="${esc(id)}">${esc(label)}</label>` +
    `<div class="pin-row"><input id="${esc(id)}" type="password" inputmode="numeric" ` +
    `autocomplete="off" data-max="12"${extra || ''}>` +
    `<button type="button" class="eye-btn" data-action="eye" data-for="${esc(id)}" ` +
    `aria-pressed="false" aria-label="Mostrar o PIN" title="Mostrar o PIN">${EYE_OPEN}</button></div>`;
}

function toggleEye(btn) {
  const field = $('#' + btn.dataset.for);
  if (!field) return;
  const show = field.type === 'password';
  field.type = show ? 'text' : 'password';
  btn.innerHTML = show ? EYE_SHUT : EYE_OPEN;
  btn.setAttribute('aria-pressed', show ? 'true' : 'false');
  const label = show ? 'Ocultar o PIN' : 'Mostrar o PIN';
  btn.setAttribute('aria-label', label);
  btn.title = label;
  field.focus();
}

function signInOperators() {
  if (loginInfo) return { users: loginInfo.users || [], storeName: loginInfo.storeName || '' };
  return { users: db.users || [], storeName: (db.settings && db.settings.storeName) || '' };
}

function operatorOptionHtml(u, selected) {
  const role = ROLE_LABEL[u.role] || '';
  const noPin = u.hasPin === false && u.canSetup === false ? ' (sem PIN)' : '';
  return `<option value="${esc(u.id)}"${selected ? ' selected' : ''}>` +
    `${esc(u.name)} — ${esc(role)}${esc(noPin)}</option>`;
}

function signInBoxHtml(users, storeName) {
  const last = lastOperatorId();
  const chosen = users.some((u) => u.id === last) ? last : users[0].id;
  const hasAdmin = users.some((u) => u.role === 'admin');
  return '<div class="login-brand"><span class="lb-mark" aria-hidden="true">QV</span>' +
    '<span class="lb-name">Quenvar</span></div>' +
    `<h2 class="login-store">${esc(storeName)}</h2>` +
    '<label for="login_user">Operador</label><select id="login_user">' +
    users.map((u) => operatorOptionHtml(u, u.id === chosen)).join('') + '</select>' +
    pinFieldHtml('login_pin', 'PIN') +
    (lockHeld ? '<p class="warn" data-held-note="1">Há alterações ainda não gravadas no banco de dados. ' +
      'O sistema continua tentando gravar; não feche o programa.</p>' : '') +
    '<button type="button" class="btn primary full" data-action="enter">Entrar</button>' +
    (hasAdmin ? '<button type="button" class="link" data-action="recover">' +
      'Esqueci o PIN do administrador</button>' : '');
}

function renderLogin() {
  loginActive = true;
  view = '';
  const nav = $('#nav');
  if (nav) nav.innerHTML = '';
  const main = $('#main');
  if (main) main.innerHTML = '';
  const { users, storeName } = signInOperators();
  if (users.length > 0) {
    signInLayer(signInBoxHtml(users, storeName), {
      eye: toggleEye,
      enter: () => signIn(),
      recover: () => showAdminRecovery(),
    }, () => signIn());
    $('#login_pin').focus();
    return;
  }
  renderFirstAccess();
}

// Loads the document after a sign-in command, then enters; a load failure
// shows the load-failure screen instead.
async function loadAndEnter(su, action) {
  let doc = db;
  try {
    if (!(await takeHeldDocument())) doc = await loadDb();
  } catch (e) {
    renderLoadFailure(e);
    return false;
  }
  db = doc;
  let record = db.users.find((u) => u.id === su.id);
  if (!record) {
    // A store that holds only operators (made by the host, or an older
    // database) loads as an empty document; without the record the next save
    // would delete the operator who just signed in.
    record = { id: su.id, name: su.name, role: su.role };
    db.users.push(record);
  }
  enterAs(record, action);
  return true;
}

async function signIn() {
  const id = $('#login_user').value;
  const field = $('#login_pin');
  const pin = pinTrim(field.value);
  if (!HOST) return signInWithoutHost(id, pin, field);
  signInBusy = true;
  try {
    await signInOnHost(id, pin, field);
  } finally {
    signInBusy = false;
  }
}

async function signInOnHost(id, pin, field) {
  let su;
  try {
    su = await invoke('login', { userId: id, pin });
  } catch (e) {
    if (String(e) === 'PIN_SETUP_REQUIRED') return showPinSetup(id);
    toast(String(e), true);
    field.value = '';
    field.focus();
    return;
  }
  rememberOperator(su.id);
  await loadAndEnter(su, 'Entrou no sistema');
}

// Browser mode keeps the operators in the page's own document.
function signInWithoutHost(id, pin, field) {
  const u = (db.users || []).find((x) => x.id === id);
  if (!u || (u.pin && u.pin !== pin)) {
    toast('PIN incorreto.', true);
    field.value = '';
    field.focus();
    return;
  }
  rememberOperator(u.id);
  enterAs(u, 'Entrou no sistema');
}

async function createFirstAdmin() {
  const store = cleanStoreName($('#fu_store').value);
  const storeErr = storeNameProblem(store);
  if (storeErr) return toast(storeErr, true);
  const name = $('#fu_name').value.trim() || 'Administrador';
  const pin = pinTrim($('#fu_pin').value);
  const pinErr = pinProblem(pin, pinTrim($('#fu_pin2').value));
  if (pinErr) return toast(pinErr, true);
  if (!HOST) {
    const u = { id: uid(), name, role: 'admin', commissionPct: 0, pin };
    db.users.push(u);
    db.settings.storeName = store;
    enterAs(u, 'Primeiro acesso: criou o administrador');
    save();
    return;
  }
  let su;
  try {
    su = await invoke('bootstrap_admin', { name, pin });
  } catch (e) {
    return toast(String(e), true);
  }
  let doc;
  try {
    doc = await loadDb();
  } catch (e) {
    return renderLoadFailure(e);
  }
  db = doc;
  let record = db.users.find((u) => u.id === su.id);
  if (!record) {
    record = { id: su.id, name: su.name, role: su.role };
    db.users.push(record);
  }
  db.settings.storeName = store;
  rememberOperator(su.id);
  enterAs(record, 'Primeiro acesso: criou o administrador');
  save();
  await firstRunExtras(pin);
}

async function firstRunExtras(pin) {
  if (!HOST) return;
  let key;
  try {
    key = await invoke('generate_recovery_key', { pin });
  } catch (e) {
    console.error('chave de recuperação', e);
    toast('Gere a chave de recuperação do PIN em Ajustes.', true);
    return;
  }
  audit('Gerou a chave de recuperação do administrador');
  save();
  showRecoveryKeyOnce(key);
}

function recoveryKeyBoxHtml(key) {
  return '<div class="rk-box" data-action="selectKey" style="font:700 22px var(--mono);' +
    'letter-spacing:1px;text-align:center;border:1px dashed var(--border);border-radius:6px;' +
    `padding:14px;margin:12px 0;user-select:all">${esc(key)}</div>`;
}

function selectWhole(el) {
  const range = document.createRange();
  range.selectNodeContents(el);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

/* global keepModalOpen */

// The check box and the button that alone close a shown key; the button
// waits for the box.
function recoveryKeyAckHtml(action, label) {
  return '<label class="check"><input type="checkbox" id="rk_ok"> Anotei a chave em um lugar seguro</label>' +
    `<div class="modal-actions"><button type="button" class="btn primary" data-action="${esc(action)}" disabled>` +
    `${esc(label)}</button></div>`;
}

function showRecoveryKeyOnce(key) {
  const m = openModal('<h2>Anote a chave de recuperação</h2>' +
    '<p>Se um dia esquecer o PIN do administrador, é esta chave que devolve o acesso. Guarde em ' +
    'papel, fora deste computador. Ela <b>não será mostrada de novo</b>.</p>' +
    recoveryKeyBoxHtml(key) +
    recoveryKeyAckHtml('done', 'Concluir'));
  keepModalOpen();
  m.onmousedown = null;
  m.onchange = (ev) => {
    if (ev.target.id === 'rk_ok') m.querySelector('[data-action="done"]').disabled = !ev.target.checked;
  };
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action]');
    if (!el) return;
    if (el.dataset.action === 'selectKey') selectWhole(el);
    if (el.dataset.action === 'done' && $('#rk_ok').checked) closeModal();
  };
}

function operatorName(userId) {
  const u = loginInfo && (loginInfo.users || []).find((x) => x.id === userId);
  return u && u.name ? u.name : 'Administrador';
}

function showPinSetup(userId) {
  const submit = async () => {
    const pin = pinTrim($('#sp_pin').value);
    const err = pinProblem(pin, pinTrim($('#sp_pin2').value));
    if (err) return toast(err, true);
    let su;
    try {
      su = await invoke('setup_first_pin', { userId, pin });
    } catch (e) {
      return toast(String(e), true);
    }
    rememberOperator(su.id);
    await loadAndEnter(su, 'Definiu o PIN e entrou');
  };
  signInLayer('<h2>Defina o seu PIN</h2>' +
    `<p>${esc(operatorName(userId))}: agora todos entram com PIN. Escolha de 6 a 12 dígitos.</p>` +
    pinFieldHtml('sp_pin', 'PIN') + pinFieldHtml('sp_pin2', 'Confirmar PIN') +
    '<div class="modal-actions"><button type="button" class="btn" data-action="back">Voltar</button>' +
    '<button type="button" class="btn primary" data-action="save">Salvar e entrar</button></div>',
  { eye: toggleEye, back: () => renderLogin(), save: submit }, submit);
  $('#sp_pin').focus();
}

function showAdminRecovery() {
  const admins = ((loginInfo && loginInfo.users) || []).filter((u) => u.role === 'admin')
    .sort(byName);
  const submit = async () => {
    const key = $('#rc_key').value.trim();
    if (!key) return toast('Informe a chave de recuperação.', true);
    const pin = pinTrim($('#rc_pin').value);
    const err = pinProblem(pin, pinTrim($('#rc_pin2').value));
    if (err) return toast(err, true);
    let su;
    try {
      su = await invoke('reset_admin_pin', { userId: $('#rc_user').value, key, pin });
    } catch (e) {
      return toast(String(e), true);
    }
    rememberOperator(su.id);
    if (await loadAndEnter(su, 'Recuperou o acesso com a chave de recuperação')) {
      toast('Chave usada. Gere uma nova em Ajustes.');
    }
  };
  signInLayer('<h2>Recuperar o acesso</h2>' +
    '<p>Use a chave de recuperação que foi anotada em Ajustes. Ela só vale uma vez.</p>' +
    '<label for="rc_user">Administrador</label><select id="rc_user">' +
    admins.map((u) => `<option value="${esc(u.id)}">${esc(u.name)}</option>`).join('') +
    '</select><label for="rc_key">Chave de recuperação</label>' +
    '<input id="rc_key" placeholder="XXXX-XXXX-XXXX-XXXX" autocomplete="off" spellcheck="false" ' +
    'data-max="40">' +
    pinFieldHtml('rc_pin', 'Novo PIN (6 a 12 dígitos)') + pinFieldHtml('rc_pin2', 'Confirmar novo PIN') +
    '<div class="modal-actions"><button type="button" class="btn" data-action="back">Voltar</button>' +
    '<button type="button" class="btn primary" data-action="save">Definir PIN e entrar</button></div>',
  { eye: toggleEye, back: () => renderLogin(), save: submit }, submit);
  $('#rc_key').focus();
}

function generateRecoveryKeyFlow(onDone) {
  let done = false;
  const generate = async () => {
    let key;
    try {
      key = await invoke('generate_recovery_key', { pin: pinTrim($('#gk_pin').value) });
    } catch (e) {
      return toast(String(e), true);
    }
    done = true;
    m.onmousedown = null;
    // The old key is gone now: this one must not be closed away unseen.
    keepModalOpen();
    m.querySelector('.modal-box').innerHTML = '<h2>Anote esta chave</h2>' +
      '<p>Guarde em papel, fora deste computador. Ela não será mostrada de novo.</p>' +
      recoveryKeyBoxHtml(key) + recoveryKeyAckHtml('finish', 'Anotei, concluir');
    m.onchange = (ev) => {
      if (ev.target.id === 'rk_ok') m.querySelector('[data-action="finish"]').disabled = !ev.target.checked;
    };
    audit('Gerou a chave de recuperação do administrador');
    save();
  };
  const m = openModal('<h2>Chave de recuperação</h2>' +
    '<p>Confirme o seu PIN. A chave anterior, se existir, deixa de valer.</p>' +
    pinFieldHtml('gk_pin', 'Seu PIN') +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-action="generate">Gerar chave</button></div>');
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action],[data-close]');
    if (!el) return;
    if (el.dataset.close && !done) return closeModal();
    if (el.dataset.action === 'eye') toggleEye(el);
    if (el.dataset.action === 'generate') generate();
    if (el.dataset.action === 'selectKey') selectWhole(el);
    if (el.dataset.action === 'finish' && $('#rk_ok').checked) {
      closeModal();
      if (onDone) onDone();
    }
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && !done) {
      ev.preventDefault();
      generate();
    }
  };
}
