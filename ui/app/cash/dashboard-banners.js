// The dashboard's attention banners: new version, external copy, missing copy, health check, and "Copiar agora".
/* global $, db, esc, toast, go, goAnchor, view, invoke, HOST, errText, currentUser,
   localStorage, bkInfo:writable, lastBackupAt:writable, updateInfo,
   updateBannerHidden:writable, EXT_SNOOZE_KEY, extCopyBanner, extReminderSnoozed, visibleHealthIssues,
   updateBannerHtml, showUpdates, isStoreDamage, rescueDamagedStore, announce, copyExternalNow */

// The health check's answer (a promise), asked once per run of the program.
let healthCache = null;
// Codes of the health issues acknowledged with "Entendi" during this run.
const healthDismissed = new Set();

// Makes the next dashboard ask the health check again, and show a failed
// backup again even after an earlier one was acknowledged.
function forgetHealthCheck() {
  healthCache = null;
  healthDismissed.delete('backup_fail');
}

// The host's health issues; a failed or refused check yields an empty list.
function healthIssues() {
  if (!healthCache) {
    healthCache = invoke
      ? invoke('health_check', {}).then((list) => (Array.isArray(list) ? list : []), () => [])
      : Promise.resolve([]);
  }
  return healthCache;
}

function dashForManagers() {
  return !!currentUser && ['admin', 'gerente'].includes(currentUser.role);
}

// Puts banner "html" right below the title: the later stands above the earlier.
function dashInsertBanner(root, html) {
  const head = $('.page-head', root);
  if (head && html) head.insertAdjacentHTML('afterend', html);
}

function dashStillShown(root) {
  return root.isConnected && view === 'dash';
}

function dashUpdateBanner(root) {
  if (!updateInfo || updateBannerHidden) return;
  dashInsertBanner(root, updateBannerHtml());
}

function dashExtHtml(b) {
  if (b.level === 'ok') return `<p class="muted dash-ext-ok" id="dash_ext">${esc(b.rest)}</p>`;
  const copy = b.copy ? '<button type="button" class="btn small primary" data-action="copyNow">Copiar agora</button>' : '';
  const settings = currentUser && currentUser.role === 'admin'
    ? '<button type="button" class="btn small" data-action="extSettings">Abrir ajustes da cópia</button>' : '';
  return `<div class="card dash-banner ${esc(b.level)}" id="dash_ext"><p><b>${esc(b.lead)}</b>${esc(b.rest)}</p>` +
    `<div class="dash-banner-actions">${copy}${settings}</div></div>`;
}

function dashStoredSnooze() {
  try {
    return localStorage.getItem(EXT_SNOOZE_KEY);
  } catch (e) {
    return null;
  }
}

function dashNoCopyHtml() {
  const admin = currentUser.role === 'admin';
  const advice = admin ? 'Escolha um pendrive, HD externo ou pasta da nuvem para guardar uma cópia.'
    : 'Peça ao administrador para configurar a cópia de segurança externa.';
  const configure = admin ? '<button type="button" class="btn small primary" data-action="extSettings">Configurar agora</button>' : '';
  return '<div class="card dash-banner warn" id="dash_nocopy"><p><b>Seus backups estão só neste computador.</b> ' +
    `Se ele estragar, os dados vão junto. ${esc(advice)}</p><div class="dash-banner-actions">${configure}` +
    '<button type="button" class="btn small" data-action="extSnooze">Lembrar depois</button></div></div>';
}

async function dashExtBanners(root, now) {
  let info;
  try {
    info = await invoke('external_backup_get', {});
  } catch (e) {
    return;
  }
  if (!info || !dashStillShown(root)) return;
  if (info.path) dashInsertBanner(root, dashExtHtml(extCopyBanner(info, now)));
  else if (!extReminderSnoozed(dashStoredSnooze(), now)) dashInsertBanner(root, dashNoCopyHtml());
}

function dashHealthHtml(issues) {
  const bad = issues.some((i) => i.level === 'bad');
  const codes = JSON.stringify(issues.map((i) => i.code));
  return `<div class="card dash-banner ${bad ? 'bad' : 'warn'}" id="dash_health" data-codes="${esc(codes)}">` +
    '<p><b>Verificação do sistema</b></p><ul>' + issues.map((i) => `<li>${esc(i.text)}</li>`).join('') + '</ul>' +
    '<div class="dash-banner-actions"><button type="button" class="btn small" data-action="healthOk">Entendi</button></div></div>';
}

async function dashHealthBanner(root) {
  const issues = visibleHealthIssues(await healthIssues(), healthDismissed);
  if (issues.length && dashStillShown(root)) dashInsertBanner(root, dashHealthHtml(issues));
}

// Inserts the banners into dashboard root "root" as their answers arrive.
// Every host call fails silently: its banner is just not shown.
function dashBanners(root, now) {
  dashUpdateBanner(root);
  if (!HOST || !invoke || !dashForManagers()) return;
  if (db.products.length > 0 || db.sales.length > 0) dashExtBanners(root, now);
  dashHealthBanner(root);
}

// "Copiar agora" (copyExternalNow); the status bar shows the copy at once.
async function dashCopyNow(btn) {
  btn.disabled = true;
  try {
    const info = await copyExternalNow(() => {
      lastBackupAt = Date.now();
    });
    bkInfo = info || null;
    announce('status-changed');
  } catch (e) {
    forgetHealthCheck();
    if (isStoreDamage(errText(e))) return rescueDamagedStore(errText(e));
    toast(errText(e), true);
  }
  if (view === 'dash') go('dash');
}

function dashRemove(root, id) {
  const el = root.querySelector('#' + id);
  if (el) el.remove();
}

function dashSnooze(root) {
  try {
    localStorage.setItem(EXT_SNOOZE_KEY, String(Date.now()));
  } catch (e) {
    // Storage unavailable: the reminder simply comes back next time.
  }
  dashRemove(root, 'dash_nocopy');
}

function dashHealthOk(root) {
  const card = root.querySelector('#dash_health');
  if (!card) return;
  for (const code of JSON.parse(card.dataset.codes)) healthDismissed.add(code);
  card.remove();
}

function dashHideUpdate(root) {
  updateBannerHidden = true;
  dashRemove(root, 'upd_note');
}

// Click actions of the banners inside dashboard root "root".
function dashBannerActions(root) {
  return {
    copyNow: (el) => dashCopyNow(el),
    extSettings: () => goAnchor('settings', 'sec_ext'),
    extSnooze: () => dashSnooze(root),
    healthOk: () => dashHealthOk(root),
    'upd-go': () => showUpdates(true),
    'upd-later': () => dashHideUpdate(root),
  };
}
