// Backups as the front end takes them: the check of a backup's text, the host's list, the name of a download.
/* global pinProblem, pinTrim */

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

// The host's backup list as entries {name, at, bytes, sales, checksum,
// future}, in the host's order (the latest work first, by the sale numbers
// each file holds, whatever the clock said); anything that is no entry is
// left out, and an answer that is no list gives none. "checksum" tells
// whether a checksum was kept with the file when it was written, "future"
// that its date is after the computer's present.
function backupEntries(answer) {
  if (!Array.isArray(answer)) return [];
  return answer.filter((e) => e && typeof e === 'object' && typeof e.name === 'string')
    .map((e) => ({ name: e.name, at: Number(e.at) || 0, bytes: Number(e.bytes) || 0,
      sales: Number.isInteger(e.sales) ? e.sales : null, checksum: e.checksum === true,
      future: e.future === true }));
}

// Said beside a backup dated after the present: the clock was ahead when
// it was made, or is behind now.
const FUTURE_BACKUP_NOTE = 'data no futuro: confira o relógio do computador';

// Said under a list whose order (by the sales each backup holds) does not
// follow the dates; empty when it does.
function backupOrderNote(entries) {
  const shops = entries.filter((e) => e.sales !== null);
  if (!shops.some((e, i) => i > 0 && e.at > shops[i - 1].at)) return '';
  return 'Os backups estão em ordem pelas vendas que guardam (o mais adiantado primeiro), não pela data: ' +
    'alguma data está fora de ordem, confira o relógio do computador.';
}

const UNCHECKED_BACKUP_NOTE = 'Este backup não tem soma de verificação (é de uma versão anterior ou veio ' +
  'de outro lugar): não dá para conferir se o conteúdo está íntegro.';
const CHECKED_BACKUP_NOTE = 'Conteúdo conferido pela soma de verificação gravada com o backup.';

// The names of the operators of backup "doc" whose plain PIN (kept by
// older versions) breaks today's PIN rule: the restore cannot keep it, so
// each must be given a new PIN.
function backupStalePinNames(doc) {
  const users = doc && Array.isArray(doc.users) ? doc.users : [];
  return users.filter((u) => u && typeof u === 'object' && typeof u.pin === 'string' && u.pin !== '' &&
    pinProblem(pinTrim(u.pin)) !== '')
    .map((u) => (typeof u.name === 'string' && u.name.trim() ? u.name.trim() : String(u.id ?? '?')));
}

// What the administrator is told about operators who must set a new PIN
// after restoring "doc"; '' when there are none.
function backupPinNote(doc) {
  const names = backupStalePinNames(doc);
  if (!names.length) return '';
  const one = names.length === 1;
  const who = one ? `O operador ${names[0]} tem` : `Os operadores ${names.join(', ')} têm`;
  return `${who} no backup um PIN antigo, fora da regra atual de 6 a 12 dígitos, que não vale mais: ` +
    `depois de restaurar, ${one ? 'ele' : 'cada um'} precisa de um PIN novo, cadastrado pelo administrador em Operadores.`;
}

// The notes shown with a restore of "doc": whether its checksum vouched
// for it ("checked" true), and the operators who need a new PIN.
function restoreNotes(doc, checked) {
  return [checked ? CHECKED_BACKUP_NOTE : UNCHECKED_BACKUP_NOTE, backupPinNote(doc)].filter(Boolean).join(' ');
}

// "text" followed by the host's "reason", when there is one.
function withReason(text, reason) {
  return reason && reason !== text ? `${text} ${reason}` : text;
}

// The answer of pick_backup_file as {text, checked}, or null when the
// dialog was cancelled.
function pickedBackup(answer) {
  if (answer === null || answer === undefined) return null;
  return { text: typeof answer.text === 'string' ? answer.text : '', checked: answer.checksum === true };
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
