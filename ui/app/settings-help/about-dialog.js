// The about dialog: version, shop, support contact and what is new in the
// installed version.
/* global db, invoke, esc, openModal, closeModal, titleX, openSupport, hostVersion, HELP_SUPPORT, announce */

const ABOUT_SITE = 'www.quenvar.com.br';

const WHATS_NEW = {
  '0.2.13': [
    'Permissões dos perfis: o administrador escolhe o que gerente e operador veem e podem fazer (custo e lucro, ' +
      'cancelar, devolver). O operador não vê mais o lucro por padrão',
    'Prazo de recebimento do cartão: o Fluxo de caixa mostra quanto vai cair da maquininha nos próximos 7 e 30 ' +
      'dias, já descontada a taxa',
    'Mesas: mapa de mesas livres e ocupadas, com transferência e fechamento de conta (Ajustes → número de mesas)',
    'Pedido de compra no WhatsApp do fornecedor e resumo do dia no seu WhatsApp',
    'Promoção por categoria, selo de backup no rodapé, relógio no topo e tela de entrada mais clara',
    'Janelas de consulta com X para fechar no canto',
  ],
  '0.2.12': [
    'Romaneio mais claro: "paga com" só aparece quando há troco, e a coluna passou a se chamar "Com o entregador"',
  ],
  '0.2.11': [
    'Cobrança na entrega: troco para o entregador, romaneio impresso e acerto do dinheiro por entregador',
    'Gaveta de dinheiro: abre sozinha ao vender em dinheiro (Ajustes → Impressora térmica)',
    'Aviso de nova versão na tela Início e no menu Ajuda, com as novidades',
    'Verificação do sistema ao abrir: avisa de disco cheio, backup parado ou banco com problema',
    'Relatório técnico de erros enviado ao suporte, sem dados pessoais (dá para desligar em Ajuda → Diagnóstico)',
  ],
  '0.2.10': [
    'Troca de produto: devolve um item e leva outro na mesma venda, pagando só a diferença',
    'Promoção por validade: um clique em Estoque → Validade põe o produto em oferta até a data',
    'Comandas com nome ou mesa, itens, tempo de espera e total no painel',
    'CEP preenche o endereço sozinho; telefone, CPF e CNPJ validados; busca de cliente na venda',
    'Entregas com bairro, taxa, entregador e aviso por WhatsApp',
    'Fechamento de caixa cego e conferência por operador',
  ],
  '0.2.9': [
    'Devolução de um item da venda, sem cancelar a venda inteira',
    'Comprovante por WhatsApp e tela do cliente com QR Code do Pix',
    'Alerta de margem quando o custo de uma compra sobe',
    'Meta de faturamento do dia no Início',
    'Clientes que sumiram e aniversariantes, com mensagem pronta',
    'Resumo para a declaração do MEI',
    'Backup na nuvem (OneDrive, Google Drive, Dropbox) em um clique',
    'Busca da Central de ajuda mais inteligente',
  ],
};

function aboutNews(version) {
  return (version && Object.prototype.hasOwnProperty.call(WHATS_NEW, version)) ? WHATS_NEW[version] : [];
}

// What leaves this computer, said as it is. "reportsOn": the error-report
// switch (true, false, or null when unknown).
function aboutPrivacyHtml(reportsOn) {
  const state = reportsOn === true ? ' Agora o envio está ligado.'
    : reportsOn === false ? ' Agora o envio está desligado.' : '';
  return '<p class="muted about-privacy">Seus dados (vendas, clientes, produtos) ficam neste computador. ' +
    'Quando há um erro, o programa envia sozinho ao suporte um relatório técnico: a versão, o tipo e o texto ' +
    'do erro (sem e-mails, números longos nem nomes de pastas pessoais) e um código deste computador e desta ' +
    'instalação. Para desligar, o administrador usa Ajuda → Diagnóstico → Desligar envio.' + state +
    ' Para saber de versões novas, o programa também consulta o endereço de atualizações.</p>';
}

function aboutHtml(version, reportsOn) {
  const store = String((db && db.settings && db.settings.storeName) || '').trim();
  const ver = version
    ? `${esc(version)}${invoke ? ' · <a href="#" data-action="abUpdates">verificar atualizações</a>' : ''}`
    : '<span class="muted">modo navegador (sem versão do aplicativo)</span>';
  const support = `WhatsApp ${esc(HELP_SUPPORT.whatsapp)}<br>${esc(HELP_SUPPORT.email)}<br>` +
    `<span class="muted">${esc(HELP_SUPPORT.hours)}</span>`;
  const news = aboutNews(version);
  const newsHtml = news.length ? `<h3>Novidades da versão ${esc(version)}</h3><ul class="about-news">` +
    news.map((l) => `<li>${esc(l)}</li>`).join('') + '</ul>' : '';
  const button = invoke
    ? '<div class="modal-actions"><button type="button" class="btn primary" data-action="abSupport">Falar com o suporte</button></div>'
    : '';
  return titleX('Quenvar') + '<p>Frente de caixa para tarvo, bar e mercearia.</p>' +
    `<table class="tbl about-tbl"><tbody><tr><th>Versão</th><td>${ver}</td></tr>` +
    `<tr><th>Loja</th><td>${esc(store || '—')}</td></tr><tr><th>Suporte</th><td>${support}</td></tr>` +
    `<tr><th>Site e guias</th><td>${esc(ABOUT_SITE)}</td></tr></tbody></table>${newsHtml}` +
    aboutPrivacyHtml(reportsOn) + button;
}

async function showAbout() {
  const version = await hostVersion();
  const reportsOn = invoke
    ? await invoke('error_report_get', {}).then((v) => (typeof v === 'boolean' ? v : null), () => null) : null;
  const m = openModal(aboutHtml(version, reportsOn));
  m.onclick = (ev) => {
    const el = ev.target.closest('[data-action]');
    if (el && el.dataset.action === 'abUpdates') {
      ev.preventDefault();
      closeModal();
      announce('menu-action-wanted', 'a:updates');
    } else if (el && el.dataset.action === 'abSupport') {
      closeModal();
      openSupport();
    } else if (ev.target.closest('[data-close]')) {
      closeModal();
    }
  };
}
