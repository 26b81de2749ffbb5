// Reading a purchase invoice's XML (NF-e) with the web view's XML parser into the texts the invoice maths reads.
/* global DOMParser, TextDecoder, nfeInvoiceFrom, stripControls */

const NFE_NOT_XML = 'O arquivo não é um XML válido.';
const NFE_NOT_NFE = 'Este XML não é uma NF-e (modelo 55). Cupom de consumidor (NFC-e) e outros documentos não servem para entrada de compra.';
const NFE_MAX_CHARS = 5 * 1024 * 1024;
// The encodings an invoice's XML declaration may name; Latin-1 is read as
// Windows-1252, its superset, as browsers do.
const NFE_ENCODINGS = { 'utf-8': 'utf-8', utf8: 'utf-8', 'iso-8859-1': 'windows-1252', latin1: 'windows-1252',
  'windows-1252': 'windows-1252', cp1252: 'windows-1252' };
const NFE_PROD_TAGS = ['cProd', 'cEAN', 'cEANTrib', 'xProd', 'uCom', 'qCom', 'uTrib', 'qTrib', 'vProd', 'vDesc',
  'vFrete', 'vSeg', 'vOutro'];
// The item's taxes charged on top of its price (in its own imposto group).
const NFE_TAX_TAGS = ['vIPI', 'vICMSST', 'vFCPST', 'vII'];

// Elements named "name" in any namespace under "root".
function nfeAll(root, name) {
  return root ? Array.from(root.getElementsByTagNameNS('*', name)) : [];
}

function nfeFirst(root, name) {
  return nfeAll(root, name)[0] || null;
}

// The trimmed text of the first "name" under "root"; empty when missing.
// Control characters (a line break written as &#13; among them) become
// spaces: they belong in no name, code or number.
function nfeText(root, name) {
  const el = nfeFirst(root, name);
  return el ? stripControls(el.textContent).trim() : '';
}

function nfeTexts(root, names) {
  const out = {};
  for (const n of names) out[n] = nfeText(root, n);
  return out;
}

function nfeRawItem(det) {
  const prod = nfeFirst(det, 'prod');
  const rastro = nfeFirst(det, 'rastro');
  return { ...nfeTexts(prod, NFE_PROD_TAGS), ...nfeTexts(nfeFirst(det, 'imposto'), NFE_TAX_TAGS),
    nLote: nfeText(rastro, 'nLote'), dVal: nfeText(rastro, 'dVal') };
}

// The text of an invoice file's "bytes" (an ArrayBuffer or byte array) in
// the encoding its XML declaration names (UTF-8 when it names none):
// {text} or {error}. A file that does not decode cleanly is refused rather
// than read with replacement characters.
function nfeDecode(bytes) {
  const head = new TextDecoder('windows-1252').decode(bytes.slice(0, 200));
  const m = /^\uFEFF?\s*<\?xml[^>]*\sencoding\s*=\s*["']([^"']+)["']/i.exec(head);
  const name = m ? m[1].trim().toLowerCase() : 'utf-8';
  const encoding = NFE_ENCODINGS[name];
  if (!encoding) return { error: `Codificação do XML não suportada: ${m[1].trim()}. Use UTF-8 ou ISO-8859-1.` };
  let text;
  try {
    text = new TextDecoder(encoding, { fatal: encoding === 'utf-8' }).decode(bytes);
  } catch {
    return { error: 'O arquivo não está em UTF-8, como o XML declara.' };
  }
  if (text.includes('\uFFFD')) return { error: 'O arquivo tem caracteres ilegíveis.' };
  return { text };
}

// The XML document of "text", or null when it is not well-formed. An
// invoice never carries a DOCTYPE: one (or an entity declaration) is
// refused before parsing, so no entity is ever expanded.
function nfeXmlDoc(text) {
  const s = String(text ?? '');
  if (s.length > NFE_MAX_CHARS || /<!DOCTYPE|<!ENTITY/i.test(s)) return null;
  let doc = null;
  try {
    doc = new DOMParser().parseFromString(s, 'application/xml');
  } catch {
    return null;
  }
  if (!doc || !doc.documentElement || nfeFirst(doc, 'parsererror')) return null;
  return doc;
}

// The parsed invoice of XML "text", or {error} with the text for the user.
// A consumer receipt (model 65) carries the same invoice element, but is
// not a purchase: a model other than 55, when the file states one, is refused.
function parseNfe(text) {
  const doc = nfeXmlDoc(text);
  if (!doc) return { error: NFE_NOT_XML };
  const inf = nfeFirst(doc, 'infNFe');
  if (!inf) return { error: NFE_NOT_NFE };
  const ide = nfeFirst(inf, 'ide');
  const model = nfeText(ide, 'mod');
  if (model && model !== '55') return { error: NFE_NOT_NFE };
  const emit = nfeFirst(inf, 'emit');
  return nfeInvoiceFrom({
    id: inf.getAttribute('Id') || '',
    ...nfeTexts(ide, ['nNF', 'serie', 'dhEmi', 'dEmi']),
    ...nfeTexts(emit, ['CNPJ', 'CPF', 'xNome', 'xFant']),
    vNF: nfeText(nfeFirst(inf, 'ICMSTot'), 'vNF'),
    items: nfeAll(inf, 'det').map(nfeRawItem),
    dups: nfeAll(inf, 'dup').map((d) => nfeTexts(d, ['nDup', 'dVenc', 'vDup'])),
  });
}
