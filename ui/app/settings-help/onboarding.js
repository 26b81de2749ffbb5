// "Primeiros passos": the set-up checklist, each open item a jump to where
// it is done.
/* global db, invoke, currentUser, esc, openModal, closeModal, titleX, go, goAnchor, showUpdates */

// The answer of host command "name" made true or false; a failure is false.
async function hostDone(name, test) {
  try {
    return !!test(await invoke(name, {}));
  } catch (e) {
    return false;
  }
}

function onboardingStoreNamed(s) {
  const name = String(s.storeName ?? '').trim();
  return name !== '' && name !== 'Minha Tarvo';
}

// The items for the signed-in operator: {label, done, open}. "host" holds
// the three host answers (recoveryKey, updates, extBackup) or is null.
function onboardingItems(host) {
  const d = db || {};
  const s = d.settings || {};
  const role = currentUser ? currentUser.role : '';
  const items = [
    { label: 'Abrir o caixa pela primeira vez', done: (d.sessions || []).length > 0, open: () => go('cash') },
    { label: 'Cadastrar os produtos', done: (d.products || []).length > 0, open: () => go('products') },
    { label: 'Dar o nome da loja (aparece no cupom)', done: onboardingStoreNamed(s), open: () => goAnchor('settings', '') },
    { label: 'Escolher a impressora térmica', done: !!s.thermalPrinter, open: () => goAnchor('settings', 'sec_printer') },
  ];
  if (role === 'admin') {
    items.push(
      { label: 'Revisar as formas de pagamento', done: Array.isArray(s.paymentMethods),
        open: () => goAnchor('settings', 'sec_pm') },
      { label: 'Definir o limite de desconto de gerente e operador', done: s.discountLimits !== undefined &&
        s.discountLimits !== null, open: () => goAnchor('settings', '') });
  }
  if (host && role === 'admin') {
    items.push(
      { label: 'Gerar a chave de recuperação do PIN do administrador', done: host.recoveryKey,
        open: () => goAnchor('settings', 'sec_rk') },
      { label: 'Configurar o endereço das atualizações do sistema', done: host.updates,
        open: () => showUpdates() });
  }
  if (host && (role === 'admin' || role === 'gerente')) {
    items.push({ label: 'Configurar a cópia de segurança externa (pendrive, HD ou nuvem)', done: host.extBackup,
      open: () => goAnchor('settings', 'sec_ext') });
  }
  return items;
}

// Asked in the table's order; without the host none is asked.
async function onboardingHostAnswers() {
  if (!invoke) return null;
  return {
    recoveryKey: await hostDone('recovery_key_status', (v) => v === true),
    updates: await hostDone('update_config_get', (v) => typeof v === 'string' ? v.trim() !== '' : !!(v && v.url)),
    extBackup: await hostDone('external_backup_get', (v) => !!(v && v.path)),
  };
}

function onboardingHtml(items) {
  const done = items.filter((i) => i.done).length;
  const head = done === items.length ? 'Tudo configurado.' : `${done} de ${items.length} concluídos.`;
  const rows = items.map((it, i) => `<li class="ob-item${it.done ? ' done' : ''}">` +
    `<span class="ob-mark">${it.done ? '✔' : '○'}</span><span class="ob-label">${esc(it.label)}</span>` +
    (it.done ? '<span class="ob-state muted">feito</span>'
      : `<button type="button" class="btn small primary" data-action="obOpen" data-i="${i}">Abrir</button>`) + '</li>').join('');
  return titleX('Primeiros passos') + `<p class="ob-head">${esc(head)}</p><ul class="ob-list">${rows}</ul>`;
}

async function showOnboarding() {
  const items = onboardingItems(await onboardingHostAnswers());
  const m = openModal(onboardingHtml(items));
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action="obOpen"]');
    if (el) {
      closeModal();
      items[Number(el.dataset.i)].open();
    } else if (ev.target.closest('[data-close]')) {
      closeModal();
    }
  };
}
