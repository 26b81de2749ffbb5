// The status bar (operator, version, online, external backup, save, cash) and the clock.
/* global $, esc, invoke, hostVersion, currentUser, ROLE_LABEL, saveState:writable, lastSavedAt:writable, dbLocked,
   bkInfo, openSession, can, blindClose, sessionSummary, operatorText, extBackupBadge, cashBadge, hhmm,
   go, goAnchor, persistNow, unsavedCount, toast, navigator, console, setInterval, setTimeout, showUpdates */

let appVersion = '';
let netState = 'unknown';
let netBusy = false;
let wentOffline = false;

function footSave(state) {
  saveState = state;
  if (state === 'saved') lastSavedAt = Date.now();
  renderFooter();
}

function isManager() {
  return !!currentUser && (currentUser.role === 'admin' || currentUser.role === 'gerente');
}

function operatorHtml() {
  const o = operatorText(currentUser, ROLE_LABEL);
  if (!o) return '<span class="ft-op"></span>';
  return `<span class="ft-op"><b>${esc(o.name)}</b>${o.role ? ' · ' + esc(o.role) : ''}</span>`;
}

function versionHtml() {
  if (!appVersion) return '';
  if (isManager()) {
    return `<button type="button" class="ft-link" data-version="1" title="Versão instalada. Clique para verificar atualizações.">v${esc(appVersion)}</button>`;
  }
  return `<span class="muted" title="Versão instalada">v${esc(appVersion)}</span>`;
}

function netHtml() {
  if (netState === 'unknown') return '';
  if (netState === 'offline') return '<span class="ft-status bad">Offline</span>';
  return '<span class="ft-status ok" title="Conectado à internet">Online</span>';
}

function extBackupHtml() {
  if (!invoke || !bkInfo || !isManager()) return '';
  const isAdmin = currentUser.role === 'admin';
  const b = extBackupBadge(bkInfo, Date.now(), isAdmin);
  const cls = { link: 'ft-link', muted: 'ft-link muted', alert: 'ft-alert', warn: 'ft-alert warn' }[b.style];
  if (isAdmin) return `<button type="button" class="${cls}" data-backup="1" title="${esc(b.tip)}">${esc(b.text)}</button>`;
  return `<span class="${cls}" title="${esc(b.tip)}">${esc(b.text)}</span>`;
}

function saveHtml() {
  if (dbLocked) return '<span class="ft-status bad">Gravação bloqueada</span>';
  if (saveState === 'error') {
    const n = unsavedCount();
    const what = n === 1 ? '1 alteração não gravada' : `${n} alterações não gravadas`;
    return '<button type="button" class="ft-alert ft-unsaved" data-retry="1" title="Os dados ainda não estão no banco. Tentar gravar de novo">' +
      `⚠ Falha ao salvar · ${esc(what)} · tentar de novo</button>`;
  }
  if (saveState === 'saving') return '<span class="ft-status warn">Salvando…</span>';
  const tip = lastSavedAt ? `Dados salvos às ${hhmm(lastSavedAt)}` : 'Dados salvos';
  return `<span class="ft-dot" role="img" aria-label="Dados salvos" title="${esc(tip)}"></span>`;
}

function cashHtml() {
  if (!currentUser) return '';
  const s = openSession();
  const mayOpen = can('cash');
  if (!s) {
    return mayOpen ? '<button type="button" class="ft-alert" data-go="cash">Caixa fechado · abrir</button>'
      : '<span class="ft-status bad">Caixa fechado</span>';
  }
  const expected = blindClose() ? null : sessionSummary(s).expected;
  const b = cashBadge(s, Date.now(), expected);
  if (!mayOpen) return `<span class="ft-cash" title="${esc(b.tip)}">${esc(b.text)}</span>`;
  return `<button type="button" class="${b.stale ? 'ft-alert warn' : 'ft-link'}" data-go="cash" title="${esc(b.tip)}">${esc(b.text)}</button>`;
}

function renderFooter() {
  const foot = $('#foot');
  if (!foot) return;
  foot.innerHTML = operatorHtml() + versionHtml() + '<span class="ft-gap"></span>' +
    netHtml() + extBackupHtml() + saveHtml() + cashHtml();
  footClock();
}

// Bound once on the fixed #foot element.
function bindFooter(foot) {
  foot.addEventListener('click', (ev) => {
    const el = ev.target.closest('[data-go], [data-retry], [data-version], [data-backup]');
    if (!el) return;
    if (el.dataset.go) go(el.dataset.go);
    else if (el.dataset.retry) persistNow();
    else if (el.dataset.version) showUpdates();
    else goAnchor('settings', 'sec_ext');
  });
}

const WEEKDAY_FORMAT = new Intl.DateTimeFormat('pt-BR', { weekday: 'short' });

// "seg 14/12 · 09:05" into the menu bar's clock.
function clockText(ms) {
  const d = new Date(ms);
  const day = WEEKDAY_FORMAT.format(d).replace('.', '');
  const dd = String(d.getDate()).padStart(2, '0');
  const mm = String(d.getMonth() + 1).padStart(2, '0');
  return `${day} ${dd}/${mm} · ${hhmm(ms)}`;
}

function footClock() {
  const el = $('#top-clock');
  if (el) el.textContent = clockText(Date.now());
}

async function loadAppVersion() {
  if (!invoke) return;
  appVersion = (await hostVersion()) || '';
  renderFooter();
}

// Only an explicit "offline" from the platform counts as offline; with the
// host a real connection test decides.
async function netCheck() {
  if (netBusy) return;
  netBusy = true;
  try {
    let online = navigator.onLine !== false;
    if (online && invoke) {
      try {
        online = !!(await invoke('net_status', {}));
      } catch (e) {
        console.error('net_status', e);
      }
    }
    const next = online ? 'online' : 'offline';
    if (next !== netState) {
      netState = next;
      renderFooter();
    }
  } finally {
    netBusy = false;
  }
}

async function onPlatformOnline() {
  await netCheck();
  if (wentOffline && netState === 'online') toast('Conexão restabelecida.');
  wentOffline = netState === 'offline';
}

function onPlatformOffline() {
  wentOffline = true;
  netState = 'offline';
  renderFooter();
  toast('Sem conexão com a internet.', true);
}

// Clock every second, status bar every 15 s, online check 1.5 s after load
// and then every 30 s, plus the platform's online/offline events.
function startFrameTimers(win) {
  setInterval(footClock, 1000);
  setInterval(renderFooter, 15000);
  setTimeout(() => {
    netCheck();
    setInterval(netCheck, 30000);
  }, 1500);
  win.addEventListener('online', onPlatformOnline);
  win.addEventListener('offline', onPlatformOffline);
}
