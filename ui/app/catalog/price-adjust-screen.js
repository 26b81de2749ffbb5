// The price adjustment screen: preview and apply a change to many prices.
/* global $, db, esc, brl, toast, confirmBox, save, audit, catList, ADJUST_MODES, ADJUST_PREVIEW_MAX,
   adjustPlan, onAction */

function pricingFormHtml() {
  const cats = catList().map((c) => `<option value="${esc(c)}">${esc(c)}</option>`).join('');
  const modes = ADJUST_MODES.map(([v, label]) => `<option value="${esc(v)}">${esc(label)}</option>`).join('');
  return '<div class="card pricing-form form-grid">' +
    `<label>Categoria<select id="pr_cat"><option value="">Todas</option>${cats}</select></label>` +
    `<label>Modo<select id="pr_mode">${modes}</select></label>` +
    '<label>Valor<input id="pr_value" data-max="20" placeholder="10  ou  -5,50"></label>' +
    '<div class="pricing-buttons"><button type="button" class="btn" data-action="preview">Conferir</button>' +
    '<button type="button" class="btn primary" data-action="apply">Aplicar</button></div></div>';
}

function pricingPlan(root) {
  return adjustPlan(db.products, $('#pr_cat', root).value, $('#pr_mode', root).value, $('#pr_value', root).value);
}

function pricingRowHtml(x) {
  const next = x.skip ? `<span class="muted">mantido: ${esc(x.skip)}</span>` : `<b>${esc(brl(x.next))}</b>`;
  return `<tr><td>${esc(x.product.name)}</td><td class="num">${esc(brl(x.old))}</td><td class="num">${next}</td></tr>`;
}

function pricingPreviewHtml(plan) {
  if (plan.length === 0) return '<p class="empty">Sem produtos.</p>';
  // The products that keep their price come first, so none is hidden by the cut.
  const shown = [...plan.filter((x) => x.skip), ...plan.filter((x) => !x.skip)].slice(0, ADJUST_PREVIEW_MAX);
  const skipped = plan.filter((x) => x.skip).length;
  return '<div class="table-wrap"><table class="tbl"><thead><tr><th>Produto</th><th class="num">Atual</th>' +
    `<th class="num">Novo</th></tr></thead><tbody>${shown.map(pricingRowHtml).join('')}</tbody></table></div>` +
    `<p class="muted pricing-count">${esc(plan.length - skipped)} produto(s) com preço novo` +
    (skipped ? `; ${esc(skipped)} produto(s) ficam como estão.` : '.') + '</p>';
}

async function pricingApply(root, main) {
  const all = pricingPlan(root);
  if (all.length === 0) return toast('Sem produtos.', true);
  const plan = all.filter((x) => !x.skip);
  if (plan.length === 0) return toast('Nenhum produto teria preço novo.', true);
  if (!(await confirmBox(`Aplicar reajuste em ${plan.length} produto(s)?`, 'Aplicar'))) return;
  // Worked out again on the document as it is now: a reload while the
  // question was up replaces every record.
  const now = pricingPlan(root).filter((x) => !x.skip);
  for (const x of now) x.product.price = x.next;
  audit(`Reajuste de preços em ${now.length} produto(s)`);
  save();
  toast('Preços atualizados.');
  renderPricing(main);
}

function renderPricing(main) {
  main.innerHTML = '<section class="pricing-screen"><div class="page-head"><h1>Reajuste de preços</h1></div>' +
    `${pricingFormHtml()}<div id="pr_preview"></div></section>`;
  const root = main.firstElementChild;
  onAction(root, 'click', {
    preview: () => {
      $('#pr_preview', root).innerHTML = pricingPreviewHtml(pricingPlan(root));
    },
    apply: () => pricingApply(root, main),
  });
}
