// Screens and money actions per role, and the signed-in operator's rights.
/* global db, VIEWS, isViewKey, currentUser */

const ROLE_LABEL = { admin: 'Administrador', gerente: 'Gerente', operador: 'Operador' };

const PERMS = {
  admin: null,
  gerente: ['dash', 'pdv', 'products', 'stock', 'inventory', 'movements', 'categories', 'brands',
    'expiry', 'turnover', 'restock', 'receive', 'pricing', 'labels', 'import', 'clients',
    'deliveries', 'tables', 'suppliers', 'pagar', 'financeiro', 'declaracao', 'fluxo', 'closings',
    'cash', 'reports', 'settings', 'helpcenter'],
  operador: ['dash', 'pdv', 'clients', 'deliveries', 'tables', 'cash', 'helpcenter'],
};
const PERM_FIXED = ['dash', 'helpcenter'];
const ACT_DEFAULT = { gerente: ['custo', 'cancelar', 'devolver'], operador: [] };
const COST_VIEWS = ['pricing', 'receive', 'restock', 'financeiro', 'suppliers', 'inventory',
  'movements', 'turnover'];
const IDLE_DEFAULT_MIN = 15;

function storedPermissions() {
  const p = db && db.settings ? db.settings.permissions : null;
  return p && typeof p === 'object' ? p : {};
}

// Screen list of "role"; null means every screen (the administrator). A role
// the program does not know gets only the fixed screens.
function rolePerms(role) {
  if (role === 'admin') return null;
  const def = Object.prototype.hasOwnProperty.call(PERMS, role) ? PERMS[role] : PERM_FIXED;
  const stored = storedPermissions()[role];
  if (def === PERM_FIXED || !Array.isArray(stored)) return def.slice();
  const keys = stored.filter((k) => typeof k === 'string' && k !== 'users' && isViewKey(k));
  return [...new Set([...PERM_FIXED, ...keys])];
}

function roleActs(role) {
  const acts = storedPermissions().acts;
  if (acts && typeof acts === 'object' && Array.isArray(acts[role])) return acts[role];
  return Object.prototype.hasOwnProperty.call(ACT_DEFAULT, role) ? ACT_DEFAULT[role] : [];
}

// Cancelling and returning only ever take effect for a manager.
function canAct(act) {
  if (!currentUser) return false;
  const role = currentUser.role;
  if (role === 'admin') return true;
  return roleActs(role).includes(act) && (role === 'gerente' || act === 'custo');
}

function can(key) {
  if (!currentUser) return false;
  const list = rolePerms(currentUser.role);
  if (list === null) return true;
  return list.includes(key) && (!COST_VIEWS.includes(key) || canAct('custo'));
}

function blindClose() {
  return !!(db.settings && db.settings.blindClose) && !!currentUser && currentUser.role === 'operador';
}

// Minutes without input before the lock; 0 = never.
function idleMinutes() {
  const v = db.settings ? db.settings.idleLockMinutes : undefined;
  return typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 240 ? v : IDLE_DEFAULT_MIN;
}

// First screen the operator may open: "dash" when allowed, else the first
// allowed key of VIEWS.
function fallbackView() {
  if (can('dash')) return 'dash';
  return Object.keys(VIEWS).find((k) => can(k)) || 'dash';
}
