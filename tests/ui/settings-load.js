// The settings screen's rules loaded over the real shared helpers, the Pix
// script and the payment-method and permission models.
'use strict';
const { loadTested } = require('./load.js');

// The files under test; the loader adds what they borrow, as the page has it.
const SETTINGS_FILES = [
  'ui/app/access/permissions.js', 'ui/app/settings-help/settings-methods.js',
  'ui/app/settings-help/settings-perms.js', 'ui/app/backups/external-copy-rules.js',
];
// Names on paths these tests never take, or set on the context afterwards.
const UNREACHED = [
  'ui/app/frame/history-load.js', 'pctText',
];

// A context whose db holds "settings" and "sales"; "user" is the signed-in
// operator (null: nobody).
function loadSettings({ settings = {}, sales = [], user = null } = {}) {
  return loadTested(SETTINGS_FILES, { db: { settings, sales, receipts: [] }, currentUser: user }, { unreached: UNREACHED });
}

module.exports = { loadSettings };
