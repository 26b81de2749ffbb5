// Search of the help guides: accents and case ignored, plurals reduced,
// everyday words understood, ranked by where the words appear. Touches
// nothing but its arguments.
'use strict';

const HelpSearch = (() => {
  const SYN = {
    pix: ['qr', 'qrcode', 'qr code', 'copia e cola', 'chave pix'], qr: ['pix', 'qrcode', 'qr code'],
    qrcode: ['pix', 'qr code'], cartao: ['credito', 'debito', 'maquininha', 'parcela'], credito: ['cartao', 'parcela'],
    debito: ['cartao'], maquininha: ['cartao'], dinheiro: ['troco', 'gaveta', 'especie'], troco: ['dinheiro'],
    senha: ['pin'], pin: ['senha', 'acesso'], impressora: ['cupom', 'termica', 'imprimir', 'recibo'],
    imprimir: ['impressora', 'cupom', 'termica'], cupom: ['impressora', 'recibo', 'imprimir'],
    recibo: ['cupom', 'comprovante', 'impressora'], comprovante: ['recibo', 'cupom', 'whatsapp'],
    nota: ['nf-e', 'nfe', 'xml', 'fiscal', 'nfc-e'], nf: ['nota', 'xml', 'fiscal'], nfe: ['nota', 'xml'],
    fiscal: ['nota', 'nfc-e', 'sat'], cancelar: ['estorno', 'estornar', 'desfazer', 'devolucao'],
    estorno: ['cancelar', 'devolucao'], devolver: ['devolucao', 'troca', 'estorno'],
    devolucao: ['devolver', 'troca', 'estorno', 'cancelar'], troca: ['devolucao', 'devolver'], zap: ['whatsapp'],
    wpp: ['whatsapp'], whatsapp: ['zap', 'mensagem'], backup: ['copia de seguranca', 'restaurar', 'pendrive'],
    restaurar: ['backup', 'computador novo'], chave: ['recuperacao'], cancelo: ['cancelar'], cancelei: ['cancelar'],
    cancelando: ['cancelar'], cancelamento: ['cancelar'], devolvo: ['devolver'], devolvi: ['devolver'],
    imprimo: ['imprimir'], cadastro: ['cadastrar'], esqueci: ['recuperacao', 'esqueceu'], travou: ['problema', 'lento'],
    paguei: ['pagamento'], desconto: ['promocao', 'oferta'], promocao: ['oferta', 'desconto', 'leve'],
    oferta: ['promocao'], preco: ['valor', 'reajuste', 'margem'], valor: ['preco'], margem: ['lucro', 'custo', 'preco'],
    lucro: ['margem', 'custo'], custo: ['margem', 'compra'], estoque: ['inventario', 'contagem', 'perda', 'entrada'],
    inventario: ['estoque', 'contagem'], cliente: ['aniversario', 'sumiram', 'telefone'],
    aniversario: ['aniversariante', 'cliente'], aniversariante: ['aniversario', 'cliente'], sumiu: ['sumiram', 'cliente'],
    meta: ['faturamento', 'objetivo'], monitor: ['tela do cliente', 'segundo monitor'], atalho: ['tecla', 'teclado'],
    tecla: ['atalho', 'teclado'], comissao: ['vendedor', 'operador'], vendedor: ['comissao', 'operador'],
    computador: ['backup', 'trocar', 'formatar'], atualizar: ['atualizacao', 'versao'],
    atualizacao: ['atualizar', 'versao'], lento: ['travando', 'problema', 'desempenho'], erro: ['problema', 'falha'],
    problema: ['erro', 'falha', 'nao funciona'], entrega: ['delivery', 'endereco', 'taxa'], delivery: ['entrega'],
    caixa: ['sangria', 'suprimento', 'fechamento', 'abertura'], sangria: ['caixa', 'retirada'],
    suprimento: ['caixa', 'sangria'], gaveta: ['gaveta de dinheiro', 'impressora', 'pino'],
    cadastrar: ['cadastro', 'novo'], importar: ['planilha', 'excel', 'csv', 'xml'],
    planilha: ['excel', 'csv', 'xlsx', 'importar'], excel: ['planilha', 'csv', 'xlsx'],
    dose: ['garrafa', 'avulsa', 'cigarro solto'],
  };
  const STOP = new Set(['a', 'o', 'as', 'os', 'de', 'da', 'do', 'das', 'dos', 'e', 'em', 'um', 'uma', 'no', 'na',
    'nos', 'nas', 'para', 'por', 'com', 'que', 'como', 'se', 'eu', 'meu', 'minha', 'ao', 'faco', 'fazer', 'posso',
    'quero', 'preciso', 'usar', 'uso', 'funciona', 'onde', 'qual', 'quais', 'quando', 'fica', 'ver', 'tem', 'ha',
    'esta', 'estou', 'sistema']);
  const own = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

  function norm(text) {
    return String(text ?? '').toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  }

  function plain(markup) {
    return String(markup ?? '').replace(/<[^>]*>/g, ' ').replace(/&nbsp;/g, ' ').replace(/\s+/g, ' ').trim();
  }

  function stem(w) {
    if (w.length > 5 && w.endsWith('oes')) return w.slice(0, -3) + 'ao';
    if (w.length > 4 && w.endsWith('aes')) return w.slice(0, -3) + 'ao';
    if (w.length > 4 && w.endsWith('s')) return w.slice(0, -1);
    return w;
  }

  function terms(question) {
    const pieces = norm(question).split(/[^a-z0-9+-]+/).filter(Boolean);
    const kept = pieces.filter((p) => !STOP.has(p));
    return (kept.length ? kept : pieces).map((w) => {
      const s = stem(w);
      const alts = [];
      for (const a of [...(own(SYN, w) ? SYN[w] : []), ...(own(SYN, s) ? SYN[s] : [])]) {
        if (a !== w && a !== s && !alts.includes(a)) alts.push(a);
      }
      return { w: s, alts };
    });
  }

  function blockLabel(b) {
    if (b.h) return plain(b.h);
    if (b.warn) return 'Atenção';
    if (b.tip) return 'Dica';
    return '';
  }

  function blockText(b) {
    return plain([b.p, b.tip, b.warn, ...(Array.isArray(b.ol) ? b.ol : [])].filter(Boolean).join(' '));
  }

  function build(guides) {
    return (guides || []).map((g) => ({
      guide: g, id: g.id, title: g.title, group: g.group, summary: plain(g.summary),
      titleN: norm(g.title), summN: norm(plain(g.summary)), kwN: norm(g.keywords),
      blocks: (g.blocks || []).map((b, bi) => {
        const label = blockLabel(b);
        const text = blockText(b);
        return { bi, label, hN: norm(label), text, tN: norm(text) };
      }),
    }));
  }

  function hit(text, t) {
    if (text.includes(t.w)) return 1;
    return t.alts.some((a) => text.includes(a)) ? 0.4 : 0;
  }

  function occurrences(text, word) {
    let n = 0;
    for (let i = text.indexOf(word); i !== -1; i = text.indexOf(word, i + 1)) n++;
    return n;
  }

  function count(text, t) {
    let n = occurrences(text, t.w);
    for (const a of t.alts) n += occurrences(text, a);
    return Math.min(6, n);
  }

  function snippet(text, tN, ts) {
    let at = -1;
    for (const t of ts) {
      for (const w of [t.w, ...t.alts]) {
        const i = tN.indexOf(w);
        if (i !== -1 && (at === -1 || i < at)) at = i;
      }
    }
    if (at === -1) return text.slice(0, 120);
    const from = Math.max(0, at - 40);
    const to = Math.min(text.length, at + 110);
    return (from > 0 ? '…' : '') + text.slice(from, to).trim() + (to < text.length ? '…' : '');
  }

  // A section whose heading holds a word of the question comes before one
  // that only holds it in its text, however often.
  function sectionsOf(entry, ts, phrase) {
    const out = [];
    for (const b of entry.blocks) {
      let score = 0;
      let headed = false;
      for (const t of ts) {
        score += 12 * hit(b.hN, t);
        headed = headed || b.hN.includes(t.w);
        const h = hit(b.tN, t);
        if (h > 0) score += h * (3 + Math.min(4, count(b.tN, t)));
      }
      if (phrase && `${b.hN} ${b.tN}`.includes(phrase)) score += 20;
      if (score > 0) out.push({ b, score, headed });
    }
    return out.sort((x, y) => y.headed - x.headed || y.score - x.score || x.b.bi - y.b.bi);
  }

  function rank(index, ts, phrase, required) {
    const out = [];
    index.forEach((e, order) => {
      const all = [e.titleN, e.summN, e.kwN, ...e.blocks.flatMap((b) => [b.hN, b.tN])].join(' ');
      const matched = ts.filter((t) => hit(all, t) > 0).length;
      if (matched < required) return;
      let score = 0;
      for (const t of ts) score += 30 * hit(e.titleN, t) + 10 * hit(e.kwN, t) + 8 * hit(e.summN, t);
      const best = sectionsOf(e, ts, phrase).slice(0, 3);
      for (const s of best) score += s.score;
      score *= matched / ts.length;
      out.push({ id: e.id, score, order,
        sections: best.map((s) => ({ bi: s.b.bi, label: s.b.label, snippet: snippet(s.b.text, s.b.tN, ts) })) });
    });
    return out;
  }

  // Every normalised word of five letters or more in the guides, with the
  // number of times it appears; made once per index.
  const vocabularies = new WeakMap();
  function vocabulary(index) {
    if (!vocabularies.has(index)) {
      const counts = new Map();
      for (const e of index) {
        const all = [e.titleN, e.summN, e.kwN, ...e.blocks.flatMap((b) => [b.hN, b.tN])].join(' ');
        for (const word of all.split(/[^a-z0-9+-]+/)) {
          if (word.length >= 5) counts.set(word, (counts.get(word) || 0) + 1);
        }
      }
      vocabularies.set(index, counts);
    }
    return vocabularies.get(index);
  }

  // One edit apart: a letter changed, added or left out, or two neighbours
  // swapped ("sangira" for "sangria").
  function oneEdit(a, b) {
    if (a === b || Math.abs(a.length - b.length) > 1) return false;
    let i = 0;
    while (i < a.length && i < b.length && a[i] === b[i]) i++;
    if (a.length === b.length) {
      if (a.slice(i + 1) === b.slice(i + 1)) return true;
      return a[i] === b[i + 1] && a[i + 1] === b[i] && a.slice(i + 2) === b.slice(i + 2);
    }
    const [long, short] = a.length > b.length ? [a, b] : [b, a];
    return long.slice(i + 1) === short.slice(i);
  }

  // A word of five letters or more that no guide holds is read as the
  // guides' most frequent word one edit away from it, with its synonyms.
  function corrected(index, t) {
    if (t.w.length < 5) return t;
    const vocab = vocabulary(index);
    if ([...vocab.keys()].some((word) => word.includes(t.w))) return t;
    let best = null;
    for (const [word, n] of vocab) {
      if (oneEdit(t.w, word) && (!best || n > best.n)) best = { word, n };
    }
    return best ? terms(best.word)[0] : t;
  }

  function search(index, question) {
    const ts = terms(question).map((t) => corrected(index, t));
    if (!ts.length) return [];
    const phrase = ts.length >= 2 ? ts.map((t) => t.w).join(' ') : null;
    let found = rank(index, ts, phrase, ts.length);
    if (!found.length) found = rank(index, ts, phrase, 1);
    return found.sort((a, b) => b.score - a.score || a.order - b.order)
      .map(({ id, score, sections }) => ({ id, score, sections }));
  }

  // "index": when given, a typo is marked as the word it was read as.
  function highlightWords(question, index) {
    const words = [];
    for (const t of terms(question).map((term) => (index ? corrected(index, term) : term))) {
      for (const w of [t.w, ...t.alts]) if (w.length >= 2 && !words.includes(w)) words.push(w);
    }
    return words.sort((a, b) => b.length - a.length);
  }

  return { norm, terms, build, search, highlightWords, stem, plain };
})();
