// The settings screen's payment-methods editor: the table over the draft and its buttons.
/* global $, esc, db, METHOD_KINDS, defaultDays, methodUsed, methodsDraft, readMethodRow, moveMethod,
   removeMethod, addMethod, methodsProblem, storedMethods, isCardKind, settingsNumberText, audit, save,
   toast, document */

// Unsaved edits of the editor: copies of the effective methods.
let pmDraft = [];

function methodsSectionHtml() {
  return '<h2 id="sec_pm">Formas de pagamento</h2><div class="card set-card">' +
    '<p class="muted">Escolha o que aparece na hora de cobrar, renomeie e ajuste a taxa padrão. ' +
    '"Dinheiro" é obrigatória. Vendas antigas mantêm o nome que tinham.</p>' +
    '<div class="table-wrap"><table class="tbl set-pm"><thead><tr><th></th><th>Nome</th><th>Tipo</th>' +
    '<th>Taxa padrão (%)</th><th title="Em quantos dias a operadora paga. No crédito parcelado, cada parcela ' +
    'cai este prazo depois da anterior.">Prazo (dias)</th><th>Ativa</th><th class="actions"></th></tr></thead>' +
    '<tbody id="pm_rows"></tbody></table></div><div class="set-buttons">' +
    '<button type="button" class="btn" data-action="pmAdd">+ Adicionar forma</button>' +
    '<button type="button" class="btn primary" data-action="pmSave">Salvar formas de pagamento</button></div></div>';
}

function methodKindCell(m) {
  if (m.builtin) {
    const label = m.kind === 'dinheiro' ? 'Dinheiro (gaveta e troco)' : (METHOD_KINDS[m.kind] || 'À vista');
    return esc(label);
  }
  const opts = Object.entries(METHOD_KINDS).map(([k, label]) =>
    `<option value="${esc(k)}"${k === m.kind ? ' selected' : ''}>${esc(label)}</option>`).join('');
  return `<select data-pm-field="kind" data-action="pmKind">${opts}</select>`;
}

function methodCardCells(m) {
  if (!isCardKind(m.kind)) return '<td>—</td><td>—</td>';
  const days = m.days === undefined ? defaultDays(m.kind) : (m.days === null ? '' : m.days);
  return `<td><input data-pm-field="fee" value="${esc(settingsNumberText(m.fee || 0))}" inputmode="decimal"></td>` +
    `<td><input data-pm-field="days" value="${esc(days)}" inputmode="numeric"></td>`;
}

function methodDeleteCell(m) {
  if (m.builtin) return '';
  if (methodUsed(m.id)) return '<span class="badge" title="Já usada em vendas: só pode ser desativada">em uso</span>';
  return `<button type="button" class="btn small danger" data-action="pmDelete" data-id="${esc(m.id)}">Excluir</button>`;
}

function methodRowHtml(m, i, n) {
  const dinheiro = m.id === 'dinheiro';
  return `<tr data-pm="${i}"><td class="set-move">` +
    `<button type="button" class="btn small" data-action="pmUp" data-idx="${i}" title="Subir"${i === 0 ? ' disabled' : ''}>▲</button>` +
    `<button type="button" class="btn small" data-action="pmDown" data-idx="${i}" title="Descer"` +
    `${i === n - 1 ? ' disabled' : ''}>▼</button></td>` +
    `<td><input data-pm-field="name" value="${esc(m.name)}" maxlength="30" data-max="30"></td>` +
    `<td>${methodKindCell(m)}</td>${methodCardCells(m)}` +
    `<td><input type="checkbox" data-pm-field="enabled"${m.enabled || dinheiro ? ' checked' : ''}` +
    `${dinheiro ? ' disabled' : ''}></td><td class="actions">${methodDeleteCell(m)}</td></tr>`;
}

function drawMethods() {
  const body = $('#pm_rows');
  if (body) body.innerHTML = pmDraft.map((m, i) => methodRowHtml(m, i, pmDraft.length)).join('');
}

function startMethodsEditor() {
  pmDraft = methodsDraft();
  drawMethods();
}

// Copies every row's fields into the draft.
function readMethodRows() {
  for (const tr of document.querySelectorAll('#pm_rows tr[data-pm]')) {
    const m = pmDraft[Number(tr.dataset.pm)];
    if (!m) continue;
    const row = {};
    for (const el of tr.querySelectorAll('[data-pm-field]')) {
      row[el.dataset.pmField] = el.type === 'checkbox' ? el.checked : el.value;
    }
    readMethodRow(m, row);
  }
}

function pmEdit(change) {
  readMethodRows();
  change();
  drawMethods();
}

function saveMethods() {
  readMethodRows();
  const problem = methodsProblem(pmDraft);
  if (problem) return toast(problem, true);
  db.settings.paymentMethods = storedMethods(pmDraft);
  pmDraft = methodsDraft();
  drawMethods();
  audit('Alterou as formas de pagamento');
  save();
  toast('Formas de pagamento salvas.');
}

// A custom method's kind decides which fields its row has.
function onMethodKindChange() {
  pmEdit(() => {});
}

const METHODS_ACTIONS = {
  pmUp: (el) => pmEdit(() => moveMethod(pmDraft, Number(el.dataset.idx), -1)),
  pmDown: (el) => pmEdit(() => moveMethod(pmDraft, Number(el.dataset.idx), 1)),
  pmDelete: (el) => pmEdit(() => removeMethod(pmDraft, el.dataset.id)),
  pmAdd: () => pmEdit(() => addMethod(pmDraft)),
  pmSave: () => saveMethods(),
};
