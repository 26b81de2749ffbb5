// The settings screen's external and cloud backup folder panel.
/* global $, esc, db, invoke, fmtDate, toast, errText, confirmBox, openModal, closeModal, titleX, flushSave,
   samePath, backupCountsText, documentCounts, backupKb, checkExtBackup, extWarned:writable, isStoreDamage,
   rescueDamagedStore, CHECKED_BACKUP_NOTE, UNCHECKED_BACKUP_NOTE, console, pickHostFile */

function extSectionHtml() {
  return '<h2 id="sec_ext">Cópia de segurança externa</h2><div class="card set-card">' +
    '<p class="muted">Cada backup automático também é copiado para uma pasta que você escolher (pendrive, HD ' +
    'externo ou pasta da nuvem). Protege os dados se este computador falhar.</p>' +
    '<p id="ext_status"></p><div class="set-buttons"><span id="ext_btns"></span>' +
    '<button type="button" class="btn" data-action="extPick">Escolher outra pasta…</button></div>' +
    '<div id="ext_cloud"></div>' +
    '<p class="muted">A cópia contém clientes, vendas e os PINs (em forma protegida): guarde o pendrive com ' +
    'cuidado. Para restaurar (por exemplo, em outro computador), use "Importar backup", clique em "Escolher ' +
    'arquivo…" e selecione um arquivo da pasta PDV-Tarvo-backup.</p></div>';
}

function extStatusHtml(info) {
  if (!info || !info.path) return '<span class="warn">Não configurada: os backups ficam só neste computador.</span>';
  if (info.lastError) {
    return `Pasta: <b>${esc(info.path)}</b><br>Falhou: <span class="warn">${esc(info.lastError)}</span>`;
  }
  const at = info.lastFileAt || info.lastOkAt;
  return `Pasta: ${esc(info.path)}<br>` +
    (at ? `Última cópia: ${esc(fmtDate(at))}` : 'Aguardando o próximo backup (ou use "Copiar agora").');
}

function extButtonsHtml(info) {
  if (!info || !info.path) return '';
  return '<button type="button" class="btn primary" data-action="extCopy">Copiar agora</button>' +
    '<button type="button" class="btn" data-action="extVerify" title="Abre a cópia mais recente e mostra o ' +
    'que há dentro, sem restaurar nada">Conferir se minha cópia abre</button>' +
    '<button type="button" class="btn danger" data-action="extClear">Desativar</button>';
}

function cloudFolderHtml(f, inUse) {
  const head = inUse ? `<b>✓ ${esc(f.label)} em uso</b>`
    : `<button type="button" class="btn small" data-action="extCloud" data-kind="${esc(f.kind)}" ` +
      `data-path="${esc(f.path)}">Usar ${esc(f.label)}</button>`;
  const warn = f.running ? '' : `<br><span class="warn">⚠ O programa do ${esc(f.label)} não está aberto neste ` +
    'computador: a cópia fica só aqui até você abri-lo e entrar na sua conta.</span>';
  return `<p class="set-cloud">${head} <small class="muted">${esc(f.path)}</small>${warn}</p>`;
}

function cloudListHtml(folders, info) {
  if (!folders.length) {
    return '<p class="muted">Nenhuma pasta de <b>OneDrive</b>, <b>Google Drive</b> ou <b>Dropbox</b> foi ' +
      'encontrada neste computador. Para ter a cópia na nuvem, instale e entre em um desses serviços e volte ' +
      'aqui, ou escolha uma pasta manualmente.</p>';
  }
  const current = info && info.path;
  return '<h3>Nuvem encontrada neste computador</h3>' +
    folders.map((f) => cloudFolderHtml(f, samePath(f.path, current))).join('') +
    '<p class="muted">A cópia fica na subpasta <b>PDV-Tarvo-backup</b> e o serviço a envia para a internet. ' +
    'Confira o ícone dele perto do relógio: precisa estar sincronizado.</p>';
}

async function extQuery(name) {
  try {
    return { ok: await invoke(name, {}) };
  } catch (e) {
    console.error(name, e);
    return { err: errText(e) };
  }
}

// Redraws the status line, its buttons and the cloud list; an answer that
// fails leaves its own area empty.
async function refreshExtPanel() {
  if (!$('#ext_status')) return;
  const [info, cloud] = await Promise.all([extQuery('external_backup_get'), extQuery('cloud_folders_detect')]);
  const line = $('#ext_status');
  const btns = $('#ext_btns');
  const area = $('#ext_cloud');
  if (!line) return;
  line.innerHTML = 'ok' in info ? extStatusHtml(info.ok) : '';
  btns.innerHTML = 'ok' in info ? extButtonsHtml(info.ok) : '';
  const folders = Array.isArray(cloud.ok) ? cloud.ok.filter((f) => f && typeof f.path === 'string') : null;
  area.innerHTML = folders ? cloudListHtml(folders, info.ok) : '';
}

// Runs "work" with button "el" disabled; its failure text is the toast.
async function withButton(el, work) {
  el.disabled = true;
  try {
    await work();
  } catch (e) {
    if (isStoreDamage(errText(e))) rescueDamagedStore(errText(e));
    else toast(errText(e), true);
  } finally {
    el.disabled = false;
  }
}

async function useCloud(el) {
  await withButton(el, async () => {
    await invoke('external_backup_use_cloud', { kind: el.dataset.kind, path: el.dataset.path });
    toast('Cópia na nuvem configurada.');
  });
  checkExtBackup();
  refreshExtPanel();
}

async function pickExtFolder() {
  if (await pickHostFile('external_backup_pick')) toast('Pasta de cópia externa configurada.');
  checkExtBackup();
  refreshExtPanel();
}

// "Copiar agora", on this panel and on the dashboard: the pending save, an
// automatic backup of the whole document (which the host copies to the
// external folder; asked for by the owner, so never held off by the
// once-a-minute pacing), then the external status tells how the copy went.
// "written" runs once the backup is written. Resolves with that status;
// fails with the host's text.
async function copyExternalNow(written = () => {}) {
  await flushSave();
  await invoke('write_auto_backup', { manual: true });
  written();
  const info = await invoke('external_backup_get', {});
  if (info && info.lastError) {
    // Announced here; the status check after it must not announce it again.
    extWarned = info.lastError;
    toast('Falhou: ' + info.lastError, true);
  } else {
    toast('Cópia externa concluída.');
  }
  return info;
}

async function copyExtNow(el) {
  await withButton(el, () => copyExternalNow());
  checkExtBackup();
  refreshExtPanel();
}

function verifyDialogHtml(v) {
  return titleX('Sua cópia abre ✓') +
    `<p>Arquivo ${esc(v.file)}, de ${esc(fmtDate(v.at))} (${esc(backupKb(v.bytes))} KB).</p>` +
    `<p class="ext-checksum">${esc(v.checksum === true ? CHECKED_BACKUP_NOTE : UNCHECKED_BACKUP_NOTE)}</p>` +
    '<div class="table-wrap"><table class="tbl"><tbody>' +
    `<tr><th>Na cópia</th><td>${esc(backupCountsText(v))}</td></tr>` +
    `<tr><th>Agora no sistema</th><td>${esc(backupCountsText(documentCounts(db)))}</td></tr>` +
    '</tbody></table></div><p class="muted">Se a cópia tiver bem menos do que o sistema, ela é antiga: use ' +
    '"Copiar agora". Nada foi restaurado nem alterado. Para restaurar em outro computador, use "Importar ' +
    'backup".</p>';
}

async function verifyExt(el) {
  await withButton(el, async () => {
    const v = await invoke('external_backup_verify', {});
    const m = openModal(verifyDialogHtml(v || {}));
    m.onclick = (ev) => {
      if (ev.target.closest('[data-close]')) closeModal();
    };
  });
}

async function clearExt() {
  const ok = await confirmBox('Parar de copiar os backups para a pasta externa? Os arquivos já copiados ' +
    'continuam lá.', 'Desativar');
  if (!ok) return;
  try {
    await invoke('external_backup_clear', {});
    extWarned = '';
    toast('Cópia externa desativada.');
  } catch (e) {
    toast(errText(e), true);
  }
  checkExtBackup();
  refreshExtPanel();
}

const EXT_ACTIONS = {
  extCloud: (el) => useCloud(el),
  extPick: () => pickExtFolder(),
  extCopy: (el) => copyExtNow(el),
  extVerify: (el) => verifyExt(el),
  extClear: () => clearExt(),
};
