// Asking for a screen: the shell draws it (shell/router.js), so every folder
// can open one without calling the shell.
/* global announce */

// The section the next screen opens at: an element id, "" for the top, or
// null to keep the scroll where it is. Taken by the screen switch.
let pendingAnchor = null;

// Shows screen "v", or the sign-in screen when nobody is signed in.
function go(v) {
  announce('screen-wanted', v);
}

// Opens "screen" scrolled to the element "id" ("" = the top).
function goAnchor(screen, id) {
  pendingAnchor = id || '';
  go(screen);
}
