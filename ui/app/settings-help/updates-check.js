// Software updates: the quiet checks, the once-per-version notice and the
// dashboard banner.
/* global HOST, invoke, currentUser, db, dbLocked, cart, view, go, esc, openModal, closeModal,
   titleX, modalOpen, openSession, localStorage, document, setInterval,
   updateIsNew, updateNotesHtml, UPDATE_NOTE_LINES, showUpdates, announce */

// The last check answer that found a version; it stays until the program ends.
let updateInfo = null;
// The dashboard banner was put off with "Depois".
let updateBannerHidden = false;
// The six-hour timer is running.
let updateQuietDone = false;

const UPDATE_SEEN_KEY = 'pdv-upd-seen';
const UPDATE_QUIET_EVERY_MS = 21600000;

function updateIsAdmin() {
  return !!currentUser && currentUser.role === 'admin';
}

// Asks the host; failures stay silent (the dialog shows its own).
async function runUpdateCheck() {
  if (!HOST || !currentUser) return;
  let answer;
  try {
    answer = await invoke('update_check', {});
  } catch (e) {
    return;
  }
  if (!answer || !answer.available) return;
  const fresh = updateIsNew(updateInfo, answer);
  updateInfo = answer;
  if (fresh) updateBannerHidden = false;
  announce('menu-changed');
  if (view === 'dash' && !updateBannerHidden && !document.getElementById('upd_note')) go('dash');
  maybeShowUpdateModal();
}

function checkUpdateQuiet() {
  runUpdateCheck();
  if (updateQuietDone) return;
  updateQuietDone = true;
  setInterval(runUpdateCheck, UPDATE_QUIET_EVERY_MS);
}

function updateSeen(version) {
  try {
    return localStorage.getItem(UPDATE_SEEN_KEY) === version;
  } catch (e) {
    return false;
  }
}

function updateNoticeHtml(info, admin) {
  const advice = admin
    ? 'Antes de instalar, o sistema faz uma cópia de segurança. Instale com o caixa fechado.'
    : 'Peça ao administrador da loja para instalar a atualização em Ajuda → Atualizações.';
  const open = admin ? '<button type="button" class="btn primary" data-action="updOpen">Ver e atualizar</button>' : '';
  return titleX(`Nova versão ${info.version}`) +
    `<p>Você está na versão ${esc(info.current)}. Suas vendas e cadastros continuam como estão.</p>` +
    updateNotesHtml(info.notes, esc, UPDATE_NOTE_LINES) + `<p class="muted">${esc(advice)}</p>` +
    '<div class="modal-actions"><button type="button" class="btn" data-action="updLater">Depois</button>' +
    `${open}</div>`;
}

// The notice, once per version per computer, when nothing is under way.
function maybeShowUpdateModal() {
  if (!updateInfo || !currentUser || dbLocked || !db) return;
  if (updateSeen(updateInfo.version)) return;
  if (openSession() || cart.items.length > 0 || modalOpen()) return;
  try {
    localStorage.setItem(UPDATE_SEEN_KEY, updateInfo.version);
  } catch (e) {
    // Not remembered: the notice may come again; nothing else is lost.
  }
  const m = openModal(updateNoticeHtml(updateInfo, updateIsAdmin()));
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action], [data-close]');
    if (!el) return;
    closeModal();
    if (el.dataset.action === 'updOpen') showUpdates(true);
  };
}

function updateBannerHtml() {
  if (!updateInfo || updateBannerHidden) return '';
  const role = currentUser ? currentUser.role : '';
  const advice = role === 'admin' ? 'Atualize quando o caixa estiver fechado.' : 'Peça ao administrador para instalar.';
  const open = role === 'admin' || role === 'gerente'
    ? '<button type="button" class="btn small primary" data-action="upd-go">Ver novidades e atualizar</button>' : '';
  return '<div class="card dash-banner warn" id="upd_note">' +
    `<p><b>Nova versão ${esc(updateInfo.version)} disponível.</b> ${esc(advice)}</p>` +
    `<div class="dash-banner-actions">${open}` +
    '<button type="button" class="btn small" data-action="upd-later">Depois</button></div></div>';
}

// After an update whose new version never brought its window up, the
// previous version is back: the first window says so. Asking also tells
// the host that this window is up, which ends the watch of a first start.
async function showUpdateStartNotice() {
  if (!HOST) return;
  let text = null;
  try {
    text = await invoke('update_start_notice', {});
  } catch (e) {
    return;
  }
  if (!text) return;
  openModal(titleX('Atualização desfeita') + `<p id="upd_start_notice">${esc(text)}</p>` +
    '<div class="modal-actions"><button type="button" class="btn primary" data-close="1">Entendi</button></div>');
}
