// The settings screen's rules loaded over the real shared helpers, the Pix
// script and the payment-method and permission models.
'use strict';
const { loadScripts } = require('./load.js');

const SETTINGS_FILES = [
  'ui/app/frame/format.js',
  'ui/app/frame/money.js',
  'ui/app/frame/masks.js',
  'ui/pix.js',
  'ui/app/frame/views.js',
  'ui/app/access/permissions.js',
  'ui/app/frame/cents-math.js',
  'ui/app/counter/payment-methods.js',
  'ui/app/counter/payment-math.js',
  'ui/app/catalog/margin.js',
  'ui/app/settings-help/settings-general.js',
  'ui/app/settings-help/settings-methods.js',
  'ui/app/settings-help/settings-perms.js',
  'ui/app/backups/external-copy-rules.js',
];

// A context whose db holds "settings" and "sales"; "user" is the signed-in
// operator (null: nobody).
function loadSettings({ settings = {}, sales = [], user = null } = {}) {
  return loadScripts(SETTINGS_FILES, { db: { settings, sales, receipts: [] }, currentUser: user });
}

module.exports = { loadSettings };
