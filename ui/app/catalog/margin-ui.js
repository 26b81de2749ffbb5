// The margin warnings: the one-line toast and the purchase dialog.
/* global esc, brl, toast, openModal, closeModal, titleX, marginMin, marginText */

// One-line error toast for the alert "a" of product "p".
function marginToast(p, a) {
  if (!a) return;
  const name = (p && p.name) || 'o produto';
  let msg = `Atenção: ${name} ficou com margem de ${marginText(a.margin)}`;
  if (a.old !== null && a.old !== undefined) msg += ` (era ${marginText(a.old)})`;
  msg += '.';
  if (a.sugg > 0) msg += ` Preço sugerido: ${brl(a.sugg)}.`;
  toast(msg, true);
}

function marginItemRowHtml(it) {
  const a = it.alert;
  const was = a.old !== null && a.old !== undefined ? `<div class="muted">era ${esc(marginText(a.old))}</div>` : '';
  return `<tr><td>${esc(it.name)}</td><td class="num">${esc(brl(a.newCost))}</td><td class="num">${esc(brl(a.price))}</td>` +
    `<td class="num"><b class="bad">${esc(marginText(a.margin))}</b>${was}</td>` +
    `<td class="num">${a.sugg > 0 ? `<b>${esc(brl(a.sugg))}</b>` : '—'}</td></tr>`;
}

function marginDialogHtml(items) {
  const many = items.length > 1;
  const anySugg = items.some((it) => it.alert.sugg > 0);
  return titleX('Atenção: margem baixa') +
    `<p>Com o custo desta compra, ${many ? 'estes produtos ficam' : 'este produto fica'} com margem abaixo do mínimo ` +
    `(${esc(marginMin())}%) ou bem menor que antes. O mínimo pode ser mudado em Ajustes.</p>` +
    '<div class="table-wrap"><table class="tbl"><thead><tr><th>Produto</th><th class="num">Custo novo</th>' +
    '<th class="num">Preço</th><th class="num">Margem</th><th class="num">Preço sugerido</th></tr></thead>' +
    `<tbody>${items.map(marginItemRowHtml).join('')}</tbody></table></div>` +
    '<div class="modal-actions"><button type="button" class="btn" data-back="1">Voltar</button>' +
    '<button type="button" class="btn" data-go="1">Continuar assim mesmo</button>' +
    (anySugg ? '<button type="button" class="btn primary" data-sugg="1">Continuar e usar os preços sugeridos</button>' : '') +
    '</div>';
}

// The purchase warning over "items" [{name, alert, setPrice(value)}]:
// "Voltar" closes and calls back(); the other buttons call onContinue with
// whether the suggested prices were set.
function marginDialog(items, onContinue, back) {
  const m = openModal(marginDialogHtml(items));
  m.firstElementChild.classList.add('margin-box');
  const goBack = () => {
    closeModal();
    if (back) back();
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-back], [data-close]')) goBack();
    else if (ev.target.closest('[data-go]')) onContinue(false);
    else if (ev.target.closest('[data-sugg]')) {
      for (const it of items) {
        if (it.alert.sugg > 0 && it.setPrice) it.setPrice(it.alert.sugg);
      }
      onContinue(true);
    }
  };
}
