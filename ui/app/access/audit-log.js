// The audit log: what each operator did, newest first.
/* global currentUser, db, uid, save */

const AUDIT_MAX = 800;

// Newest first; travels with the next save. The host lets only the
// administrator drop entries, so only the administrator's entries cut the
// list back to 800; until then it grows.
function audit(action) {
  if (!currentUser) return;
  db.auditLog.unshift({ id: uid(), userId: currentUser.id, name: currentUser.name, action, at: Date.now() });
  if (currentUser.role === 'admin' && db.auditLog.length > AUDIT_MAX) db.auditLog.length = AUDIT_MAX;
  save();
}
