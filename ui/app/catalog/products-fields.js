// The product form's plain fields: reading the typed texts and their checks.
/* global parseMoney, parseIntSafe */

// Highest price or cost the form accepts, in centavos.
const PROD_MONEY_MAX = 99999999;

function prodText(v) {
  return String(v ?? '').trim();
}

// A base-10 integer prefix, or 0.
function prodInt(v) {
  const n = parseInt(prodText(v), 10);
  return Number.isFinite(n) ? n : 0;
}

// Blank, or a whole number from "lo" to "hi" written with digits only.
function prodWholeOk(v, lo, hi) {
  const t = prodText(v);
  if (t === '') return true;
  if (!/^\d+$/.test(t)) return false;
  const n = Number(t);
  return n >= lo && n <= hi;
}

// The values of the typed fields "raw" (texts). "raw.cost" is undefined
// when the cost field is not shown; the product then keeps "keptCost".
function readProductFields(raw, keptCost) {
  return {
    name: prodText(raw.name),
    barcode: prodText(raw.barcode),
    category: prodText(raw.category),
    brand: prodText(raw.brand),
    cost: raw.cost === undefined ? Number(keptCost) || 0 : parseMoney(raw.cost),
    price: parseMoney(raw.price),
    wholesalePrice: parseMoney(raw.wholesalePrice),
    wholesaleMin: parseIntSafe(raw.wholesaleMin),
    packSize: parseIntSafe(raw.packSize) || 1,
    stock: prodInt(raw.stock),
    minStock: prodInt(raw.minStock),
    lot: prodText(raw.lot),
    expiry: prodText(raw.expiry),
  };
}

// Whether an expiry "YYYY-MM-DD" has a year from 2000 to "year" + 20.
function prodExpiryOk(expiry, year) {
  const m = /^(\d{4})-\d{2}-\d{2}$/.exec(expiry);
  return !!m && Number(m[1]) >= 2000 && Number(m[1]) <= year + 20;
}

function prodMoneyProblem(v) {
  if (v.price <= 0) return { field: 'price', msg: 'Informe o preço de varejo.' };
  if (v.price > PROD_MONEY_MAX || v.cost > PROD_MONEY_MAX) {
    return { field: v.price > PROD_MONEY_MAX ? 'price' : 'cost', msg: 'Valor alto demais. Confira os zeros.' };
  }
  if (v.wholesalePrice > 0 && v.wholesalePrice >= v.price) {
    return { field: 'wholesalePrice', msg: 'O preço de atacado deve ser menor que o de varejo.' };
  }
  if (v.wholesalePrice > 0 && v.wholesaleMin === 0) {
    return { field: 'wholesaleMin', msg: 'Informe a partir de quantas unidades vale o atacado.' };
  }
  return null;
}

function prodCountProblem(raw, isNew) {
  if (!prodWholeOk(raw.wholesaleMin, 0, 9999)) {
    return { field: 'wholesaleMin', msg: 'Atacado a partir de: use um número inteiro de 0 a 9.999.' };
  }
  if (!prodWholeOk(raw.packSize, 1, 999)) {
    return { field: 'packSize', msg: 'Unidades por caixa: use um número inteiro de 1 a 999.' };
  }
  if (!prodWholeOk(raw.minStock, 0, 99999)) {
    return { field: 'minStock', msg: 'Estoque mínimo: use um número inteiro de 0 a 99.999.' };
  }
  if (isNew && !prodWholeOk(raw.stock, 0, 999999)) {
    return { field: 'stock', msg: 'Estoque inicial: use um número inteiro de 0 a 999.999.' };
  }
  return null;
}

// The first problem of the fields, {field, msg}, or null. "v" is what
// readProductFields made of "raw"; "year" the current year.
function productFieldProblem(raw, v, isNew, year) {
  if (!v.name) return { field: 'name', msg: 'Informe o nome.' };
  const bad = prodMoneyProblem(v) || prodCountProblem(raw, isNew);
  if (bad) return bad;
  if (v.expiry && !prodExpiryOk(v.expiry, year)) {
    return { field: 'expiry', msg: 'Validade com ano estranho. Confira a data.' };
  }
  return null;
}
