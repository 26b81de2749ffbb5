// "Central de ajuda": the guides by group or by search, the open guide
// with the search words marked.
/* global $, esc, onAction, openSupport, helpArticle, HelpSearch, HELP_GUIDES, HELP_GROUPS,
   HELP_SUPPORT, document, NodeFilter, announce */

const HELP_MAX_RESULTS = 12;

// The query as typed, the open guide and the section to focus (or null).
const helpState = { q: '', id: HELP_GUIDES.length ? HELP_GUIDES[0].id : '', bi: null };
let helpIndex = null;

function helpGuide(id) {
  return HELP_GUIDES.find((g) => g.id === id) || HELP_GUIDES[0];
}

function helpSearchNow(q) {
  if (!helpIndex) helpIndex = HelpSearch.build(HELP_GUIDES);
  return HelpSearch.search(helpIndex, q);
}

function helpGuideButton(g, bi, extra) {
  const on = g.id === helpState.id ? ' on' : '';
  return `<button type="button" class="help-link${on}" data-action="helpOpen" data-id="${esc(g.id)}"` +
    `${bi === null ? '' : ` data-bi="${esc(bi)}"`}>${esc(g.title)}${extra}</button>`;
}

function helpGroupsHtml() {
  return HELP_GROUPS.map((group) => {
    const guides = HELP_GUIDES.filter((g) => g.group === group);
    if (!guides.length) return '';
    return `<div class="help-group"><h3>${esc(group)}</h3>${guides.map((g) => helpGuideButton(g, null, '')).join('')}</div>`;
  }).join('');
}

function helpResultsHtml(results, q) {
  const n = results.length;
  const items = results.slice(0, HELP_MAX_RESULTS).map((r) => {
    const labels = r.sections.filter((s) => s.label).slice(0, 2)
      .map((s) => `<span class="help-sec">→ ${esc(s.label)}</span>`).join('');
    return helpGuideButton(helpGuide(r.id), r.sections.length ? r.sections[0].bi : null, labels);
  }).join('');
  return `<p class="help-count">${n} ${n === 1 ? 'guia' : 'guias'} para "${esc(q)}"</p>${items}`;
}

function helpNoneHtml(q) {
  return `<p>Nenhum guia encontrado para "${esc(q)}".<br>Tente outra palavra ou use o botão ` +
    `<b>Falar com o suporte</b> (WhatsApp ${esc(HELP_SUPPORT.whatsapp)}).</p>`;
}

// Picks the guide and section the results point to.
function helpFollowResults(results) {
  const open = results.find((r) => r.id === helpState.id);
  if (!open) {
    helpState.id = results[0].id;
    helpState.bi = results[0].sections.length ? results[0].sections[0].bi : null;
  } else if (helpState.bi === null && open.sections.length) {
    helpState.bi = open.sections[0].bi;
  }
}

function drawHelp(root) {
  const nav = $('.help-nav', root);
  const article = $('.help-article', root);
  const q = helpState.q.trim();
  const results = q ? helpSearchNow(q) : null;
  if (results && !results.length) {
    nav.innerHTML = '<p class="muted">Nenhum guia encontrado. Tente outra palavra, por exemplo "pix", "senha" ou "backup".</p>';
    article.innerHTML = helpNoneHtml(q);
    return;
  }
  if (results) helpFollowResults(results);
  nav.innerHTML = '<h2 class="help-nav-title">Guias</h2>' + (results ? helpResultsHtml(results, q) : helpGroupsHtml());
  article.innerHTML = helpArticle(helpGuide(helpState.id));
  if (!results) return;
  helpHighlight(article, q);
  const focus = helpState.bi === null ? null : article.querySelector(`[data-bi="${helpState.bi}"]`);
  if (focus) {
    focus.classList.add('focus');
    article.scrollTop = focus.offsetTop - article.offsetTop;
  }
}

function helpHeadHtml() {
  return '<div class="page-head"><h1>Central de ajuda</h1><div class="head-tools">' +
    `<input id="help_q" type="search" class="help-q" value="${esc(helpState.q)}" ` +
    'placeholder="Digite sua dúvida: pix, senha, backup, promoção…" autocomplete="off">' +
    `<button type="button" class="btn primary" data-action="helpSupport" title="Atendimento: ${esc(HELP_SUPPORT.hours)}">` +
    'Falar com o suporte</button></div></div>';
}

function renderHelpCenter(main) {
  main.innerHTML = `<div class="help-screen">${helpHeadHtml()}<div class="help-body">` +
    '<nav class="help-nav" aria-label="Guias"></nav><article class="help-article"></article></div></div>';
  const root = main.firstElementChild;
  const field = $('#help_q', root);
  field.addEventListener('input', () => {
    helpState.q = field.value;
    helpState.bi = null;
    drawHelp(root);
  });
  onAction(root, 'click', {
    helpSupport: () => openSupport(),
    helpGo: (el) => announce('menu-action-wanted', el.dataset.go),
    helpOpen: (el) => {
      helpState.id = el.dataset.id;
      helpState.bi = el.dataset.bi === undefined ? null : Number(el.dataset.bi);
      drawHelp(root);
      if (helpState.bi === null) $('.help-article', root).scrollTop = 0;
    },
  });
  drawHelp(root);
  field.focus();
}

// The ranges of "text" (already normalised) where any of "words" (longest
// first) occurs, left to right, never overlapping.
function helpMarkRanges(text, words) {
  const out = [];
  for (let i = 0; i < text.length;) {
    const w = words.find((x) => text.startsWith(x, i));
    if (w) {
      out.push([i, i + w.length]);
      i += w.length;
    } else {
      i += 1;
    }
  }
  return out;
}

function helpMarkNode(node, ranges) {
  const text = node.nodeValue;
  const frag = document.createDocumentFragment();
  let at = 0;
  for (const [a, b] of ranges) {
    if (a > at) frag.appendChild(document.createTextNode(text.slice(at, a)));
    const mark = document.createElement('mark');
    mark.textContent = text.slice(a, b);
    frag.appendChild(mark);
    at = b;
  }
  if (at < text.length) frag.appendChild(document.createTextNode(text.slice(at)));
  node.parentNode.replaceChild(frag, node);
}

// Marks the search words of "q" in "root"; a text whose accent-free form
// changes length is left alone.
function helpHighlight(root, q) {
  const words = HelpSearch.highlightWords(q, helpIndex);
  if (!words.length) return;
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.parentElement.closest('button, mark')) nodes.push(n);
  }
  for (const node of nodes) {
    const normal = HelpSearch.norm(node.nodeValue);
    if (normal.length !== node.nodeValue.length) continue;
    const ranges = helpMarkRanges(normal, words);
    if (ranges.length) helpMarkNode(node, ranges);
  }
}
