// Lookups into the business document shared by every screen.
/* global db */

function findProduct(id) {
  return db.products.find((p) => p.id === id);
}

function findClient(id) {
  return db.clients.find((c) => c.id === id);
}

// The cash-register session still open (the one without closedAt).
function openSession() {
  return db.sessions.find((s) => !s.closedAt);
}
