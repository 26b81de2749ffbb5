// The settings form's rules: reading each typed value and writing it into the shop's settings.
/* global pixKey, pixText, parseMoney, marginMinOf, typedDecimal */

const SETTINGS_TEXTS = {
  discount: 'Limite de desconto: informe de 0 a 100.',
  idle: 'Bloqueio por inatividade: informe de 0 a 240 minutos.',
  pixAsk: 'Chave Pix: diga se o número é CPF ou celular.',
};
const DEFAULT_STORE_NAME = 'Minha Tarvo';

// A typed decimal number; a comma counts as the decimal point. A blank
// field is no number (NaN), never 0.
function settingsDecimal(text) {
  return typedDecimal(text);
}

// A number as the form shows it, with a decimal comma.
function settingsNumberText(n) {
  return String(n).replace('.', ',');
}

// The minimum margin of "settings", by the catalogue's rule.
function settingsMarginMin(settings) {
  return marginMinOf(settings);
}

function inRange(n, lo, hi) {
  return Number.isFinite(n) && n >= lo && n <= hi;
}

function servicePctOf(text) {
  const n = settingsDecimal(text);
  return n > 0 && n <= 30 ? n : 10;
}

function tablesCountOf(text) {
  const n = Math.floor(settingsDecimal(text));
  return n > 0 ? Math.min(n, 60) : 0;
}

function minMarginOf(text) {
  const n = settingsDecimal(text);
  return inRange(n, 0, 90) ? n : '';
}

// Steps 1 to 3: the checks that may stop the save. Returns an error text
// or ''; the assignments made before a failed check stay in "s".
function applyCheckedSettings(s, f, isAdmin, out) {
  if (isAdmin) {
    const g = settingsDecimal(f.discG);
    const o = settingsDecimal(f.discO);
    if (!inRange(g, 0, 100) || !inRange(o, 0, 100)) return SETTINGS_TEXTS.discount;
    s.discountLimits = { gerente: g, operador: o };
    const idle = settingsDecimal(f.idle);
    if (!Number.isInteger(idle) || idle < 0 || idle > 240) return SETTINGS_TEXTS.idle;
    s.idleLockMinutes = idle;
    out.idleSet = true;
  }
  const raw = String(f.pixKey ?? '').trim();
  if (raw) {
    const k = pixKey(raw, f.pixKind);
    if (k.ask) {
      out.pixAsk = k.ask;
      return SETTINGS_TEXTS.pixAsk;
    }
    if (k.error) return k.error;
    s.pixKey = k.key;
  } else {
    s.pixKey = '';
  }
  s.pixName = pixText(f.pixName, 25);
  s.pixCity = pixText(f.pixCity, 15);
  return '';
}

// Writes the form's values "f" (texts of the fields, booleans of the check
// boxes) into the settings "s" in the screen's order. "isAdmin" says the
// discount limits and the idle lock were on the form. Returns {error} (a
// Portuguese text; what came before it is already in "s") or {idleSet}.
function applyGeneralSettings(s, f, isAdmin) {
  const out = { error: '', idleSet: false };
  out.error = applyCheckedSettings(s, f, isAdmin, out);
  if (out.error) return out;
  s.storeName = String(f.name ?? '').trim() || DEFAULT_STORE_NAME;
  s.allowNegativeStock = !!f.neg;
  s.autoBackup = !!f.autob;
  s.blindClose = !!f.blind;
  s.servicePct = servicePctOf(f.svcPct);
  s.serviceDefault = !!f.svcDef;
  s.tablesCount = tablesCountOf(f.tables);
  const goal = parseMoney(f.goal);
  s.dailyGoal = goal > 0 ? goal : 0;
  s.minMargin = minMarginOf(f.minMargin);
  s.thermalPrinter = String(f.printer ?? '');
  s.drawerAuto = !!f.drawerAuto;
  s.drawerPin = String(f.drawerPin) === '1' ? 1 : 0;
  return out;
}
