// The markup of one help guide: its blocks, the support note and the
// buttons to the related screens.
/* global esc, can, HELP_SUPPORT */

function helpBlockHtml(b, bi) {
  let inner;
  if (b.warn) inner = `<div class="help-note warn"><b>Atenção:</b> ${b.warn}</div>`;
  else if (b.tip) inner = `<div class="help-note tip"><b>Dica:</b> ${b.tip}</div>`;
  else {
    inner = (b.h ? `<h3>${b.h}</h3>` : '') +
      (Array.isArray(b.ol) ? `<ol>${b.ol.map((s) => `<li>${s}</li>`).join('')}</ol>` : '') +
      (b.p ? `<p>${b.p}</p>` : '');
  }
  return `<section class="help-block" data-bi="${bi}">${inner}</section>`;
}

function helpSupportNote() {
  const s = HELP_SUPPORT;
  return '<div class="help-note"><b>Precisa de ajuda?</b> Use o botão <b>Falar com o suporte</b> ' +
    `(abre o WhatsApp com a mensagem pronta) ou chame <b>${esc(s.whatsapp)}</b>. Atendimento: ${esc(s.hours)}. ` +
    `E-mail: <b>${esc(s.email)}</b>.</div>`;
}

// The go buttons the operator may use: a screen they may not open is left out.
function helpGoButtons(go) {
  const kept = (go || []).filter(([, action]) => !String(action).startsWith('v:') || can(String(action).slice(2)));
  if (!kept.length) return '';
  return '<div class="help-go">' + kept.map(([label, action]) =>
    `<button type="button" class="btn" data-action="helpGo" data-go="${esc(action)}">${esc(label)}</button>`).join('') +
    '</div>';
}

// Block texts are the guides' own markup; titles and summaries are text.
function helpArticle(g) {
  return `<h2>${esc(g.title)}</h2><p class="muted help-summary">${esc(g.summary)}</p>` +
    (g.blocks || []).map(helpBlockHtml).join('') + (g.support ? helpSupportNote() : '') + helpGoButtons(g.go);
}
