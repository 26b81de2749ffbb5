// The settings screen's panel for the administrator's recovery key.
/* global $, invoke, generateRecoveryKeyFlow, console */

function recoverySectionHtml() {
  return '<h2 id="sec_rk">Recuperação do PIN do administrador</h2><div class="card set-card">' +
    '<p id="rk_status"></p><div class="set-buttons"><button type="button" class="btn" data-action="rkGenerate" ' +
    'id="rk_btn">Gerar chave</button></div>' +
    '<p class="muted">Se o administrador esquecer o PIN, esta chave define um novo na tela de login. ' +
    'Cada chave vale uma vez.</p></div>';
}

// Asks the host whether a key exists and shows it; a failure leaves the
// status line empty.
async function refreshRecoveryStatus() {
  const line = $('#rk_status');
  if (!line) return;
  let has;
  try {
    has = await invoke('recovery_key_status', {});
  } catch (e) {
    console.error('recovery_key_status', e);
    line.textContent = '';
    line.classList.remove('warn');
    return;
  }
  const btn = $('#rk_btn');
  line.textContent = has === true ? 'Há uma chave de recuperação ativa.'
    : 'Nenhuma chave gerada. Sem ela, esquecer o PIN do administrador exige mexer no arquivo do banco.';
  line.classList.toggle('warn', has !== true);
  if (btn) btn.textContent = has === true ? 'Gerar nova chave' : 'Gerar chave';
}

const RECOVERY_ACTIONS = {
  rkGenerate: () => generateRecoveryKeyFlow(refreshRecoveryStatus),
};
