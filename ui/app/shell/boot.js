// Start of the main script: runs last, after every other source file.
/* global $, HOST, invoke, db:writable, dbLocked:writable, refreshLoginInfo, loadDb, emptyDb, startUi,
   loadAppVersion, errorReportStart, renderLoadFailure, errText, flushSave, storeHeld, unsavedCount,
   askBeforeClosing, installInputListeners, installFigureFit, installErrorHooks, installIdleListeners,
   installGlobalKeys, bindNav, bindFooter, bindTopMenu, startFrameTimers, showUpdateStartNotice,
   installProductPick, document, window, console, installReadRule, listenForAnnouncements, heldAtBoot */

// Sign-in list, session, document, first screen. Any failure ends on the
// load-failure screen, never on an empty document a later save could store.
async function boot() {
  try {
    let su = null;
    if (invoke) {
      await refreshLoginInfo();
      su = await invoke('session_user', {});
      db = su ? await loadDb() : emptyDb();
      // A page that died may have left a lock's changes with the host.
      await heldAtBoot(!!su);
    } else {
      db = await loadDb();
    }
    dbLocked = false;
    startUi(su || null);
    loadAppVersion();
    errorReportStart();
  } catch (e) {
    console.error('boot', e);
    renderLoadFailure(errText(e));
  }
  showUpdateStartNotice();
}

// The window waits for the pending save before it goes. When changes are
// still not stored after it, the hook answers false (the window stays) and
// the operator chooses between retrying and closing without them.
function installCloseFlush() {
  if (!HOST || !HOST.window || typeof HOST.window.onCloseRequested !== 'function') return;
  const onClose = async () => {
    try {
      // What a locked operator held on the host goes with the program.
      if ((await flushSave()) && (await storeHeld())) return true;
      console.error('flush ao fechar: gravação recusada ou falhou');
    } catch (e) {
      console.error('flush ao fechar', e);
    }
    if (unsavedCount() === 0) return true;
    askBeforeClosing();
    return false;
  };
  Promise.resolve()
    .then(() => HOST.window.onCloseRequested(onClose))
    .catch((e) => console.error('onCloseRequested', e));
}

listenForAnnouncements();
installInputListeners(document);
installFigureFit(document);
installErrorHooks(window);
installIdleListeners(document);
installReadRule(document);
installGlobalKeys(document);
installProductPick(document);
bindTopMenu($('#topmenu'));
bindNav($('#nav'));
bindFooter($('#foot'));
startFrameTimers(window);
installCloseFlush();
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState === 'hidden') flushSave();
});
boot();
