// Who listens to what is announced (frame/announce.js): the folders above
// the announcer register here, so it calls nothing of theirs.
/* global onAnnounce, footSave, renderFooter, rescueDamagedStore, endSession, renderLogin, go, view, forgetHealthCheck,
   salesPutAhead, finishHeldSignOut, storeHeld, showScreen, closeDrops, renderTopMenu, renderNav, menuAction, boot */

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
  onAnnounce('older-sales-in', (count) => salesPutAhead(count));
  onAnnounce('save-settled', () => finishHeldSignOut());
  onAnnounce('about-to-leave', () => storeHeld());
  onAnnounce('screen-wanted', (v) => showScreen(v));
  onAnnounce('operator-left', () => {
    closeDrops();
    renderFooter();
    renderTopMenu();
  });
  onAnnounce('menu-changed', () => renderTopMenu());
  onAnnounce('settings-saved', () => renderNav());
  onAnnounce('menu-action-wanted', (action) => menuAction(action));
  onAnnounce('boot-wanted', () => boot());
}
