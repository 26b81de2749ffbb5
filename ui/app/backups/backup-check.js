// Backups as the front end takes them: the check of a backup's text, the host's list, the name of a download.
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

// The host's backup list as entries {name, at, bytes, sales}, newest first
// as the host gave them; anything that is no entry is left out, and an
// answer that is no list gives none.
function backupEntries(answer) {
  if (!Array.isArray(answer)) return [];
  return answer.filter((e) => e && typeof e === 'object' && typeof e.name === 'string')
    .map((e) => ({ name: e.name, at: Number(e.at) || 0, bytes: Number(e.bytes) || 0,
      sales: Number.isInteger(e.sales) ? e.sales : null }));
}

// The beginning of an emergency backup's name: what the page held when
// the store broke under the running program.
const EMERGENCY_PREFIX = 'emergencia-';

// "entries" with the emergency backups first (newest first among them),
// the others after them in their order: after a damage, the newest work
// is in those.
function emergencyFirst(entries) {
  const first = entries.filter((e) => e.name.startsWith(EMERGENCY_PREFIX)).sort((a, b) => b.at - a.at);
  return first.concat(entries.filter((e) => !e.name.startsWith(EMERGENCY_PREFIX)));
}

// Where a listed backup lies, for the operator: the external copy, the
// automatic backups, an emergency copy or a manual file.
function backupPlace(name) {
  if (name.startsWith(EMERGENCY_PREFIX)) return 'Cópia de emergência';
  if (name.startsWith('ext/')) return 'Cópia externa';
  if (name.startsWith('auto/')) return 'Automático';
  return 'Manual';
}

// "12 vendas", "1 venda"; "não é um backup" for a file without sales list.
function backupSalesText(sales) {
  if (sales === null || sales === undefined) return 'não é um backup';
  return sales === 1 ? '1 venda' : `${sales} vendas`;
}

// The name of a backup downloaded outside the program, for local day "day".
function backupDownloadName(day) {
  return `pdv-tarvo-backup-${day}.json`;
}
