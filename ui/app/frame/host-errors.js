// What a host's error text means to the page: told apart by how it begins.

// The beginning of every host text that says the database file is damaged
// (a save, an automatic or manual copy that met a bad page).
const STORE_DAMAGED = 'O banco de dados está danificado';
// The beginning of the host's text for a page whose session is over.
const SESSION_ENDED = 'Sess';
// Beginnings of the host's texts for a save the operator may not make:
// missing permission, a role limit, or a document changed elsewhere since it
// was loaded. Such a change is dropped; any other failure keeps it for a retry.
const SAVE_STALE = 'Os dados foram alterados';
const SAVE_REFUSALS = ['Sem permiss', 'Só o administrador', 'Desconto acima do limite', SAVE_STALE];
// The host's answer when what it stores and what the page takes it to
// store disagree: the page then sends the whole document.
const SAVE_OUT_OF_STEP = 'Alterações fora de ordem';

function beginsWith(msg, start) {
  return typeof msg === 'string' && msg.startsWith(start);
}

function isStoreDamage(msg) {
  return beginsWith(msg, STORE_DAMAGED);
}

function isSessionEnded(msg) {
  return beginsWith(msg, SESSION_ENDED);
}

function isSaveRefusal(msg) {
  return SAVE_REFUSALS.some((p) => beginsWith(msg, p));
}

// The refusal of a save built on a document changed elsewhere since the
// page loaded it.
function isStaleSave(msg) {
  return beginsWith(msg, SAVE_STALE);
}

function isSaveOutOfStep(msg) {
  return beginsWith(msg, SAVE_OUT_OF_STEP);
}
