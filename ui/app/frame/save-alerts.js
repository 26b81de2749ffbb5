// What the operator must read about a save: a refused change, and closing with changes not yet stored.
/* global $, esc, toast, openModal, closeModal, persistNow, unsavedCount, saveDirty, lastSaveOutcome, HOST, announce */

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

// The host refused the change for "msg"; the change has been undone. The
// changes made after it are stored again on their own, so the dialog says
// the rest is stored only once it is (saveSettled), and where a refused
// sale went (noteRefusalPlace).
function showSaveRefusal(msg) {
  const m = alertModal('<h2 data-refusal="1">Alteração recusada</h2>' +
    `<p><b>${esc(msg)}</b></p>` +
    '<p>A alteração recusada foi desfeita e não ficou gravada.</p>' +
    '<p data-refusal-place="1" class="hidden"></p>' +
    '<p data-refusal-rest="1" class="muted">Gravando as demais alterações…</p>' +
    '<div class="modal-actions"><button type="button" class="btn primary" data-ok="1" data-default="1">Entendi</button></div>');
  m.onclick = (ev) => {
    if (ev.target.closest('[data-ok]')) closeModal();
  };
}

// Says in the refusal dialog where the refused work went ("text"); a toast
// when that dialog is no longer open.
function noteRefusalPlace(text) {
  const p = $('#modal [data-refusal-place]');
  if (!p) {
    toast(text, true);
    return;
  }
  p.textContent = text;
  p.classList.remove('hidden');
}

// Called by the save bridge each time a send has ended, however it ended.
function saveSettled() {
  const p = $('#modal [data-refusal-rest]');
  if (p && !p.dataset.done) {
    if (unsavedCount() === 0 && !saveDirty) {
      p.textContent = 'O restante continua gravado normalmente.';
      p.classList.remove('muted');
      p.dataset.done = '1';
    } else if (lastSaveOutcome === 'failed') {
      p.textContent = 'As alterações feitas depois dela ainda não foram gravadas: o sistema tenta de novo ' +
        '(veja a barra de status).';
    }
  }
  announce('save-settled');
}

// The question asked before leaving with changes the host has not stored:
// "leave" is "fechar" (the window) or "sair" (signing out).
function unsavedQuestionHtml(n, leave) {
  const lose = `${leave === 'sair' ? 'Sair' : 'Fechar'} e perder ${changesText(n)}`;
  return `<h2 data-close-ask="${esc(leave)}">Alterações não gravadas</h2>` +
    `<p><b>${esc(changesText(n))} ainda não ${n === 1 ? 'foi gravada' : 'foram gravadas'} no banco de dados.</b></p>` +
    `<p>Se ${leave === 'sair' ? 'sair' : 'fechar'} agora, elas serão perdidas. Tente gravar de novo (libere espaço no disco, se for o caso).</p>` +
    '<div class="modal-actions">' +
    `<button type="button" class="btn danger" data-action="closeAnyway">${esc(lose)}</button>` +
    '<button type="button" class="btn primary" data-action="retryClose" data-default="1">Tentar gravar de novo</button>' +
    '</div>';
}

// Asks before leaving ("leave" as for unsavedQuestionHtml) while the host
// has not stored every change. "go" runs on the explicit choice to lose
// them, or once a retry has stored them; a retry that fails asks again, so
// nothing is lost without that choice.
function askUnsaved(leave, go) {
  const m = alertModal(unsavedQuestionHtml(unsavedCount(), leave));
  m.onclick = async (ev) => {
    const b = ev.target.closest('[data-action]');
    if (!b) return;
    if (b.dataset.action === 'closeAnyway') {
      closeModal();
      go();
      return;
    }
    b.disabled = true;
    if (((await persistNow()) && (await announce('about-to-leave')).every(Boolean)) || unsavedCount() === 0) {
      closeModal();
      go();
    } else if ($('#modal [data-close-ask]')) {
      askUnsaved(leave, go);
    }
  };
}

// Asked when the window is to close with changes the host has not stored.
function askBeforeClosing() {
  askUnsaved('fechar', () => HOST.window.destroy());
}
