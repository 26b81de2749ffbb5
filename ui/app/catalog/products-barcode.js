// Internal EAN-13 barcodes: the check digit, the generator and the "already used" test.
/* global db, gtinKey, gtinCheckOk */

// Internal codes are "200", a 9-digit sequence number and the check digit.
const PROD_CODE_PREFIX = '200';

// The EAN-13 check digit of twelve data digits, as a one-character text:
// the digits weighted 1, 3, 1, 3, … from the left.
function ean13Check(d) {
  let s = 0;
  const digits = String(d ?? '');
  for (let i = 0; i < digits.length; i++) s += Number(digits[i]) * (i % 2 === 0 ? 1 : 3);
  return String((10 - (s % 10)) % 10);
}

// Whether "code" is a GTIN (EAN-8, UPC-A, EAN-13 or GTIN-14) whose last
// digit checks.
function gtinValid(code) {
  const d = String(code ?? '');
  return /^(\d{8}|\d{12,14})$/.test(d) && gtinCheckOk(d);
}

// Whether a product other than "self" holds barcode "code", as written or
// as the same standard number written another way.
function prodBarcodeTaken(code, self) {
  const products = (db && db.products) || [];
  const key = gtinKey(code);
  return products.some((p) => {
    if (p === self) return false;
    const c = String(p.barcode ?? '').trim();
    return c === code || (key !== '' && gtinKey(c) === key);
  });
}

// A new internal EAN-13 that no product uses; advances counters.barcode
// past every number whose code is already taken.
function genBarcode() {
  if (!db.counters || typeof db.counters !== 'object') db.counters = { sale: 0, barcode: 0 };
  for (;;) {
    const n = Math.max(0, Math.trunc(Number(db.counters.barcode) || 0)) + 1;
    db.counters.barcode = n;
    const data = PROD_CODE_PREFIX + String(n).padStart(9, '0');
    const code = data + ean13Check(data);
    if (!prodBarcodeTaken(code, null)) return code;
  }
}
