// The product editor dialog: opening it, its kit rows and blocks, reading it and saving.
/* global $, toast, openModal, closeModal, save, go, view, canAct, markBad,
   productFormHtml, prodKitRowHtml, checkProductForm, storeProductForm,
   brandList, catList, marginToast */

// The names offered for "kind" ("category" or "brand"): the catalogue's list.
function prodNameList(kind) {
  return kind === 'brand' ? brandList() : catList();
}

function prodValue(form, key) {
  const el = $(`#pf_${key}`, form);
  return el ? el.value : undefined;
}

function readPromoInputs(form) {
  return {
    kind: prodValue(form, 'promoKind'),
    active: $('#pf_promoActive', form).checked,
    price: prodValue(form, 'promoPrice'),
    take: prodValue(form, 'promoTake'),
    pay: prodValue(form, 'promoPay'),
    from: prodValue(form, 'promoFrom'),
    to: prodValue(form, 'promoTo'),
    dateFrom: prodValue(form, 'promoDateFrom'),
    dateTo: prodValue(form, 'promoDateTo'),
    days: [...form.querySelectorAll('input[name="pf_day"]:checked')].map((el) => Number(el.value)),
  };
}

// What the form holds, as checkProductForm takes it. The cost is left out
// when its field is not shown.
function readProductForm(form) {
  const fields = {};
  for (const key of ['name', 'barcode', 'category', 'brand', 'cost', 'price', 'wholesalePrice', 'wholesaleMin',
    'packSize', 'minStock', 'lot', 'expiry', 'stock']) fields[key] = prodValue(form, key);
  const kitRows = [...form.querySelectorAll('.prod-kit-row')].map((row) => ({
    id: $('.pf-kit-id', row).value, qty: $('.pf-kit-qty', row).value,
  }));
  return {
    fields, kitOn: $('#pf_isKit', form).checked, kitRows, promo: readPromoInputs(form),
    doseId: prodValue(form, 'doseId'), doseCount: prodValue(form, 'doseCount'),
  };
}

function showProductProblem(form, problem) {
  const el = problem.field ? $(`#pf_${problem.field}`, form) : null;
  if (el) {
    // A product choice is its search field on screen.
    const pick = el.type === 'hidden' ? el.closest('.prod-pick') : null;
    const shown = pick ? $('.pick-text', pick) : el;
    markBad(el, true);
    if (shown !== el) markBad(shown, true);
    shown.focus();
  }
  toast(problem.msg, true);
}

function saveProductForm(form, p) {
  const showCost = canAct('custo');
  const checked = checkProductForm(readProductForm(form), p, new Date().getFullYear());
  if (checked.error) return showProductProblem(form, checked.error);
  const done = storeProductForm(p, checked.values, showCost);
  save();
  closeModal();
  go(view);
  if (done.generated) toast(`Código de barras gerado: ${done.generated}`);
  if (done.alert) marginToast(done.product, done.alert);
}

function syncProductBlocks(form) {
  const kitOn = $('#pf_isKit', form).checked;
  $('#pf_kit', form).classList.toggle('hidden', !kitOn);
  $('#pf_doseBox', form).classList.toggle('hidden', kitOn);
  const bundle = $('#pf_promoKind', form).value === 'bundle';
  $('.pf-kind-price', form).classList.toggle('hidden', bundle);
  $('.pf-kind-bundle', form).classList.toggle('hidden', !bundle);
}

function onProductClick(ev, form, p) {
  if (ev.target.closest('[data-close]')) {
    closeModal();
    return;
  }
  const b = ev.target.closest('[data-action]');
  if (b && b.dataset.action === 'kitAdd') {
    $('#pf_kit_rows', form).insertAdjacentHTML('beforeend', prodKitRowHtml(null, p));
  } else if (b && b.dataset.action === 'kitDel') {
    b.closest('.prod-kit-row').remove();
  }
}

// The editor of product "p", or of a new product without one; after
// saving it redraws the current screen.
function productForm(p) {
  const m = openModal(productFormHtml(p || null, {
    showCost: canAct('custo'), cats: prodNameList('category'), brands: prodNameList('brand'),
  }));
  m.firstElementChild.classList.add('prod-box');
  const form = $('#product_form', m);
  m.onclick = (ev) => onProductClick(ev, form, p || null);
  m.onchange = (ev) => {
    if (ev.target.id === 'pf_isKit' || ev.target.id === 'pf_promoKind') syncProductBlocks(form);
  };
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    saveProductForm(form, p || null);
  });
}
