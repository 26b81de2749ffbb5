// The category and brand screens: the names offered, with rename and delete.
/* global $, db, esc, toast, openModal, closeModal, titleX, onAction, save, audit, markBad,
   NAME_KINDS, namesOffered, namesInUse, namesAdd, namesRename, namesRemove */

function namesRowHtml(kind, name) {
  return `<tr><td><b>${esc(name)}</b></td><td class="num">${esc(namesInUse(db, kind, name))}</td>` +
    `<td class="actions"><button type="button" class="btn small" data-action="rename" data-name="${esc(name)}">Renomear</button>` +
    `<button type="button" class="btn small danger" data-action="remove" data-name="${esc(name)}">Excluir</button></td></tr>`;
}

function namesScreenHtml(kind) {
  const k = NAME_KINDS[kind];
  const names = namesOffered(db, kind);
  const body = names.length === 0 ? `<p class="empty">${esc(k.empty)}</p>`
    : `<div class="table-wrap"><table class="tbl"><thead><tr><th>${esc(k.col)}</th><th class="num">Produtos</th>` +
      `<th class="actions"></th></tr></thead><tbody>${names.map((n) => namesRowHtml(kind, n)).join('')}</tbody></table></div>`;
  return `<section class="names-screen" data-kind="${esc(kind)}"><div class="page-head"><h1>${esc(k.title)}</h1>` +
    `<div class="head-tools"><button type="button" class="btn primary" data-action="add">${esc(k.add)}</button></div></div>` +
    `${body}</section>`;
}

function namesDialogHtml(title, value) {
  return titleX(title) +
    `<label>Nome<input id="nm_name" value="${esc(value)}"></label>` +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    '<button type="button" class="btn primary" data-ok="1">Salvar</button></div>';
}

// The name dialog; "apply(text)" returns {error} to keep it open.
function namesDialog(title, value, apply) {
  const m = openModal(namesDialogHtml(title, value));
  const ok = () => {
    const field = $('#nm_name', m);
    const r = apply(field.value);
    if (r.error) {
      markBad(field, true);
      field.focus();
      return toast(r.error, true);
    }
    closeModal();
  };
  m.onclick = (ev) => {
    if (ev.target.closest('[data-close]')) closeModal();
    else if (ev.target.closest('[data-ok]')) ok();
  };
  m.onkeydown = (ev) => {
    if (ev.key === 'Enter' && ev.target.matches('input')) ok();
  };
}

function namesAddDialog(kind, main) {
  const k = NAME_KINDS[kind];
  namesDialog(k.newTitle, '', (text) => {
    const r = namesAdd(db, kind, text);
    if (r.error) return r;
    save();
    renderNames(kind, main);
    toast(k.created);
    return r;
  });
}

function namesRenameDialog(kind, old, main) {
  const k = NAME_KINDS[kind];
  namesDialog(k.renameTitle, old, (text) => {
    const r = namesRename(db, kind, old, text);
    if (r.error || !r.changed) return r;
    audit(`${k.renamed} ${old} → ${r.name}`);
    save();
    renderNames(kind, main);
    return r;
  });
}

function namesRemoveOne(kind, name, main) {
  const r = namesRemove(db, kind, name);
  if (r.error) return toast(r.error, true);
  save();
  renderNames(kind, main);
  toast(NAME_KINDS[kind].deleted);
}

function renderNames(kind, main) {
  main.innerHTML = namesScreenHtml(kind);
  onAction(main.firstElementChild, 'click', {
    add: () => namesAddDialog(kind, main),
    rename: (el) => namesRenameDialog(kind, el.dataset.name, main),
    remove: (el) => namesRemoveOne(kind, el.dataset.name, main),
  });
}

function renderCategories(main) {
  renderNames('categories', main);
}

function renderBrands(main) {
  renderNames('brands', main);
}
