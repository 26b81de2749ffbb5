// Phone and CPF/CNPJ masks, their checks, and safe integer reading.

// Only the decimal digits of "v".
function digitsOf(v) {
  return String(v ?? '').replace(/\D/g, '');
}

// The digits of a phone as DDD + number: the country code 55 in front of 10
// or 11 digits, and trunk zeros in front of 10 or 11 digits, are dropped.
// Anything else comes back as typed, so a number too long is never cut.
function phoneDigits(text) {
  const d = digitsOf(text);
  const rest = d.replace(/^0+/, '');
  if ((rest.length === 12 || rest.length === 13) && rest.startsWith('55')) return rest.slice(2);
  return rest.length === 10 || rest.length === 11 ? rest : d;
}

// "(11) 9999-8888" for 10 digits, "(11) 99999-8888" for 11, partial while
// typing; more digits than a phone holds are shown bare, uncut.
function maskPhone(text) {
  const d = phoneDigits(text);
  if (d.length > 11) return d;
  if (d.length === 0) return '';
  if (d.length <= 2) return '(' + d;
  const mid = d.length === 11 ? 5 : 4;
  const head = '(' + d.slice(0, 2) + ') ' + d.slice(2, 2 + mid);
  const rest = d.slice(2 + mid);
  return rest ? head + '-' + rest : head;
}

// CPF pattern up to 11 digits, CNPJ pattern from 12 on, as far as typed.
function maskDoc(text) {
  const d = digitsOf(text).slice(0, 14);
  if (d.length <= 11) {
    let out = d.slice(0, 3);
    if (d.length > 3) out += '.' + d.slice(3, 6);
    if (d.length > 6) out += '.' + d.slice(6, 9);
    if (d.length > 9) out += '-' + d.slice(9, 11);
    return out;
  }
  let out = d.slice(0, 2) + '.' + d.slice(2, 5) + '.' + d.slice(5, 8) + '/' + d.slice(8, 12);
  if (d.length > 12) out += '-' + d.slice(12);
  return out;
}

function allSameDigit(d) {
  return /^(\d)\1*$/.test(d);
}

// True for 11 digits forming a valid CPF (modulo-11 check digits).
function cpfValid(text) {
  const d = String(text ?? '');
  if (!/^\d{11}$/.test(d) || allSameDigit(d)) return false;
  for (const n of [9, 10]) {
    let s = 0;
    for (let i = 0; i < n; i++) s += Number(d[i]) * (n + 1 - i);
    if ((s * 10) % 11 % 10 !== Number(d[n])) return false;
  }
  return true;
}

// True for 14 digits forming a valid CNPJ (modulo-11 check digits).
function cnpjValid(text) {
  const d = String(text ?? '');
  if (!/^\d{14}$/.test(d) || allSameDigit(d)) return false;
  for (const n of [12, 13]) {
    let s = 0;
    let w = n - 7;
    for (let i = 0; i < n; i++) {
      s += Number(d[i]) * w;
      w = w === 2 ? 9 : w - 1;
    }
    const r = s % 11;
    if ((r < 2 ? 0 : 11 - r) !== Number(d[n])) return false;
  }
  return true;
}

// What is wrong with phone "text": '' when blank or DDD + number (10 or 11
// digits once a country code or trunk zero is dropped), else the reason.
function phoneProblem(text) {
  if (String(text ?? '').trim() === '') return '';
  const n = phoneDigits(text).length;
  if (n > 11) return 'Telefone com números demais: digite só DDD + número.';
  return n >= 10 ? '' : 'Telefone incompleto: digite DDD + número.';
}

function phoneValid(text) {
  return phoneProblem(text) === '';
}

// Blank, or the digits of a valid CPF or CNPJ.
function docValid(text) {
  if (String(text ?? '').trim() === '') return true;
  const d = digitsOf(text);
  return cpfValid(d) || cnpjValid(d);
}

// Base-10 integer prefix when finite and above 0, else 0.
function parseIntSafe(v) {
  const n = parseInt(String(v ?? ''), 10);
  return Number.isFinite(n) && n > 0 ? n : 0;
}
