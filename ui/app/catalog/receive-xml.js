// Reading a purchase invoice's XML (NF-e) with the web view's XML parser into the texts the invoice maths reads.
/* global DOMParser, nfeInvoiceFrom */

const NFE_NOT_XML = 'O arquivo não é um XML válido.';
const NFE_NOT_NFE = 'Este XML não é uma NF-e (modelo 55). Cupom de consumidor (NFC-e) e outros documentos não servem para entrada de compra.';
const NFE_PROD_TAGS = ['cProd', 'cEAN', 'cEANTrib', 'xProd', 'uCom', 'qCom', 'uTrib', 'qTrib', 'vProd', 'vDesc'];

// Elements named "name" in any namespace under "root".
function nfeAll(root, name) {
  return root ? Array.from(root.getElementsByTagNameNS('*', name)) : [];
}

function nfeFirst(root, name) {
  return nfeAll(root, name)[0] || null;
}

// The trimmed text of the first "name" under "root"; empty when missing.
function nfeText(root, name) {
  const el = nfeFirst(root, name);
  return el ? String(el.textContent ?? '').trim() : '';
}

function nfeTexts(root, names) {
  const out = {};
  for (const n of names) out[n] = nfeText(root, n);
  return out;
}

function nfeRawItem(det) {
  const prod = nfeFirst(det, 'prod');
  const rastro = nfeFirst(det, 'rastro');
  return { ...nfeTexts(prod, NFE_PROD_TAGS), nLote: nfeText(rastro, 'nLote'), dVal: nfeText(rastro, 'dVal') };
}

// The XML document of "text", or null when it is not well-formed.
function nfeXmlDoc(text) {
  let doc = null;
  try {
    doc = new DOMParser().parseFromString(String(text ?? ''), 'application/xml');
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
