// Backups as the front end takes them: the check of a backup's text, the name of a download.
/* global */

// The parsed backup in "text", or null when the text is not JSON or its
// `products` or `sales` is not a list. Nothing else is checked here: the
// save, or the host's recovery, refuses what it cannot store.
function parseBackup(text) {
  if (typeof text !== 'string') return null;
  let d;
  try {
    d = JSON.parse(text);
  } catch (e) {
    return null;
  }
  if (!d || typeof d !== 'object' || Array.isArray(d)) return null;
  return Array.isArray(d.products) && Array.isArray(d.sales) ? d : null;
}

// The host's backup list as it came, or an empty list for any other answer.
function backupNames(answer) {
  return Array.isArray(answer) ? answer.filter((n) => typeof n === 'string') : [];
}

// The name of a backup downloaded outside the program, for local day "day".
function backupDownloadName(day) {
  return `pdv-tarvo-backup-${day}.json`;
}
