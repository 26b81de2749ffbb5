// First access on a new or emptied store: the latest backups of this computer first, else a new shop.
/* global $, toast, confirmBox, invoke, HOST, signInLayer, renderLogin, refreshLoginInfo, createFirstAdmin,
   restoreCandidate, restoreQuestion, backupEntries, backupSalesText, backupPlace, fmtDate, fmtBytes, esc, errText,
   entryChecked, pickedBackup, restoreNotes, FUTURE_BACKUP_NOTE, console,
   pickHostFile */

// Backups the first access offers at most, newest first.
const FIRST_ACCESS_OFFERS = 5;

function firstAccessHtml() {
  return '<h2>Primeiro acesso</h2>' +
    '<p>Dê o nome da loja e crie o operador administrador para começar. Todos entram com PIN.</p>' +
    '<label for="fu_store">Nome da loja (aparece no cupom e nos relatórios)</label>' +
    '<input id="fu_store" data-max="60" placeholder="Adega do Bairro">' +
    '<label for="fu_name">Nome do administrador</label>' +
    '<input id="fu_name" value="Administrador">' +
    '<label for="fu_pin">PIN (6 a 12 dígitos)</label>' +
    '<input id="fu_pin" type="password" inputmode="numeric" autocomplete="off" data-max="12">' +
    '<label for="fu_pin2">Confirmar PIN</label>' +
    '<input id="fu_pin2" type="password" inputmode="numeric" autocomplete="off" data-max="12">' +
    '<label class="check"><input type="checkbox" id="fu_show" data-action="showPins"> ' +
    'Mostrar o PIN enquanto digito</label>' +
    '<p class="note">Anote o PIN: ele não pode ser visto depois. Na próxima tela você recebe uma ' +
    'chave de recuperação para o caso de esquecê-lo.</p>' +
    '<button type="button" class="btn full" data-action="restore">Computador novo? Restaurar backup</button>' +
    '<button type="button" class="btn primary full" data-action="create">Criar e entrar</button>';
}

// A new or emptied store: when this computer (or its external copy) holds
// backups, they come first, so a shop whose database was lost picks its
// newest backup instead of starting a new shop by mistake.
async function renderFirstAccess() {
  const offers = await firstAccessOffers();
  if (!offers.length) return renderFirstAccessForm();
  signInLayer(firstAccessOfferHtml(offers), {
    restoreListed: (el) => firstRunRestoreListed(el.dataset.name, entryChecked(offers, el.dataset.name)),
    restore: () => firstRunRestore(),
    newShop: () => renderFirstAccessForm(),
  });
  const first = $('#modal [data-action="restoreListed"]');
  if (first) first.focus();
}

// The backups of this computer with the latest work that hold a shop;
// none without the host or when the list cannot be had.
async function firstAccessOffers() {
  if (!HOST || !invoke) return [];
  try {
    const entries = backupEntries(await invoke('list_backups', {}));
    return entries.filter((e) => e.sales !== null).slice(0, FIRST_ACCESS_OFFERS);
  } catch (e) {
    console.error('list_backups', errText(e));
    return [];
  }
}

function firstAccessOfferHtml(offers) {
  return '<h2>Primeiro acesso</h2>' +
    '<p>Este computador tem backups de uma loja. Se os dados sumiram (falta de energia, conserto do ' +
    'disco), restaure o mais recente e entre com os PINs de sempre.</p>' +
    offers.map((e, i) => firstAccessOfferButtonHtml(e, i === 0)).join('') +
    '<button type="button" class="btn full" data-action="restore">Escolher outro arquivo…</button>' +
    '<button type="button" class="btn full" data-action="newShop">Criar uma loja nova</button>';
}

// One offered backup: when it was made, what it holds, where it lies.
function firstAccessOfferButtonHtml(e, newest) {
  return `<button type="button" class="btn full${newest ? ' primary' : ''}" data-action="restoreListed" ` +
    `data-name="${esc(e.name)}" title="${esc(e.name)}">Restaurar ${esc(fmtDate(e.at))}` +
    `${e.future ? ` (${esc(FUTURE_BACKUP_NOTE)})` : ''} · ` +
    `${esc(backupSalesText(e.sales))} · ${esc(fmtBytes(e.bytes))} · ${esc(backupPlace(e.name))}</button>`;
}

function renderFirstAccessForm() {
  signInLayer(firstAccessHtml(), {
    showPins: (el) => {
      for (const id of ['#fu_pin', '#fu_pin2']) $(id).type = el.checked ? 'text' : 'password';
    },
    restore: () => firstRunRestore(),
    create: () => createFirstAdmin(),
  }, () => createFirstAdmin());
  $('#fu_store').focus();
}

async function firstRunRestore() {
  const picked = pickedBackup(await pickHostFile('pick_backup_file'));
  if (!picked) return;
  return firstRunRestoreText(picked.text, picked.checked);
}

// One of the backups this computer offers, by its name in the host's list.
async function firstRunRestoreListed(name, checked) {
  let text;
  try {
    text = await invoke('read_backup', { name: String(name) });
  } catch (e) {
    return toast(String(e), true);
  }
  return firstRunRestoreText(text, checked);
}

// "checked": whether the backup's checksum vouched for "text".
async function firstRunRestoreText(text, checked) {
  const found = restoreCandidate(text);
  if (found.error) return toast(found.error, true);
  const yes = await confirmBox(`${restoreQuestion(found.doc)} ${restoreNotes(found.doc, checked)}`, 'Restaurar');
  if (!yes) return renderLogin();
  try {
    await invoke('restore_first_run', { json: text });
    await refreshLoginInfo();
  } catch (e) {
    renderLogin();
    return toast(String(e), true);
  }
  renderLogin();
}
