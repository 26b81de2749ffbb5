// Shown when the stored data could not be read: nothing is saved until a retry succeeds.
// Interim version: offers only the retry; restoring and starting empty come later.
/* global $, esc, dbLocked:writable, loginActive:writable, view:writable, closeModal, boot, renderFooter */

function renderLoadFailure(msg) {
  dbLocked = true;
  loginActive = true;
  view = '';
  closeModal();
  const nav = $('#nav');
  if (nav) nav.innerHTML = '';
  const main = $('#main');
  main.classList.remove('fill');
  main.innerHTML = '<section class="load-fail"><h1>Não foi possível abrir os dados</h1>' +
    `<p class="bad">${esc(msg)}</p>` +
    '<p>Nada foi gravado. Confira e tente de novo.</p>' +
    '<button type="button" class="btn primary" data-action="retry">Tentar de novo</button></section>';
  main.querySelector('[data-action="retry"]').addEventListener('click', () => boot());
  renderFooter();
}
