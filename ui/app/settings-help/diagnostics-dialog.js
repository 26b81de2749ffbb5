// The diagnostics dialog of the Help menu: the host's summary, the
// document's figures and the newest errors, ready to paste to support.
/* global invoke, esc, openModal, closeModal, titleX, toast, errText, currentUser, reportError,
   copyText, diagRows, diagErrorLines, diagCopyText */

// The four host answers; without the host none is asked.
async function diagInfo() {
  const info = { summary: null, ext: null, errors: [], reportsOn: null, now: Date.now() };
  if (!invoke) return info;
  info.summary = await invoke('diagnostics', {});
  info.ext = await invoke('external_backup_get', {}).catch(() => null);
  info.errors = await invoke('recent_errors', {}).then((l) => (Array.isArray(l) ? l : []), () => []);
  info.reportsOn = await invoke('error_report_get', {}).then((v) => (typeof v === 'boolean' ? v : null), () => null);
  return info;
}

function diagHtml(rows, lines, info) {
  const table = rows.map(([label, value]) =>
    `<tr><th>${esc(label)}</th><td>${esc(value)}</td></tr>`).join('');
  const errors = lines.length ? '<h3>Erros recentes</h3><div class="diag-errors">' +
    lines.map((l) => `<div>${esc(l)}</div>`).join('') + '</div>' : '';
  const on = info.reportsOn;
  const test = on === true ? '<button type="button" class="btn" data-action="diagTest">Testar envio</button>' : '';
  const toggle = on !== null && currentUser && currentUser.role === 'admin'
    ? `<button type="button" class="btn" data-action="diagToggle">${on ? 'Desligar envio' : 'Ligar envio'}</button>` : '';
  return titleX('Diagnóstico') + `<div class="diag-view"><table class="tbl diag-tbl"><tbody>${table}</tbody></table>` +
    `${errors}</div><div class="modal-actions">${test}${toggle}` +
    '<button type="button" class="btn primary" data-action="diagCopy">Copiar</button></div>';
}

// "button": shows that the send is under way (a service that does not
// answer takes its whole time-out) and cannot be pressed twice meanwhile.
async function diagSendTest(button) {
  const label = button.textContent;
  button.disabled = true;
  button.textContent = 'Enviando…';
  reportError('teste', 'Teste manual de envio de erros (Diagnóstico)');
  try {
    const n = Number(await invoke('error_report_flush', {})) || 0;
    toast(n > 0 ? `Envio de teste concluído (${n} tipo(s) de erro enviados).` : 'Nada para enviar.');
  } catch (e) {
    toast(`Não foi possível enviar agora: ${errText(e)}`, true);
  } finally {
    button.disabled = false;
    button.textContent = label;
  }
}

async function diagToggle(on) {
  try {
    await invoke('error_report_set', { on: !on });
    closeModal();
    toast(on ? 'Envio de erros desligado.' : 'Envio de erros ligado.');
  } catch (e) {
    toast(errText(e), true);
  }
}

async function showDiagnostics() {
  let info;
  try {
    info = await diagInfo();
  } catch (e) {
    toast(errText(e), true);
    return;
  }
  const rows = diagRows(info);
  const text = diagCopyText(rows, info.errors);
  const m = openModal(diagHtml(rows, diagErrorLines(info.errors), info));
  const actions = {
    diagTest: (el) => { if (!el.disabled) diagSendTest(el); },
    diagToggle: () => diagToggle(info.reportsOn),
    diagCopy: async () => {
      if (await copyText(text)) toast('Diagnóstico copiado.');
      else toast('Não foi possível copiar.', true);
    },
  };
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action]');
    if (el && actions[el.dataset.action]) actions[el.dataset.action](el);
    else if (ev.target.closest('[data-close]')) closeModal();
  };
}
