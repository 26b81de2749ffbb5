// The settings screen's rules loaded over the real shared helpers, the Pix
// script and the payment-method and permission models.
'use strict';
const { loadScripts } = require('./load.js');

const SETTINGS_FILES = [
  'ui/app/format.js',
  'ui/app/money.js',
  'ui/app/masks.js',
  'ui/pix.js',
  'ui/app/views.js',
  'ui/app/permissions.js',
  'ui/app/cents-math.js',
  'ui/app/payment-methods.js',
  'ui/app/pay-math.js',
  'ui/app/settings-general.js',
  'ui/app/settings-methods.js',
  'ui/app/settings-perms.js',
  'ui/app/settings-backup-rules.js',
];

// A context whose db holds "settings" and "sales"; "user" is the signed-in
// operator (null: nobody).
function loadSettings({ settings = {}, sales = [], user = null } = {}) {
  return loadScripts(SETTINGS_FILES, { db: { settings, sales, receipts: [] }, currentUser: user });
}

module.exports = { loadSettings };
