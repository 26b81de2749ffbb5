// What a host's error text means to the page: told apart by how it begins.

// The beginning of every host text that says the database file is damaged
// (a save, an automatic or manual copy that met a bad page).
const STORE_DAMAGED = 'O banco de dados está danificado';

function isStoreDamage(msg) {
  return typeof msg === 'string' && msg.startsWith(STORE_DAMAGED);
}
