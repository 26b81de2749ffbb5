// The inventory screen: starting a full count, and counting product by product.
/* global $, db, esc, toast, save, flushSave, audit, currentUser, fmtDate, onAction, confirmBox, isKit,
   csv, saveText, printReceipt, catList, invScope, invScopeLabel, invStart, invSetCount,
   invCountOf, invCountedIn, invRowMatches, invLocate, invCsvRows, invSheetHtml, invReview, signedQty,
   stockStatHtml, Date */

// Search text kept while the page lives.
let invSearch = '';


function invStartHtml() {
  const countable = db.products.some((p) => !isKit(p));
  const cats = catList().map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  return '<section class="inventory-screen"><div class="page-head"><h1>Inventário</h1></div>' +
    '<p class="note">Faça a contagem física dos produtos, confira as diferenças e só então ajuste o estoque de uma vez.</p>' +
    '<div class="card inv-start">' +
    `<label for="inv_cat">O que contar<select id="inv_cat"><option value="">Todos os produtos</option>${cats}</select></label>` +
    '<label class="check" for="inv_blind"><input type="checkbox" id="inv_blind" checked> ' +
    'Contagem cega (esconder o estoque do sistema enquanto conta)</label>' +
    `<button type="button" class="btn primary" data-action="start"${countable ? '' : ' disabled'}>Iniciar inventário</button>` +
    '</div></section>';
}

async function startInventory(root, main) {
  audit(invStart(currentUser, $('#inv_cat', root).value, $('#inv_blind', root).checked, Date.now()));
  save();
  renderInventory(main);
  await flushSave();
}

function invHeadHtml() {
  return '<div class="page-head"><h1>Inventário</h1><div class="head-tools">' +
    '<button type="button" class="btn" data-action="print">Imprimir folha</button>' +
    '<button type="button" class="btn" data-action="csv">CSV</button>' +
    '<button type="button" class="btn danger" data-action="cancel">Cancelar inventário</button>' +
    '<button type="button" class="btn primary" data-action="review">Revisar e aplicar</button></div></div>';
}

function invCardsHtml(inv, scope) {
  return '<div class="cards inv-cards">' +
    stockStatHtml('Contados', `${invCountedIn(inv, scope)} de ${scope.length}`, 'inv-counted') +
    stockStatHtml('Escopo', invScopeLabel(inv)) +
    `<div class="card stat"><div class="label">Iniciado</div><div class="value small">${esc(fmtDate(inv.startedAt))}</div>` +
    `<div class="muted">${esc(inv.byName || '')}</div></div></div>`;
}

function invNoteHtml(inv) {
  return '<p class="note">' + (inv.blind ? 'Contagem cega: o estoque do sistema fica escondido para não influenciar a contagem. ' : '') +
    'A contagem é salva a cada item; dá para pausar e continuar depois. Itens sem contagem não são alterados.</p>';
}

// Text and style of a row's difference cell.
function invDiffView(inv, p) {
  const c = invCountOf(inv, p.id);
  if (!c) return { text: '—', cls: 'muted' };
  const d = (Number(c.n) || 0) - (Number(c.sys) || 0);
  return d === 0 ? { text: 'ok', cls: 'ok' } : { text: signedQty(d), cls: 'bad' };
}

function invRowHtml(inv, p) {
  const c = invCountOf(inv, p.id);
  const cat = p.category ? ` · ${p.category}` : '';
  const hidden = invRowMatches(p, invSearch) ? '' : ' class="hidden"';
  const diff = invDiffView(inv, p);
  return `<tr data-id="${esc(p.id)}"${hidden}><td><b>${esc(p.name)}</b>` +
    `<div class="muted">${esc(p.barcode || 'sem código')}${esc(cat)}</div></td>` +
    (inv.blind ? '' : `<td class="num">${esc(Number(p.stock) || 0)}</td>`) +
    `<td><input class="inv-count" data-id="${esc(p.id)}" inputmode="numeric" data-max="9" placeholder="—" ` +
    `value="${c ? esc(c.n) : ''}" aria-label="Contado"></td>` +
    (inv.blind ? '' : `<td class="num inv-diff"><span class="${diff.cls}">${esc(diff.text)}</span></td>`) + '</tr>';
}

function invTableHtml(inv, scope) {
  const heads = '<th>Produto</th>' + (inv.blind ? '' : '<th class="num">Sistema</th>') + '<th>Contado</th>' +
    (inv.blind ? '' : '<th class="num">Diferença</th>');
  const shown = scope.some((p) => invRowMatches(p, invSearch));
  return `<div class="table-wrap"><table class="tbl inv-tbl"><thead><tr>${heads}</tr></thead>` +
    `<tbody>${scope.map((p) => invRowHtml(inv, p)).join('')}</tbody></table></div>` +
    `<p class="empty inv-none${shown ? ' hidden' : ''}">Nenhum produto.</p>`;
}

function invCountHtml(inv) {
  const scope = invScope(inv);
  return `<section class="inventory-screen">${invHeadHtml()}${invCardsHtml(inv, scope)}${invNoteHtml(inv)}` +
    '<label class="inv-search" for="inv_search">Buscar ou ler código de barras (Enter localiza e vai para a contagem)' +
    `<input id="inv_search" placeholder="Nome ou código" value="${esc(invSearch)}"></label>` +
    `${invTableHtml(inv, scope)}</section>`;
}

function invFilterRows(root) {
  let any = false;
  for (const tr of root.querySelectorAll('.inv-tbl tbody tr')) {
    const p = db.products.find((x) => x.id === tr.dataset.id);
    const on = !!p && invRowMatches(p, invSearch);
    tr.classList.toggle('hidden', !on);
    any = any || on;
  }
  $('.inv-none', root).classList.toggle('hidden', any);
}

// Stores the count typed in "field" and updates its row and the counter.
function invStoreField(root, field) {
  const inv = db.inventory;
  const p = inv && db.products.find((x) => x.id === field.dataset.id);
  if (!p) return;
  const n = invSetCount(inv, p, field.value, Date.now());
  field.value = n === null ? '' : String(n);
  save();
  const scope = invScope(inv);
  $('.inv-counted .value', root).textContent = `${invCountedIn(inv, scope)} de ${scope.length}`;
  const cell = field.closest('tr').querySelector('.inv-diff span');
  if (!cell) return;
  const diff = invDiffView(inv, p);
  cell.className = diff.cls;
  cell.textContent = diff.text;
}

function invFocusField(field) {
  field.scrollIntoView({ block: 'center' });
  field.focus();
  field.select();
}

function invLocateEnter(root, search) {
  if (!search.value.trim()) return;
  const p = invLocate(invScope(db.inventory), search.value);
  if (!p) return toast('Produto não encontrado neste inventário.', true);
  invSearch = '';
  search.value = '';
  invFilterRows(root);
  const field = [...root.querySelectorAll('.inv-count')].find((f) => f.dataset.id === p.id);
  if (field) invFocusField(field);
  return undefined;
}

function invNextField(root, field) {
  invStoreField(root, field);
  const fields = [...root.querySelectorAll('tr:not(.hidden) .inv-count')];
  const next = fields[fields.indexOf(field) + 1];
  if (next) invFocusField(next);
}

async function cancelInventory(main) {
  const msg = 'Descartar este inventário? As contagens feitas serão perdidas e o estoque não será alterado.';
  if (!(await confirmBox(msg, 'Descartar'))) return;
  db.inventory = null;
  audit('Cancelou o inventário');
  save();
  renderInventory(main);
  await flushSave();
}

function bindInventoryCount(root, main) {
  onAction(root, 'click', {
    print: () => printReceipt(invSheetHtml(db.inventory, db.settings.storeName || '', Date.now())),
    csv: () => saveText('folha-de-contagem.csv', csv(invCsvRows(db.inventory))),
    cancel: () => cancelInventory(main),
    review: () => invReview(main, db.inventory),
  });
  root.addEventListener('input', (ev) => {
    if (ev.target.id !== 'inv_search') return;
    invSearch = ev.target.value;
    invFilterRows(root);
  });
  root.addEventListener('change', (ev) => {
    if (ev.target.classList.contains('inv-count')) invStoreField(root, ev.target);
  });
  root.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter') return;
    if (ev.target.id === 'inv_search') invLocateEnter(root, ev.target);
    else if (ev.target.classList.contains('inv-count')) invNextField(root, ev.target);
    else return;
    ev.preventDefault();
  });
}

// The start screen when no inventory runs, else the count screen.
function renderInventory(main) {
  if (!db.inventory) {
    main.innerHTML = invStartHtml();
    const root = main.firstElementChild;
    onAction(root, 'click', { start: () => startInventory(root, main) });
    return;
  }
  main.innerHTML = invCountHtml(db.inventory);
  bindInventoryCount(main.firstElementChild, main);
}
