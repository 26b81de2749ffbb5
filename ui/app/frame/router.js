// Switching screens, and handing over from boot to the interface.
/* global $, HOST, db, cart, currentUser:writable, loginActive:writable, view:writable,
   pendingAnchor:writable, isViewKey, can, fallbackView, closeDrops, renderNav, renderView,
   renderLogin, sessionStorage, document */

function scrollToAnchor(main, anchor) {
  let el = anchor ? document.getElementById(anchor) : null;
  if (!el && anchor === 'sec_ext') el = document.getElementById('sec_backup');
  if (el) el.scrollIntoView({ block: 'start' });
  else main.scrollTop = 0;
}

// Shows screen "v", or the sign-in screen when nobody is signed in.
function go(v) {
  const anchor = pendingAnchor;
  pendingAnchor = null;
  if (!currentUser) {
    renderLogin();
    return;
  }
  const key = isViewKey(v) && can(v) ? v : fallbackView();
  view = key;
  // A table opened and left without items becomes free again.
  if (key !== 'pdv' && cart.table && cart.items.length === 0) cart.table = 0;
  closeDrops();
  const main = $('#main');
  main.classList.toggle('fill', key === 'pdv');
  main.onclick = null;
  main.oninput = null;
  main.onchange = null;
  main.onkeydown = null;
  renderNav();
  renderView(key, main);
  if (anchor !== null) scrollToAnchor(main, anchor);
}

function storedSessionUserId() {
  try {
    return sessionStorage.getItem('pdv-user');
  } catch (e) {
    return null;
  }
}

// With the host, the host's session decides who is signed in, so a reload
// keeps it; without, the id kept in session storage does.
function startUi(su) {
  loginActive = false;
  if (HOST) {
    currentUser = su ? db.users.find((u) => u.id === su.id) || su : null;
    // A store that holds only operators loads as an empty document: keep the
    // signed-in operator in it, or the next save would delete its row.
    if (su && currentUser === su && db.users.length === 0) db.users.push(currentUser);
  } else {
    const id = storedSessionUserId();
    currentUser = (id && db.users.find((u) => u.id === id)) || null;
  }
  if (currentUser) go('dash');
  else renderLogin();
}
