// Reading typed amounts into integer centavos, and the money-field mask.
/* global groupThousands */

// Centavos of a typed amount: "1.500" -> 150000, "12.5" -> 1250,
// "1.234,56" -> 123456, "R$ 4,50" -> 450. Works on the digits as text, so no
// binary fraction ever gets in the way; half a centavo rounds away from zero.
function parseMoney(v) {
  let t = String(v ?? '').trim().replace(/[^\d,.-]/g, '');
  if (t.includes(',')) {
    t = t.replace(/\./g, '').replace(',', '.');
  } else if (/^-?\d{1,3}(\.\d{3})+$/.test(t)) {
    t = t.replace(/\./g, '');
  }
  const m = /^(-?)(\d*)(?:\.(\d*))?/.exec(t);
  const whole = m[2];
  const frac = m[3] || '';
  if (whole === '' && frac === '') return 0;
  let cents = Number(whole || '0') * 100 + Number((frac + '00').slice(0, 2));
  if (frac.length > 2 && frac[2] >= '5') cents += 1;
  if (!Number.isSafeInteger(cents)) return 0;
  return m[1] === '-' && cents !== 0 ? -cents : cents;
}

// Masked text of a money field: the typed digits are centavos.
// "1" -> "0,01", "150" -> "1,50", "000" -> "0,00", "" -> "".
function centsMask(text) {
  const all = String(text ?? '').replace(/\D/g, '');
  const digits = all.replace(/^0+/, '').slice(0, 11);
  if (digits === '') return all === '' ? '' : '0,00';
  const s = digits.padStart(3, '0');
  return groupThousands(s.slice(0, -2)) + ',' + s.slice(-2);
}
