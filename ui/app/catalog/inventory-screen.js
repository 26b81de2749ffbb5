// The inventory screen: starting a full count, and counting product by product.
/* global $, db, esc, toast, save, flushSave, audit, currentUser, fmtDate, onAction, confirmBox, isKit,
   csv, saveText, printReceipt, catList, invScope, invScopeLabel, invStart, invSetCount,
   invCountOf, invCountedIn, invRowMatches, invMatcher, invLocate, findProduct, pageRows, PAGE_ROWS, invCsvRows,
   invSheetHtml, invReview, signedQty, stockStatHtml, scanPacer, shelfUnits, tabsHeldUnits, Date,
   setReadTaker, lastKeyAt, readUnderWay */

// Search text kept while the page lives.
let invSearch = '';
// The products of the count drawn: the scope of the inventory and those of
// it that the search text "invShownFor" matches, in the table's order.
let invScopeNow = [];
let invShown = [];
let invShownFor = '';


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
    (inv.blind ? '' : `<td class="num">${esc(shelfUnits(p, tabsHeldUnits()))}</td>`) +
    `<td><input class="inv-count" data-id="${esc(p.id)}" inputmode="numeric" data-max="9" placeholder="—" ` +
    `value="${c ? esc(c.n) : ''}" aria-label="Contado"></td>` +
    (inv.blind ? '' : `<td class="num inv-diff"><span class="${diff.cls}">${esc(diff.text)}</span></td>`) + '</tr>';
}

function invTableHtml(inv) {
  const heads = '<th>Produto</th>' + (inv.blind ? '' : '<th class="num">Sistema</th>') + '<th>Contado</th>' +
    (inv.blind ? '' : '<th class="num">Diferença</th>');
  return `<div class="table-wrap"><table class="tbl inv-tbl"><thead><tr>${heads}</tr></thead>` +
    '<tbody id="inv_rows"></tbody></table></div><p class="empty inv-none hidden">Nenhum produto.</p>';
}

function invCountHtml(inv) {
  const scope = invScopeNow;
  return `<section class="inventory-screen">${invHeadHtml()}${invCardsHtml(inv, scope)}${invNoteHtml(inv)}` +
    '<label class="inv-search" for="inv_search">Buscar ou ler código de barras (Enter localiza e vai para a contagem)' +
    `<input id="inv_search" data-reads="search" placeholder="Nome ou código" value="${esc(invSearch)}"></label>` +
    `${invTableHtml(inv)}</section>`;
}

// The products of the scope that the search text matches. A text that
// only adds to the end of the last one can match no product that one left
// out, so only those shown are tested again.
function invMatching(text) {
  const from = invShownFor.trim() && text.startsWith(invShownFor) ? invShown : invScopeNow;
  return from.filter(invMatcher(text));
}

function sameList(a, b) {
  return a.length === b.length && a.every((x, i) => x === b[i]);
}

// Draws the rows the search text matches, a page at a time from the row
// of product "at" when given; "force" draws them again when they are the
// ones shown.
function invFilterRows(root, force = false, at = null) {
  const body = $('#inv_rows', root);
  const shown = invMatching(invSearch);
  invShownFor = invSearch;
  if (force || !sameList(shown, invShown) || !body.pager) {
    invShown = shown;
    const inv = db.inventory;
    const start = at ? Math.max(0, shown.indexOf(at) - PAGE_ROWS / 2) : 0;
    pageRows(body, shown, (p) => invRowHtml(inv, p), start);
  }
  $('.inv-none', root).classList.toggle('hidden', shown.length > 0);
}

// The count field of "p", drawn first when it is not yet; null when the
// product is not in the table.
function invFieldOf(root, p) {
  const body = $('#inv_rows', root);
  const row = body.pager ? body.pager.rowAt(invShown.indexOf(p)) : null;
  return row ? row.querySelector('.inv-count') : null;
}

// Stores the count typed in "field" and updates its row and the counter.
function invStoreField(root, field) {
  const inv = db.inventory;
  const p = inv && findProduct(field.dataset.id);
  if (!p) return;
  const n = invSetCount(inv, p, field.value, Date.now());
  field.value = n === null ? '' : String(n);
  save();
  const scope = invScopeNow;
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

// Finds the product of "text" (a code or a name) and puts the focus in
// its count field, the search cleared; false when none is in scope.
function invGoToProduct(root, text, pace) {
  const p = invLocate(invScopeNow, text);
  if (!p) return false;
  const search = $('#inv_search', root);
  pace.drop();
  invSearch = '';
  search.value = '';
  invFilterRows(root, false, p);
  const field = invFieldOf(root, p);
  if (field) invFocusField(field);
  return true;
}

function invLocateEnter(root, search, pace) {
  if (!search.value.trim()) return;
  if (invGoToProduct(root, search.value, pace)) return;
  pace.flush();
  toast('Produto não encontrado neste inventário.', true);
}

// A code read anywhere on the count screen (a count field keeps its
// count) is the product to count next, as the search's Enter finds it.
function invTakeRead(root, pace, code, field) {
  if (field && field.classList.contains('inv-count')) {
    toast(`Contagem: ${code} parece um código de barras. A contagem não mudou.`, true);
  }
  if (!invGoToProduct(root, code, pace)) toast('Produto não encontrado neste inventário.', true);
}

function invNextField(root, field) {
  invStoreField(root, field);
  const at = invShown.findIndex((p) => p.id === field.dataset.id);
  const next = at >= 0 ? invShown[at + 1] : null;
  const nextField = next ? invFieldOf(root, next) : null;
  if (nextField) invFocusField(nextField);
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
  const pace = scanPacer(() => {
    if (root.isConnected) invFilterRows(root);
  }, readUnderWay);
  setReadTaker((code, field) => invTakeRead(root, pace, code, field), root);
  onAction(root, 'click', {
    print: () => printReceipt(invSheetHtml(db.inventory, db.settings.storeName || '', Date.now())),
    csv: () => saveText('folha-de-contagem.csv', csv(invCsvRows(db.inventory))),
    cancel: () => cancelInventory(main),
    review: () => invReview(main, db.inventory),
  });
  root.addEventListener('input', (ev) => {
    if (ev.target.id !== 'inv_search') return;
    invSearch = ev.target.value;
    const text = invSearch.trim();
    pace.key(lastKeyAt(), /^\d+$/.test(text), text.length === 1);
  });
  root.addEventListener('change', (ev) => {
    if (ev.target.classList.contains('inv-count')) invStoreField(root, ev.target);
  });
  root.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter') return;
    if (ev.target.id === 'inv_search') invLocateEnter(root, ev.target, pace);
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
  invScopeNow = invScope(db.inventory);
  invShown = [];
  invShownFor = '';
  main.innerHTML = invCountHtml(db.inventory);
  invFilterRows(main.firstElementChild, true);
  bindInventoryCount(main.firstElementChild, main);
}
