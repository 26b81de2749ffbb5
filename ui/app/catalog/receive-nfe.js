// Purchase invoices (NF-e): numbers and items read from the invoice's texts, and matching items to the catalogue.
/* global db, digitsOf, isKit, norm, gtinValid, productByCode */

// Units that differ from their rounding by more than this are fractional.
const NFE_FRACTION_EPS = 0.000001;

// A decimal of the invoice: the first comma is the point; 0 when unreadable.
function nfeNumber(text) {
  const t = String(text ?? '').trim().replace(',', '.');
  if (!/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(t)) return 0;
  const n = Number(t);
  return Number.isFinite(n) ? n : 0;
}

// Money of the invoice in centavos: round(number × 100), without the binary
// drift of 1.005 × 100.
function nfeCents(text) {
  const n = nfeNumber(text);
  return Math.round(Number((n * 100).toFixed(6)));
}

// The codes reduced to digits that have at least 8 digits and are not all
// zeros ("SEM GTIN" and "00000000" give nothing).
function nfeCodes(codes) {
  return codes.map(digitsOf).filter((d) => d.length >= 8 && /[1-9]/.test(d));
}

// The item's barcode: the first of the codes that is a GTIN with a right
// check digit, else the first code at all (it may still find a product
// that holds it), else empty.
function nfeBarcode(...codes) {
  const found = nfeCodes(codes);
  return found.find(gtinValid) || found[0] || '';
}

// What the shop paid for an item beyond its net price, as the invoice
// apportions it to the item: freight, insurance, other charges, and the
// taxes charged on top of the price (IPI, ICMS-ST with its FCP, import tax).
const NFE_CHARGES = [['vFrete', 'frete'], ['vSeg', 'seguro'], ['vOutro', 'outras despesas'], ['vIPI', 'IPI'],
  ['vICMSST', 'ICMS-ST'], ['vFCPST', 'FCP-ST'], ['vII', 'imposto de importação']];

function nfeCharges(raw) {
  return NFE_CHARGES.map(([k, label]) => ({ label, cents: nfeCents(raw[k]) })).filter((c) => c.cents > 0);
}

// Units entered for an item: the taxed quantity when the invoice sells by
// another unit (2 CX taxed as 24 UN), else the sold quantity.
function nfeUnits(raw) {
  const qCom = nfeNumber(raw.qCom);
  const qTrib = nfeNumber(raw.qTrib);
  const uCom = String(raw.uCom ?? '').trim();
  const uTrib = String(raw.uTrib ?? '').trim();
  if (qTrib > 0 && uTrib && uTrib.toLowerCase() !== uCom.toLowerCase()) return qTrib;
  return qCom;
}

// An expiry of the invoice cut to its date; empty unless it reads YYYY-MM-DD,
// as the product's expiry field holds nothing else.
function nfeDate(text) {
  const d = String(text ?? '').trim().slice(0, 10);
  return /^\d{4}-\d{2}-\d{2}$/.test(d) ? d : '';
}

// One item from the texts of its product group {cProd, cEAN, cEANTrib,
// xProd, uCom, qCom, uTrib, qTrib, vProd, vDesc, vFrete, vSeg, vOutro,
// nLote, dVal} and of its taxes {vIPI, vICMSST, vFCPST, vII}. The unit
// cost is what a unit cost the shop: the net price plus the item's charges.
// "eanOk" says the barcode's check digit is right (only such a code is
// given to a new product).
function nfeItemFrom(raw) {
  const t = (k) => String(raw[k] ?? '').trim();
  const units = nfeUnits(raw);
  const qty = Math.round(units);
  const vProd = nfeCents(raw.vProd);
  const charges = nfeCharges(raw);
  const net = vProd - nfeCents(raw.vDesc) + charges.reduce((s, c) => s + c.cents, 0);
  const ean = nfeBarcode(raw.cEAN, raw.cEANTrib);
  return {
    cProd: t('cProd'), ean, eanOk: gtinValid(ean), name: t('xProd'), charges,
    uCom: t('uCom'), qCom: nfeNumber(raw.qCom), uTrib: t('uTrib'), qTrib: nfeNumber(raw.qTrib),
    qty, fractional: Math.abs(units - qty) > NFE_FRACTION_EPS,
    cost: units > 0 ? Math.round(net / units) : 0,
    vProd, lot: t('nLote'), exp: nfeDate(t('dVal')),
  };
}

// The invoice from its texts {id, nNF, serie, dhEmi, dEmi, CNPJ, CPF, xNome,
// xFant, vNF, items (raw), dups [{nDup, dVenc, vDup}]}: {error} without items.
function nfeInvoiceFrom(raw) {
  const t = (k) => String(raw[k] ?? '').trim();
  const items = (raw.items || []).map(nfeItemFrom);
  if (items.length === 0) return { error: 'A nota não tem itens.' };
  const dups = (raw.dups || []).map((d) => ({ n: String(d.nDup ?? '').trim(), due: String(d.dVenc ?? '').trim(),
    amount: nfeCents(d.vDup) })).filter((d) => d.amount > 0);
  return {
    chave: digitsOf(raw.id), number: t('nNF'), serie: t('serie'),
    emittedAt: (t('dhEmi') || t('dEmi')).slice(0, 10),
    supplier: { doc: digitsOf(t('CNPJ')) || digitsOf(t('CPF')), name: t('xNome'), fantasia: t('xFant') },
    items, total: nfeCents(raw.vNF), dups,
  };
}

// A name folded for matching: no accents, lower case, every run of other
// characters than a-z and 0-9 one blank, trimmed.
function nfeFoldName(name) {
  return norm(name).replace(/[^a-z0-9]+/g, ' ').trim();
}

// Key of a learned match: supplier document digits and the supplier's code.
function nfeMapKey(doc, code) {
  return `${doc}|${code}`;
}

// The product for "item" of the supplier with document "doc": the learned
// match, then the barcode (as written, else the same standard number written
// another way), then the folded name; kits never match.
function matchNfeItem(item, doc) {
  const products = (db.products || []).filter((p) => !isKit(p));
  const map = db.nfeMap && typeof db.nfeMap === 'object' ? db.nfeMap : {};
  if (doc && item.cProd) {
    const id = map[nfeMapKey(doc, item.cProd)];
    const learned = id ? products.find((p) => p.id === id) : null;
    if (learned) return learned;
  }
  if (item.ean) {
    const byCode = products.find((p) => String(p.barcode ?? '') === item.ean) || productByCode(item.ean);
    if (byCode && !isKit(byCode)) return byCode;
  }
  const folded = nfeFoldName(item.name);
  if (!folded) return null;
  return products.find((p) => nfeFoldName(p.name) === folded) || null;
}

// The supplier of list "suppliers" whose document digits are "digits", when
// "digits" is known.
function nfeSupplierOf(suppliers, digits) {
  return digits ? (suppliers || []).find((s) => digitsOf(s.doc) === digits) || null : null;
}

// The earlier import of an invoice with this non-empty access key, or null.
function nfePriorImport(chave) {
  return chave ? (db.nfeImported || []).find((e) => e && e.chave === chave) || null : null;
}

// "NF-e 123/1": the label of the invoice's bills.
function nfeLabel(inv) {
  return `NF-e ${inv.number}` + (inv.serie ? `/${inv.serie}` : '');
}
