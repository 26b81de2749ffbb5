// Who listens to what the frame announces: the folders above it register
// here, so frame/ calls nothing of theirs.
/* global onAnnounce, footSave, renderFooter, rescueDamagedStore, endSession, renderLogin, go, view, forgetHealthCheck,
   forgetSalesIndex, finishHeldSignOut, storeHeld */

function listenForAnnouncements() {
  onAnnounce('save-state', (state) => footSave(state));
  onAnnounce('status-changed', () => renderFooter());
  onAnnounce('store-damaged', (msg) => rescueDamagedStore(msg));
  onAnnounce('signed-out', async () => {
    await endSession();
    renderLogin();
  });
  onAnnounce('sign-in-uncovered', () => renderLogin());
  onAnnounce('document-reloaded', () => go(view || 'dash'));
  onAnnounce('history-in', () => go(view));
  onAnnounce('backup-failed', () => forgetHealthCheck());
  onAnnounce('sales-changed', () => forgetSalesIndex());
  onAnnounce('save-settled', () => finishHeldSignOut());
  onAnnounce('about-to-leave', () => storeHeld());
}
