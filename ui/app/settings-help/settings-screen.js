// The settings screen: its sections, the general card and "Salvar ajustes".
/* global $, esc, db, HOST, currentUser, inputMoney, pixText, tablesCount, servicePctSetting,
   discountLimits, idleMinutes, settingsMarginMin, settingsNumberText, applyGeneralSettings, armIdle,
   audit, save, toast, onAction, printerSectionHtml, fillPrinters, PRINTER_ACTIONS,
   recoverySectionHtml, refreshRecoveryStatus, RECOVERY_ACTIONS, methodsSectionHtml, startMethodsEditor,
   METHODS_ACTIONS, onMethodKindChange, permsSectionHtml, PERMS_ACTIONS, extSectionHtml, refreshExtPanel,
   EXT_ACTIONS, backupSectionHtml, BACKUP_SECTION_ACTIONS, onBackupFileChange, openModal, closeModal,
   maskDoc, maskPhone, pixKey, announce */

function setField(id, label, input) {
  return `<label for="${esc(id)}">${esc(label)}${input}</label>`;
}

function setText(id, label, value, extra = '') {
  return setField(id, label, `<input id="${esc(id)}" value="${esc(value)}"${extra}>`);
}

function setCheck(id, label, checked) {
  return `<label class="set-check" for="${esc(id)}"><input type="checkbox" id="${esc(id)}"` +
    `${checked ? ' checked' : ''}><span>${esc(label)}</span></label>`;
}

const PIX_KIND_LABEL = { cpf: 'CPF', cnpj: 'CNPJ', email: 'e-mail', aleatoria: 'chave aleatória', telefone: 'celular' };

// The stored key as the field shows it: a CPF with its dots and hyphen, so
// saving again keeps it a CPF without asking.
function pixKeyShown(key) {
  const k = String(key || '');
  return /^\d{11}$/.test(k) ? maskDoc(k) : k;
}

function pixKindNote(key) {
  const k = key ? pixKey(key, 'cpf') : {};
  return k.kind ? `<small class="muted" data-pix-kind-note>Chave salva como ${esc(PIX_KIND_LABEL[k.kind])}.</small>` : '';
}

function pixFieldsHtml(s) {
  return '<p class="muted full">Pix: com a chave, o caixa mostra o QR Code com o valor da venda. ' +
    'O sistema não confirma o pagamento: confira no app do seu banco.</p>' +
    '<div class="full">' + setText('s_pix_key', 'Chave Pix (CPF, CNPJ, e-mail, aleatória ou telefone com +55)',
    pixKeyShown(s.pixKey), ' placeholder="ex.: +5511999998888" data-max="80"') + pixKindNote(s.pixKey) + '</div>' +
    setText('s_pix_name', 'Nome do recebedor (até 25 letras)', s.pixName || '',
      ` maxlength="25" data-max="25" placeholder="${esc(pixText(s.storeName, 25))}"`) +
    setText('s_pix_city', 'Cidade (até 15 letras)', s.pixCity || '',
      ' maxlength="15" data-max="15" placeholder="ex.: SAO PAULO"');
}

function shopFieldsHtml(s) {
  const margin = s.minMargin === '' || s.minMargin === undefined || s.minMargin === null ? '' : s.minMargin;
  const goal = Number(s.dailyGoal) > 0 ? inputMoney(s.dailyGoal) : '';
  return setText('s_min_margin', 'Margem mínima desejada (%)', margin === '' ? '' : settingsNumberText(margin),
    ` placeholder="${esc('padrão ' + settingsMarginMin(s))}" inputmode="decimal"`) +
    setText('s_goal', 'Meta de faturamento do dia (R$)', goal, ' data-money placeholder="vazio = sem meta"') +
    setText('s_tables', 'Mesas (quantidade; 0 = sem mesas)', tablesCount(db.settings), ' inputmode="numeric"') +
    setText('s_svc_pct', 'Taxa de serviço (%)', settingsNumberText(servicePctSetting(db.settings)), ' inputmode="decimal"') +
    '<div class="full set-checks">' +
    setCheck('s_neg', 'Permitir vender com estoque zerado/negativo', s.allowNegativeStock === true) +
    setCheck('s_svc_def', 'Já vir marcada em toda venda', s.serviceDefault === true) +
    setCheck('s_autob', 'Backup automático (a cada minuto)', s.autoBackup !== false) +
    setCheck('s_blind', 'Fechamento cego: o operador conta o dinheiro sem ver o valor esperado ' +
      '(só administrador e gerente veem a diferença)', s.blindClose === true) + '</div>';
}

function adminFieldsHtml() {
  const lim = discountLimits(db.settings);
  return '<p class="full set-sub">Desconto máximo por venda (% do subtotal). Administrador não tem limite.</p>' +
    setText('s_disc_g', 'Gerente', settingsNumberText(lim.gerente), ' inputmode="decimal"') +
    setText('s_disc_o', 'Operador', settingsNumberText(lim.operador), ' inputmode="decimal"') +
    '<div class="full">' + setText('s_idle', 'Bloquear a tela após (minutos sem uso; 0 = nunca)', idleMinutes(),
    ' inputmode="numeric"') + '</div>';
}

function generalCardHtml(isAdmin) {
  const s = db.settings;
  return '<div class="card set-card"><div class="form-grid">' +
    '<div class="full">' + setText('s_name', 'Nome da loja (aparece no cupom)', s.storeName || '') + '</div>' +
    pixFieldsHtml(s) + shopFieldsHtml(s) + (isAdmin ? adminFieldsHtml() : '') +
    '</div><div class="modal-actions"><button type="button" class="btn primary" data-action="saveSettings">' +
    'Salvar ajustes</button></div></div>';
}

function settingsIsAdmin() {
  return !!currentUser && currentUser.role === 'admin';
}

function settingsHtml() {
  const admin = settingsIsAdmin();
  return '<section class="settings-screen"><div class="page-head"><h1>Ajustes</h1></div>' +
    generalCardHtml(admin) + printerSectionHtml() +
    (HOST && admin ? recoverySectionHtml() : '') +
    (admin ? methodsSectionHtml() + permsSectionHtml() : '') +
    (HOST && admin ? extSectionHtml() : '') +
    backupSectionHtml(admin) + '</section>';
}

function renderSettings(main) {
  main.innerHTML = settingsHtml();
  const root = main.firstElementChild;
  onAction(root, 'click', {
    saveSettings: () => saveGeneralSettings(),
    ...PRINTER_ACTIONS, ...RECOVERY_ACTIONS, ...METHODS_ACTIONS, ...PERMS_ACTIONS, ...EXT_ACTIONS,
    ...BACKUP_SECTION_ACTIONS,
  });
  onAction(root, 'change', { pmKind: onMethodKindChange, backupFile: onBackupFileChange });
  fillPrinters();
  startMethodsEditor();
  refreshRecoveryStatus();
  refreshExtPanel();
}

function fieldValue(id) {
  const el = $('#' + id);
  return el ? el.value : '';
}

function fieldChecked(id) {
  const el = $('#' + id);
  return !!(el && el.checked);
}

function generalFormValues() {
  const v = fieldValue;
  return {
    discG: v('s_disc_g'), discO: v('s_disc_o'), idle: v('s_idle'), pixKey: v('s_pix_key'),
    pixName: v('s_pix_name'), pixCity: v('s_pix_city'), name: v('s_name'), neg: fieldChecked('s_neg'),
    autob: fieldChecked('s_autob'), blind: fieldChecked('s_blind'), svcPct: v('s_svc_pct'),
    svcDef: fieldChecked('s_svc_def'), tables: v('s_tables'), goal: v('s_goal'), minMargin: v('s_min_margin'),
    printer: v('s_printer'), drawerAuto: fieldChecked('s_drawer_auto'), drawerPin: v('s_drawer_pin'),
  };
}

// Eleven digits that are a valid CPF and also a mobile number: the shop
// says which one its Pix key is, and the save runs again with the answer.
function askPixKind(ask) {
  const m = openModal('<h2>Chave Pix: CPF ou celular?</h2>' +
    `<p>O número ${esc(maskDoc(ask.cpf))} pode ser um CPF e também um celular. ` +
    'Qual é a chave Pix cadastrada no banco?</p>' +
    '<div class="modal-actions"><button type="button" class="btn" data-close="1">Cancelar</button>' +
    `<button type="button" class="btn" data-pix-kind="cpf">CPF ${esc(maskDoc(ask.cpf))}</button>` +
    `<button type="button" class="btn" data-pix-kind="telefone">Celular +55 ${esc(maskPhone(ask.cpf))}</button></div>`);
  m.onclick = (ev) => {
    const b = ev.target.closest('[data-pix-kind], [data-close]');
    if (!b) return;
    closeModal();
    if (b.dataset.pixKind) saveGeneralSettings(b.dataset.pixKind);
  };
}

function saveGeneralSettings(pixKind = '') {
  const isAdmin = settingsIsAdmin() && !!$('#s_disc_g');
  const r = applyGeneralSettings(db.settings, { ...generalFormValues(), pixKind }, isAdmin);
  if (r.idleSet) armIdle();
  if (r.pixAsk) return askPixKind(r.pixAsk);
  if (r.error) return toast(r.error, true);
  audit('Alterou os ajustes');
  save();
  announce('settings-saved');
  toast('Ajustes salvos.');
}
