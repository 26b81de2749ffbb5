// The cart lines drawn in place: only the rows whose markup changed are replaced.
/* global cartLinesHtml, cartLineHtml */

// A number field whose text is not the quantity it was drawn with.
function qtyEdited(tr) {
  const input = tr.querySelector('input');
  return !!input && input.value !== input.defaultValue;
}

// Draws the lines of "calc" into "host". While the cart table stands, a
// row is replaced only when its markup differs from what it shows, rows
// beyond the cart are removed and new ones appended.
function drawCartLines(host, calc) {
  const body = host.querySelector('.pdv-cart tbody');
  if (!body || calc.lines.length === 0) {
    host.innerHTML = cartLinesHtml(calc);
    const fresh = host.querySelector('.pdv-cart tbody');
    if (fresh) [...fresh.rows].forEach((tr, i) => { tr.cartHtml = cartLineHtml(calc.lines[i], i); });
    return;
  }
  calc.lines.forEach((l, i) => {
    const html = cartLineHtml(l, i);
    const tr = body.rows[i];
    if (tr && tr.cartHtml === html && !qtyEdited(tr)) return;
    if (tr) tr.insertAdjacentHTML('beforebegin', html);
    else body.insertAdjacentHTML('beforeend', html);
    if (tr) tr.remove();
    body.rows[i].cartHtml = html;
  });
  while (body.rows.length > calc.lines.length) body.rows[body.rows.length - 1].remove();
}
