// The parts the return and exchange dialogs share: the line table, the destination and the typed units.
/* global $, esc, brl, readReturnQty */

function returnRowHtml(r, badge) {
  const free = badge && r.line.free ? ' <span class="badge">grátis</span>' : '';
  return `<tr><td>${esc(r.line.name)}${free}</td><td class="num">${esc(brl(Number(r.line.price) || 0))}</td>` +
    `<td class="num">${esc(r.left)}</td><td class="num"><input type="number" class="ret-qty" aria-label="Quantidade a devolver" min="0" ` +
    `max="${esc(r.left)}" step="1" value="0" inputmode="numeric" data-line="${esc(r.i)}" data-left="${esc(r.left)}"></td></tr>`;
}

// The table of "rows" (returnRows); "badge" marks the free lines.
function returnTableHtml(rows, badge) {
  return '<table class="ret-table"><thead><tr><th>Produto</th><th class="num">Preço</th>' +
    '<th class="num">Disponível</th><th class="num">Devolver</th></tr></thead>' +
    `<tbody>${rows.map((r) => returnRowHtml(r, badge)).join('')}</tbody></table>`;
}

// Where the goods go, under the heading "title".
function returnDestHtml(title) {
  return `<fieldset class="ret-dest"><legend>${esc(title)}</legend>` +
    '<label class="ret-choice"><input type="radio" name="ret_dest" value="stock" checked> O estoque (está bom)</label>' +
    '<label class="ret-choice"><input type="radio" name="ret_dest" value="loss"> Perda ou avaria (não volta ao estoque)</label>' +
    '</fieldset>';
}

function returnReasonHtml(title) {
  return `<label>${esc(title)}<input id="ret_reason" data-max="120" placeholder="Obrigatório"></label>`;
}

// Line index -> units typed in dialog "m", each clamped to the units left;
// a field holding more than that, or no whole number, is put right.
function typedReturnQty(m) {
  const qty = {};
  for (const el of m.querySelectorAll('.ret-qty')) {
    const units = readReturnQty(el.value, Number(el.dataset.left));
    if (el.value !== '' && el.value !== String(units)) el.value = String(units);
    if (units > 0) qty[el.dataset.line] = units;
  }
  return qty;
}

function returnToStock(m) {
  const el = $('input[name="ret_dest"]:checked', m);
  return !el || el.value === 'stock';
}

function returnReasonOf(m) {
  return String($('#ret_reason', m).value ?? '').trim();
}
