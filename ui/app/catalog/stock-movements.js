// The list of stock moves with its filters by type, product and period.
/* global $, db, esc, STOCK_MOVE_TYPES, filterMoves, moveTotals, movesTableHtml, stockStatHtml, renderView, dayStartOf, moveMatches */

const MOVES_MAX = 300;

// Filter kept while the page lives.
const moveFilter = { type: 'todos', product: '', from: '', to: '' };

function moveTypeOptionsHtml() {
  const opts = [['todos', 'Todos os tipos'], ...Object.entries(STOCK_MOVE_TYPES)];
  return opts.map(([v, label]) =>
    `<option value="${esc(v)}"${moveFilter.type === v ? ' selected' : ''}>${esc(label)}</option>`).join('');
}

function movementsHeadHtml() {
  const f = moveFilter;
  return '<div class="page-head"><h1>Movimentações</h1><div class="head-tools mv-filters">' +
    `<select id="mv_type" aria-label="Tipo">${moveTypeOptionsHtml()}</select>` +
    `<label class="inline" for="mv_from">De<input id="mv_from" type="date" value="${esc(f.from)}"></label>` +
    `<label class="inline" for="mv_to">Até<input id="mv_to" type="date" value="${esc(f.to)}"></label>` +
    `<input id="mv_product" data-reads="search" placeholder="Produto…" value="${esc(f.product)}" aria-label="Produto"></div></div>`;
}

function movementsCardsHtml(t) {
  return '<div class="cards mv-cards">' + stockStatHtml('Registros', t.count) +
    stockStatHtml('Entradas (un.)', t.entered) + stockStatHtml('Perdas (un.)', t.lost) + '</div>';
}

const MOVE_FILTER_FIELDS = { mv_type: 'type', mv_from: 'from', mv_to: 'to', mv_product: 'product' };

function onMoveFilter(ev, main) {
  const key = MOVE_FILTER_FIELDS[ev.target.id];
  if (!key) return;
  const typing = ev.target.id === 'mv_product';
  if ((ev.type === 'input') !== typing) return;
  moveFilter[key] = ev.target.value;
  const caret = typing ? [ev.target.selectionStart, ev.target.selectionEnd] : null;
  renderView('movements', main);
  const field = $('#mv_product', main);
  if (!caret || !field) return;
  field.focus();
  field.setSelectionRange(caret[0], caret[1]);
}

// The moves the list reads: those from the filter's first day on, or,
// without one, the older ones until the newest MOVES_MAX that match are in.
function movementsHistoryParts() {
  const from = dayStartOf(moveFilter.from);
  if (from !== null) return [{ list: 'stockMoves', from }];
  return [{ list: 'stockMoves', until: () => heldMatchesReach(db.stockMoves, moveFilter, MOVES_MAX) }];
}

// Whether at least "max" of the moves held match "f", counted from the newest.
function heldMatchesReach(moves, f, max) {
  const list = moves || [];
  let n = 0;
  for (let i = list.length - 1; i >= 0 && n < max; i--) if (moveMatches(db.products, list[i], f)) n++;
  return n >= max;
}

function renderMovements(main) {
  const list = filterMoves(db.products, db.stockMoves, moveFilter, MOVES_MAX);
  main.innerHTML = `<section class="movements-screen">${movementsHeadHtml()}${movementsCardsHtml(moveTotals(list))}` +
    `${movesTableHtml(list, true)}</section>`;
  const root = main.firstElementChild;
  root.addEventListener('change', (ev) => onMoveFilter(ev, main));
  root.addEventListener('input', (ev) => onMoveFilter(ev, main));
}
