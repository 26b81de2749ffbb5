// Switching screens, and handing over from boot to the interface.
/* global $, HOST, db, cart, currentUser:writable, loginActive:writable, view:writable,
   pendingAnchor:writable, isViewKey, can, fallbackView, closeDrops, renderNav, renderView,
   renderLogin, sessionStorage, document, ResizeObserver */

function scrollToAnchor(main, anchor) {
  let el = anchor ? document.getElementById(anchor) : null;
  if (!el && anchor === 'sec_ext') el = document.getElementById('sec_backup');
  if (el) el.scrollIntoView({ block: 'start' });
  else main.scrollTop = 0;
}

const ANCHOR_RELEASE_EVENTS = ['wheel', 'keydown', 'mousedown', 'touchstart'];
let releaseAnchor = null;

// Scrolls to "anchor" and keeps it there while the screen's later parts
// (drawn when the host answers) change its height, until the operator
// scrolls, types or clicks, or another screen opens.
function holdAnchor(main, anchor) {
  scrollToAnchor(main, anchor);
  const root = main.firstElementChild;
  if (!anchor || !root) return;
  const watch = new ResizeObserver(() => scrollToAnchor(main, anchor));
  const release = () => {
    watch.disconnect();
    for (const type of ANCHOR_RELEASE_EVENTS) document.removeEventListener(type, release, true);
    if (releaseAnchor === release) releaseAnchor = null;
  };
  watch.observe(root);
  for (const type of ANCHOR_RELEASE_EVENTS) document.addEventListener(type, release, true);
  releaseAnchor = release;
}

// Shows screen "v", or the sign-in screen when nobody is signed in: what
// go (frame/go.js) asks for.
function showScreen(v) {
  const anchor = pendingAnchor;
  pendingAnchor = null;
  if (releaseAnchor) releaseAnchor();
  if (!currentUser) {
    renderLogin();
    return;
  }
  const key = isViewKey(v) && can(v) ? v : fallbackView();
  const opened = key !== view;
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
  // Another screen opens at its top, or at the section asked for; a screen
  // that redraws itself stays where it was scrolled.
  if (anchor !== null) holdAnchor(main, anchor);
  else if (opened) main.scrollTop = 0;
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
  if (currentUser) showScreen('dash');
  else renderLogin();
}
