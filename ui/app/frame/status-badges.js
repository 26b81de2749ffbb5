// Texts of the status bar's badges, worked out from plain values.
/* global hhmm, pad2, localMidnight, brl, norm */

const DAY_MS = 86400000;

// Elapsed time: "12 min", "2h39", "1d 3h".
function fmtElapsed(ms) {
  const m = Math.max(0, Math.floor((Number(ms) || 0) / 60000));
  if (m < 60) return `${m} min`;
  if (m < 1440) return `${Math.floor(m / 60)}h${pad2(m % 60)}`;
  return `${Math.floor(m / 1440)}d ${Math.floor((m % 1440) / 60)}h`;
}

// "hoje HH:MM", "ontem HH:MM" or "dd/mm HH:MM"; "todayWord" false leaves
// out "hoje" (the cash badge writes only the time for today).
function whenText(at, now, todayWord = true) {
  const midnight = localMidnight(now);
  const time = hhmm(at);
  if (at >= midnight) return todayWord ? `hoje ${time}` : time;
  if (at >= localMidnight(midnight - 1)) return `ontem ${time}`;
  const d = new Date(at);
  return `${pad2(d.getDate())}/${pad2(d.getMonth() + 1)} ${time}`;
}

// External-backup badge: {text, tip, style} with style "link", "alert",
// "warn" (alert and warning) or "muted". "isAdmin" picks link or muted for
// a copy that is up to date.
function extBackupBadge(info, now, isAdmin) {
  if (!info.path) {
    return { text: 'Backup · só neste PC', style: 'link',
      tip: 'Os backups ficam só neste computador. Configure uma cópia externa (pendrive, HD ou nuvem) em Ajustes.' };
  }
  if (!info.folderOk) {
    return { text: 'Backup · pasta indisponível', style: 'alert',
      tip: `A pasta da cópia externa não está disponível (${info.path}). Ligue o pendrive ou abra o serviço de nuvem.` };
  }
  if (info.lastError) {
    return { text: 'Backup falhou', style: 'alert', tip: `A última cópia externa falhou: ${info.lastError}` };
  }
  const at = info.lastFileAt || info.lastOkAt;
  if (!at) {
    return { text: 'Backup · aguardando 1ª cópia', style: 'warn',
      tip: 'Ainda não há cópia na pasta externa. Use "Copiar agora" em Ajustes.' };
  }
  const when = whenText(at, now);
  if (now - at > 2 * DAY_MS) {
    return { text: `Backup · há ${Math.floor((now - at) / DAY_MS)} dias`, style: 'warn',
      tip: `A última cópia externa foi em ${when}. Confira se a pasta está sincronizando.` };
  }
  return { text: `Backup · ${when}`, style: isAdmin ? 'link' : 'muted',
    tip: `Cópia externa em dia. Última: ${when} em ${info.path}` };
}

// Cash badge for open session "s" (or none): {text, tip, stale}.
// "expected" is the drawer amount, null when blind closing hides it.
function cashBadge(s, now, expected) {
  if (!s) return null;
  const stale = now - s.openedAt > 16 * 3600000;
  const text = stale ? `Caixa aberto desde ${whenText(s.openedAt, now, false)}`
    : `Caixa aberto · ${fmtElapsed(now - s.openedAt)}`;
  let tip = stale ? 'Caixa de um dia anterior: confira e feche. ' : '';
  if (expected !== null) tip += `Gaveta: ${brl(expected)}`;
  return { text, tip: tip.trim(), stale };
}

// Operator slot {name, role}: the role label is left out when it reads the
// same as the name; null when nobody is signed in.
function operatorText(user, roleLabel) {
  if (!user) return null;
  const label = roleLabel[user.role];
  if (!label || norm(user.name) === norm(label)) return { name: user.name, role: '' };
  return { name: user.name, role: label };
}
