// Product import: column mapping, row checks and the preview of what an import would do.
/* global importFlat, importDecodeText, importParseDelimited, importReadXlsx, importParseNumber, stripControls,
   csvUnguardText, cutText, gtinKey */

// Lengths, in characters, an imported name, barcode, category and brand are cut to.
const IMPORT_NAME_MAX = 120;
const IMPORT_CODE_MAX = 40;
const IMPORT_GROUP_MAX = 60;

// Column keys in the order a header cell is tried, with the titles each accepts.
const IMPORT_HEADERS = {
  name: ['nome', 'produto', 'descricao', 'descricao do produto', 'item', 'nome do produto'],
  barcode: ['codigo', 'codigo de barras', 'cod barras', 'cod de barras', 'ean', 'gtin', 'barras', 'cod', 'codigo barras'],
  category: ['categoria', 'grupo', 'departamento', 'secao'],
  brand: ['marca', 'fabricante', 'distribuidor'],
  cost: ['custo', 'preco de custo', 'preco custo', 'valor de custo', 'custo unitario'],
  price: ['varejo', 'preco', 'preco de venda', 'preco venda', 'valor', 'valor de venda', 'venda', 'preco varejo', 'preco de varejo'],
  wholesalePrice: ['atacado', 'preco atacado', 'preco de atacado', 'valor atacado'],
  wholesaleMin: ['atacado min', 'atacado minimo', 'qtd atacado', 'minimo atacado', 'atacado a partir de', 'min atacado',
    'atacadomin'],
  packSize: ['caixa', 'embalagem', 'unidades por caixa', 'un caixa', 'fardo', 'qtd caixa', 'unid caixa'],
  stock: ['estoque', 'quantidade', 'qtd', 'saldo', 'estoque atual', 'qtde'],
  minStock: ['estoque min', 'estoque minimo', 'minimo', 'min', 'estoque de seguranca', 'estoquemin'],
};

const IMPORT_LABEL = {
  name: 'Nome', barcode: 'Código de barras', category: 'Categoria', brand: 'Marca', cost: 'Custo',
  price: 'Preço de venda', wholesalePrice: 'Preço de atacado', wholesaleMin: 'Atacado a partir de',
  packSize: 'Unidades por caixa', stock: 'Estoque', minStock: 'Estoque mínimo',
};

// The layout of old sheets without titles: columns 1 to 10.
const IMPORT_FIXED = ['name', 'barcode', 'category', 'cost', 'price', 'wholesalePrice', 'wholesaleMin', 'packSize', 'stock', 'minStock'];

// Numeric columns with the names used in their row errors; money ones become centavos.
const IMPORT_NUMBERS = [
  ['cost', 'custo', 'money'], ['price', 'preço de venda', 'money'], ['wholesalePrice', 'preço de atacado', 'money'],
  ['wholesaleMin', 'atacado a partir de', 'qty'], ['packSize', 'unidades por caixa', 'qty'],
  ['stock', 'estoque', 'qty'], ['minStock', 'estoque mínimo', 'qty'],
];

const IMPORT_SCIENTIFIC = /^\d[.,]?\d*e\+?\d+$/i;

// How many rows from the top may come before the row of titles (a shop's
// name, the list's date).
const IMPORT_HEADER_ROWS = 10;
const IMPORT_NO_HEADER = `Não encontrei a linha de títulos nas primeiras ${IMPORT_HEADER_ROWS} linhas ` +
  '(nome, codigo, custo, varejo…), e a primeira linha não está na ordem do modelo antigo. ' +
  'Coloque os títulos das colunas na planilha ou use o modelo.';
const IMPORT_NEGATIVE_STOCK = 'estoque não pode ser negativo';

// Recognised columns of a first row: [{key, label, col}] in column order.
function importHeaderColumns(first) {
  const taken = new Set();
  const cols = [];
  first.forEach((cell, col) => {
    const f = importFlat(cell);
    const key = Object.keys(IMPORT_HEADERS).find((k) => !taken.has(k) && IMPORT_HEADERS[k].includes(f));
    if (!key) return;
    taken.add(key);
    cols.push({ key, label: IMPORT_LABEL[key], col });
  });
  return cols;
}

function importIndex(products) {
  const byCode = new Map();
  const byName = new Map();
  // The products of each standard barcode number, in whatever form stored.
  const byGtin = new Map();
  for (const p of products || []) {
    const code = String(p.barcode ?? '');
    if (code !== '') byCode.set(code, p);
    const key = gtinKey(code);
    if (key !== '') byGtin.set(key, [...(byGtin.get(key) || []), p]);
    const f = importFlat(p.name);
    if (!byName.has(f)) byName.set(f, p);
  }
  return { byCode, byName, byGtin };
}

// The product a row's code names: {existing, others} where "others" are
// further products written as the same number; {error} when the code names
// several products and none as written. A row that finds its product
// through another form of the number keeps the product's stored code.
function importByCode(index, product) {
  const code = product.barcode;
  const exact = index.byCode.get(code) || null;
  const same = (index.byGtin.get(gtinKey(code)) || []).filter((p) => p !== exact);
  if (exact) return { existing: exact, others: same };
  if (same.length > 1) {
    return { error: `o código ${code} é o mesmo número de ${same.length} produtos (${same.map((p) => `"${p.name}"`).join(', ')}): ` +
      'escreva na planilha o código como está cadastrado' };
  }
  if (same.length === 1) delete product.barcode;
  return { existing: same[0] || null, others: [] };
}

// The row's product in the catalogue, by code or else by name.
function importExisting(index, product) {
  if (product.barcode === undefined) return { existing: index.byName.get(importFlat(product.name)) || null, others: [] };
  return importByCode(index, product);
}

// The numeric fields of a row into "product"; returns the row's number errors.
function importNumbers(cell, product) {
  const errs = [];
  for (const [key, label, kind] of IMPORT_NUMBERS) {
    const raw = cell(key);
    if (raw === undefined || raw === '') continue;
    const r = importParseNumber(raw);
    if (r.bad) errs.push(`${label} inválido ("${cutText(raw, 20)}")`);
    // A negative stock is judged once the row's product is known (importStockError).
    else if (r.n < 0 && key !== 'stock') errs.push(`${label} não pode ser negativo`);
    else if (r.n !== null) product[key] = kind === 'money' ? Math.round(r.n * 100) : Math.round(r.n);
  }
  if (product.packSize !== undefined) product.packSize = Math.max(1, product.packSize);
  return errs;
}

// The fields of one data row: {product} or {error}.
function importReadRow(cell) {
  // Control characters from a sheet (a printer command in a name) become blanks.
  const name = stripControls(cell('name') || '').replace(/\s+/g, ' ').trim();
  if (name === '') return { error: 'sem nome' };
  const product = { name: cutText(name, IMPORT_NAME_MAX) };
  const code = (cell('barcode') || '').replace(/\s+/g, '');
  if (IMPORT_SCIENTIFIC.test(code)) {
    return { error: `código de barras em notação científica ("${cell('barcode')}"): formate a coluna como Texto no Excel` };
  }
  if (code !== '') product.barcode = cutText(code, IMPORT_CODE_MAX);
  for (const key of ['category', 'brand']) {
    const v = stripControls(cell(key) || '').trim();
    if (v) product[key] = cutText(v, IMPORT_GROUP_MAX);
  }
  const errs = importNumbers(cell, product);
  return errs.length ? { error: errs.join('; ') } : { product };
}

// Whether a matched or new row may be imported: the error text or ''.
function importPriceError(product, existing) {
  if (!existing && !(product.price > 0)) return 'sem preço de venda';
  if (existing && product.price !== undefined && !(product.price > 0)) return 'preço de venda precisa ser maior que zero';
  return '';
}

// The repeat error of a row against the rows before it, recording it when new.
function importRepeat(seen, product, line, existing) {
  const fname = importFlat(product.name);
  const code = product.barcode ?? (existing ? String(existing.barcode ?? '') : undefined);
  const key = code !== undefined ? 'c:' + (gtinKey(code) || code) : 'n:' + fname;
  const first = seen.keys.get(key) ?? (code === undefined ? seen.names.get(fname) : undefined);
  if (first !== undefined) return `repetido: o mesmo produto já aparece na linha ${first}`;
  seen.keys.set(key, line);
  if (!seen.names.has(fname)) seen.names.set(fname, line);
  return '';
}

// A negative stock is refused where it would be written: for a new
// product, or as the count of an existing one that differs from its stock.
// An existing product's own negative stock, not updated or unchanged, is
// no problem (the program's own export carries it).
function importStockError(product, existing, opts) {
  if (!(product.stock < 0)) return '';
  if (existing && (!opts.updateStock || product.stock === Number(existing.stock))) return '';
  return IMPORT_NEGATIVE_STOCK;
}

// The row of titles among the first rows: {at, columns}, or null.
function importFindHeader(rows) {
  for (let i = 0; i < Math.min(rows.length, IMPORT_HEADER_ROWS); i++) {
    const found = importHeaderColumns(rows[i]);
    if (found.some((c) => c.key === 'name') && found.length >= 2) return { at: i, columns: found };
  }
  return null;
}

// Whether the first row is data in the old fixed layout: a name that is
// not a number, a retail price above 0 and a cost that is empty or a
// number. Anything else would be guessed, with the cost as the price.
function importFixedFits(first) {
  const cell = (key) => String(first[IMPORT_FIXED.indexOf(key)] ?? '').trim();
  const name = cell('name');
  const price = importParseNumber(cell('price'));
  const cost = importParseNumber(cell('cost'));
  return name !== '' && importParseNumber(name).n === null && !price.bad && price.n > 0 && !cost.bad;
}

// What importing these rows over the current products would do (see the
// screen's preview); {error} with the other members empty when the sheet's
// layout cannot be told.
function buildImport(rows, products, opts = {}) {
  const out = { items: [], errors: [], warnings: [], columns: [], header: false, total: 0 };
  if (!rows || rows.length === 0) return out;
  const head = importFindHeader(rows);
  if (!head && !importFixedFits(rows[0])) return { ...out, error: IMPORT_NO_HEADER };
  out.header = !!head;
  out.columns = head ? head.columns : IMPORT_FIXED.map((key, col) => ({ key, label: IMPORT_LABEL[key], col }));
  const colOf = Object.fromEntries(out.columns.map((c) => [c.key, c.col]));
  const index = importIndex(products);
  const seen = { keys: new Map(), names: new Map() };
  for (let i = head ? head.at + 1 : 0; i < rows.length; i++) {
    const row = rows[i];
    const line = i + 1;
    out.total += 1;
    const cell = (key) => (colOf[key] === undefined || colOf[key] >= row.length ? undefined
      : csvUnguardText(String(row[colOf[key]] ?? '').trim()));
    const read = importReadRow(cell);
    if (read.error) { out.errors.push({ line, msg: read.error }); continue; }
    const p = read.product;
    const viaCode = p.barcode !== undefined;
    const match = importExisting(index, p);
    if (match.error) { out.errors.push({ line, msg: match.error }); continue; }
    const existing = match.existing;
    const msg = importStockError(p, existing, opts) || importPriceError(p, existing) ||
      importRepeat(seen, p, line, viaCode ? existing : null);
    if (msg) { out.errors.push({ line, msg }); continue; }
    for (const o of match.others) {
      out.warnings.push({ line, msg: `${p.name}: o código ${p.barcode} também é o de "${o.name}" (mesmo número escrito de outra forma); atualiza só "${existing.name}"` });
    }
    const cost = p.cost ?? (existing ? Number(existing.cost) || 0 : 0);
    const price = p.price ?? (existing ? Number(existing.price) || 0 : 0);
    if (cost > 0 && price > 0 && cost > price) out.warnings.push({ line, msg: `${p.name}: custo maior que o preço de venda` });
    out.items.push({ line, status: existing ? 'atualiza' : 'novo', existing, product: p, updateStock: !!existing && !!opts.updateStock });
  }
  return out;
}

// The template sheet offered for download.
function templateCsv() {
  const lines = [
    'nome;codigo;categoria;marca;custo;varejo;atacado;atacado_min;caixa;estoque;estoque_min',
    'Cerveja Lata 350ml;7891000000011;Cerveja;Marca Exemplo;2,70;4,50;3,80;12;12;96;24',
    'Refrigerante 2L;7891000000028;Refrigerante;Marca Exemplo;5,00;8,90;;;6;30;6',
  ];
  return '\uFEFF' + lines.join('\r\n') + '\r\n';
}

// The reading and checking of product sheets, as one object.
const CsvImport = {
  decodeText: importDecodeText,
  parseDelimited: importParseDelimited,
  readXlsx: importReadXlsx,
  buildImport,
  parseNumber: importParseNumber,
  templateCsv,
  flat: importFlat,
  LABEL: IMPORT_LABEL,
};
