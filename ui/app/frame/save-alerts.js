// What the operator must read about a save: a refused change, and closing with changes not yet stored.
/* global $, esc, openModal, closeModal, persistNow, unsavedCount, HOST */

function changesText(n) {
  return n === 1 ? '1 alteração' : `${n} alterações`;
}

// A dialog that only its own buttons close: a click beside it must not
// pass for having read it.
function alertModal(html) {
  const m = openModal(html);
  m.onmousedown = null;
  const main = m.querySelector('[data-default]');
  if (main) main.focus();
  return m;
}

// The host refused the change for "msg"; the change has been undone.
function showSaveRefusal(msg) {
  const m = alertModal('<h2 data-refusal="1">Alteração recusada</h2>' +
    `<p><b>${esc(msg)}</b></p>` +
    '<p>A alteração recusada foi desfeita e não ficou gravada. O restante continua gravado normalmente.</p>' +
    '<div class="modal-actions"><button type="button" class="btn primary" data-ok="1" data-default="1">Entendi</button></div>');
  m.onclick = (ev) => {
    if (ev.target.closest('[data-ok]')) closeModal();
  };
}

function closeQuestionHtml(n) {
  return '<h2 data-close-ask="1">Alterações não gravadas</h2>' +
    `<p><b>${esc(changesText(n))} ainda não ${n === 1 ? 'foi gravada' : 'foram gravadas'} no banco de dados.</b></p>` +
    '<p>Se fechar agora, elas serão perdidas. Tente gravar de novo (libere espaço no disco, se for o caso).</p>' +
    '<div class="modal-actions">' +
    `<button type="button" class="btn danger" data-action="closeAnyway">Fechar e perder ${esc(changesText(n))}</button>` +
    '<button type="button" class="btn primary" data-action="retryClose" data-default="1">Tentar gravar de novo</button>' +
    '</div>';
}

// Asked when the window is to close with changes the host has not stored.
// Retrying closes the window once they are stored; the window stays open
// otherwise, except on the explicit "close and lose" choice.
function askBeforeClosing() {
  const m = alertModal(closeQuestionHtml(unsavedCount()));
  m.onclick = async (ev) => {
    const b = ev.target.closest('[data-action]');
    if (!b) return;
    if (b.dataset.action === 'closeAnyway') {
      closeModal();
      HOST.window.destroy();
      return;
    }
    b.disabled = true;
    if ((await persistNow()) || unsavedCount() === 0) {
      closeModal();
      HOST.window.destroy();
    } else if ($('#modal [data-close-ask]')) {
      askBeforeClosing();
    }
  };
}
