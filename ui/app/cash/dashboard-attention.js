// What the dashboard's attention banners say: the external copy, the missing-copy reminder and the health check.
/* global DAY_MS */

const EXT_SNOOZE_KEY = 'pdv-extbk-snooze';
const EXT_SNOOZE_MS = 7 * DAY_MS;
const EXT_STALE_MS = 2 * DAY_MS;

// Age of the last copy: "há 5 min", "há 3 h", "há 4 dias".
function extAgeText(ms) {
  if (ms < 3600000) return `há ${Math.max(1, Math.round(ms / 60000))} min`;
  if (ms < 2 * DAY_MS) return `há ${Math.round(ms / 3600000)} h`;
  return `há ${Math.floor(ms / DAY_MS)} dias`;
}

// The external copy's banner for status "info" (external_backup_get), or
// null when no folder is set. level: "bad", "warn" or "ok"; "lead" goes in
// bold before "rest"; "copy" offers "Copiar agora".
function extCopyBanner(info, now) {
  if (!info || !info.path) return null;
  if (!info.folderOk) {
    return { level: 'bad', lead: 'A pasta da cópia de segurança não está disponível',
      rest: ` (${info.path}). Ligue o pendrive ou abra o serviço de nuvem.`, copy: false };
  }
  if (info.lastError) return { level: 'bad', lead: 'A última cópia falhou:', rest: ` ${info.lastError}`, copy: true };
  const at = info.lastFileAt || info.lastOkAt;
  if (!at) return { level: 'warn', lead: 'Ainda não há cópia na pasta externa.', rest: ' Use "Copiar agora".', copy: true };
  const age = extAgeText(now - at);
  if (now - at > EXT_STALE_MS) {
    return { level: 'warn', lead: `A última cópia externa foi ${age}.`, rest: ' Confira se a pasta está sincronizando.',
      copy: true };
  }
  return { level: 'ok', lead: '', rest: `✓ Cópia externa em dia: última ${age}.`, copy: false };
}

// Whether the missing-copy reminder was put off (stored instant "stored",
// text) less than 7 days before "now". Unreadable or future values do not
// count, so the reminder comes back rather than staying away for good.
function extReminderSnoozed(stored, now) {
  if (stored === null || stored === undefined || String(stored).trim() === '') return false;
  const at = Number(stored);
  return Number.isFinite(at) && now - at >= 0 && now - at < EXT_SNOOZE_MS;
}

// Health issues the card lists: not the external copy's own ("ext_" codes,
// which have their banner) and not acknowledged ("dismissed", a Set).
function visibleHealthIssues(issues, dismissed) {
  if (!Array.isArray(issues)) return [];
  return issues.filter((i) => i && typeof i.code === 'string' && !i.code.startsWith('ext_') && !dismissed.has(i.code));
}
